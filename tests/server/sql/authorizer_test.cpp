// The authorizer lets a statement do only its method's action, hides secret columns and keeps
// doing so when SQLite prepares a statement again after a schema change.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/server/sql/SqlTestDb.h"

namespace qv::sql::test {
namespace {

TEST(SecretColumnTest, AStatementReadingOneIsRefusedWhateverItsValue) {
    SqlTestDb db;
    const AuthConfig read = SqlTestDb::ReadConfig();
    EXPECT_EQ(db.Query("SELECT name FROM aa_staff ORDER BY staffid", read), "管理员,收款员,离职");
    // Selected, compared, sorted: the same refusal, whether the comparison holds or not.
    const std::string refused = "ERROR: 语句不被允许：不允许读取字段“aa_staff.pwd”";
    for (const char* where : {"pwd='hash1'", "pwd='nothing'", "pwd like 'h%'", "pwd like 'x%'", "pwd is not null",
                              "pwd is null"}) {
        Condition c;
        ASSERT_TRUE(TranslateCondition(where, {}, &c).ok()) << where;
        EXPECT_EQ(db.Query("SELECT staffid FROM aa_staff a WHERE " + c.sql, read), refused) << where;
    }
    EXPECT_EQ(db.Query("SELECT * FROM aa_staff", read), refused);
    EXPECT_EQ(db.Query("SELECT name FROM aa_staff ORDER BY pwd", read), refused);
    EXPECT_EQ(db.Query("SELECT webname FROM oa_smsconfig WHERE webpwd LIKE 's%'", read),
              "ERROR: 语句不被允许：不允许读取字段“oa_smsconfig.webpwd”");
    // A view of ours that shows it gives NULL: its body is the schema's, not the client's.
    EXPECT_EQ(db.Query("SELECT pwd FROM v_staff_all ORDER BY staffid", read), "NULL,NULL,NULL");
    // A read's own hidden columns come back NULL, "*" included.
    AuthConfig hidden = AuthConfig::ForRead({"aa_staff"});
    hidden.hiddenColumns = {{"aa_staff", "pwd"}};
    EXPECT_EQ(db.Query("SELECT * FROM aa_staff ORDER BY staffid", hidden, 12), "NULL,NULL,NULL");
    // Without the secret list (the login method's own read) the value is there.
    AuthConfig login = AuthConfig::ForRead({"aa_staff"});
    EXPECT_EQ(db.Query("SELECT pwd FROM aa_staff WHERE staffid = 1", login), "hash1");
}

// The operator's read rights hold for every table a statement names, wherever it names it; only
// the statement's own frame (the table it writes, the method's own reads) and the bodies of the
// views it may read pass without them.
TEST(ReadGateTest, EveryTableAStatementNamesPassesTheOperatorsRights) {
    SqlTestDb db;
    auto gate = std::make_shared<ReadGate>();
    gate->key = "no receipts";
    gate->refusal = [](const std::string& table) {
        return table.find("ss_sale") != std::string::npos ? std::string("无权查看收据") : std::string();
    };
    // An open view whose body draws on the receipts.
    db.exec("CREATE VIEW v_house_paid AS SELECT h.houseid, (SELECT total(d.amt) FROM ss_saledetail d JOIN ss_sale s "
            "ON s.saleid = d.saleid WHERE s.houseid = h.houseid) AS paid FROM aa_house h");
    AuthConfig read = SqlTestDb::ReadConfig();
    read.readTables.insert("v_house_paid");
    read.gate = gate;
    const struct {
        const char* sql;
        bool refused;
    } cases[] = {
        {"SELECT houseid FROM aa_house", false},
        {"SELECT count(*) FROM aa_house", false},
        // The view stands for what its body reads.
        {"SELECT houseid, paid FROM v_house_paid", false},
        {"SELECT count(*) FROM v_house_paid", false},
        {"SELECT saleid FROM ss_sale", true},
        {"SELECT count(*) FROM ss_sale", true},
        {"SELECT count(*) FROM v_ss_sale", true},
        {"SELECT houseid FROM aa_house a WHERE exists (SELECT 1 FROM ss_saledetail x WHERE x.amt > 60)", true},
        {"SELECT houseid FROM aa_house a WHERE exists (SELECT 1 FROM ss_saledetail x WHERE x.amt > 6000)", true},
        {"SELECT houseid FROM aa_house a WHERE exists (SELECT 1 FROM ss_saledetail)", true},
        {"SELECT houseid FROM aa_house a WHERE (SELECT count(*) FROM ss_saledetail) > 3", true},
        {"SELECT houseid FROM aa_house a WHERE exists (SELECT 1 FROM v_ss_saledetail x WHERE x.saleid = 1)", true},
        {"SELECT houseid FROM aa_house WHERE houseid IN (SELECT houseid FROM v_ss_sale)", true},
        {"SELECT houseid FROM aa_house UNION SELECT saleid FROM ss_sale", true},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(db.Query(k.sql, read) == "ERROR: 无权查看收据", k.refused) << k.sql << " → " << db.Query(k.sql, read);
        AuthConfig open = read;
        open.gate = nullptr;
        EXPECT_EQ(db.Query(k.sql, open).rfind("ERROR", 0), std::string::npos) << "without the gate: " << k.sql;
    }
    // The method's own reads, and the table a write changes.
    AuthConfig own = read;
    own.ownReads = {"v_ss_sale"};
    EXPECT_EQ(db.Query("SELECT saleid FROM v_ss_sale WHERE saleid = 1", own), "1");
    EXPECT_EQ(db.Query("SELECT saleid FROM v_ss_sale WHERE exists (SELECT 1 FROM ss_saledetail x WHERE x.saleid = 1)",
                       own),
              "ERROR: 无权查看收据");
    AuthConfig write = AuthConfig::ForWrite(AuthConfig::Action::Update, "ss_sale", {"ss_saledetail"});
    write.gate = gate;
    EXPECT_EQ(db.Write("UPDATE ss_sale SET billstate = billstate + ? WHERE saleid = 1", {int64_t{0}}, write), "");
    EXPECT_EQ(db.Write("UPDATE ss_sale SET billstate = ? WHERE saleid IN (SELECT saleid FROM ss_saledetail)",
                       {int64_t{0}}, write),
              "无权查看收据");
    // The request's gate holds for a config without one, and only while its scope lives.
    const std::string probe = "SELECT houseid FROM aa_house a WHERE exists (SELECT 1 FROM ss_saledetail x)";
    {
        ReadGateScope scope(gate);
        EXPECT_EQ(db.Query(probe, SqlTestDb::ReadConfig()), "ERROR: 无权查看收据");
    }
    EXPECT_EQ(db.Query(probe, SqlTestDb::ReadConfig()).rfind("ERROR", 0), std::string::npos);
}

TEST(SecretColumnTest, UpdateOnlyWhenAllowed) {
    SqlTestDb db;
    AuthConfig update = AuthConfig::ForWrite(AuthConfig::Action::Update, "aa_staff", {});
    update.secretColumns = {{"aa_staff", "pwd"}};
    EXPECT_NE(db.Write("UPDATE aa_staff SET pwd = ? WHERE staffid = 1", {std::string("x")}, update), "");
    EXPECT_EQ(db.Write("UPDATE aa_staff SET name = ? WHERE staffid = 1", {std::string("新")}, update), "");
    update.writeSecretColumns = true;
    EXPECT_EQ(db.Write("UPDATE aa_staff SET pwd = ? WHERE staffid = 1", {std::string("x")}, update), "");
}

struct RefusedStatement {
    const char* name;
    const char* sql;
};

TEST(AuthorizerTest, RefusesAnythingButTheMethodsAction) {
    SqlTestDb db;
    AuthConfig read = AuthConfig::ForRead({"aa_house", "v_aa_houselist"});
    AuthConfig insert = AuthConfig::ForWrite(AuthConfig::Action::Insert, "aa_house", {});
    AuthConfig del = AuthConfig::ForWrite(AuthConfig::Action::Delete, "aa_house", {"aa_department"});
    struct Case {
        const char* sql;
        const AuthConfig* config;
        const char* messagePart;
    } cases[] = {
        {"SELECT name FROM aa_staff", &read, "aa_staff"},
        {"SELECT h.name FROM aa_house h JOIN aa_staff s ON s.staffid = h.houseid", &read, "aa_staff"},
        {"SELECT name FROM v_aa_stafflist", &read, "v_aa_stafflist"},
        {"SELECT randomblob(4) FROM aa_house", &read, "randomblob"},
        {"SELECT load_extension('x')", &read, "load_extension"},
        {"ATTACH DATABASE ':memory:' AS other", &read, "附加"},
        {"PRAGMA table_info(aa_staff)", &read, "pragma"},
        {"CREATE TABLE t (x)", &read, "结构"},
        {"DROP TABLE aa_house", &read, "结构"},
        {"BEGIN", &read, "事务"},
        {"SAVEPOINT s", &read, "事务"},
        {"DELETE FROM aa_house", &read, "删除"},
        {"INSERT INTO aa_staff (name) VALUES ('x')", &insert, "aa_staff"},
        {"UPDATE aa_house SET name = 'x'", &insert, "修改"},
        {"DELETE FROM aa_house WHERE houseid IN (SELECT staffid FROM aa_staff)", &del, "aa_staff"},
        {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r", &read, "递归"},
        {"SELECT 1; SELECT 2", &read, "一条"},
        {"SELECT name FROM aa_house; DROP TABLE aa_house", &read, "一条"},
        {"   ", &read, "为空"},
        {"SELECT nosuch FROM aa_house", &read, "nosuch"},
    };
    for (const Case& c : cases) {
        CheckedStatement stmt;
        Status s = PrepareChecked(db.db(), c.sql, *c.config, &stmt);
        EXPECT_FALSE(s.ok()) << c.sql;
        EXPECT_NE(s.message().find(c.messagePart), std::string::npos) << c.sql << " → " << s.message();
        EXPECT_FALSE(stmt);
    }
    // The house table is still there and readable; an allowed delete with an allowed sub-read runs.
    EXPECT_EQ(db.Query("SELECT count(*) FROM aa_house", read), "4");
    EXPECT_EQ(db.Write("DELETE FROM aa_house WHERE departmentid IN (SELECT departmentid FROM aa_department "
                       "WHERE name = ?)",
                       {std::string("西区")}, del),
              "");
    EXPECT_EQ(db.Query("SELECT count(*) FROM aa_house", read), "2");
}

// SQLite's own English never reaches a message: each error comes in the system's words.
TEST(AuthorizerTest, SqlitesErrorsComeInTheSystemsWords) {
    SqlTestDb db;
    const AuthConfig read = SqlTestDb::ReadConfig();
    std::string deep = "SELECT houseid FROM aa_house WHERE 1=1";
    for (int i = 0; i < 5000; ++i) deep += " AND 1=1";
    const struct {
        std::string sql;
        const char* message;
    } cases[] = {
        {deep, "ERROR: 语句无法执行：查询条件过于复杂，请简化后重试"},
        {"SELECT nosuch FROM aa_house", "ERROR: 语句无法执行：字段【nosuch】不存在"},
        {"SELECT houseid FROM aa_house, aa_house", "ERROR: 语句无法执行：字段【houseid】不明确，请加上表的别名"},
        {"SELECT substr() FROM aa_house", "ERROR: 语句无法执行：函数的参数个数不正确"},
        {"SELECT houseid FROM aa_house WHERE sum(houseid) > 1", "ERROR: 语句无法执行：统计函数的用法不正确"},
    };
    for (const auto& k : cases) EXPECT_EQ(db.Query(k.sql, read), k.message) << k.sql.substr(0, 60);
}

TEST(AuthorizerTest, AllowedViewNeedsNoRightsOnItsTables) {
    SqlTestDb db;
    const AuthConfig read = AuthConfig::ForRead({"v_aa_houselist"});
    EXPECT_EQ(db.Query("SELECT a.houseid, a.by_department FROM v_aa_houselist a WHERE a.useflag = 0", read),
              "1,2,3");
    EXPECT_EQ(db.Query("SELECT count(*) FROM v_aa_houselist", read), "4");
    EXPECT_EQ(db.Query("SELECT count(*) FROM (SELECT * FROM v_aa_houselist WHERE useflag = 0)", read), "3");
    EXPECT_EQ(db.Query("SELECT name FROM aa_house", read).rfind("ERROR", 0), 0u);
    // A view may use functions that a fragment may not.
    db.exec("CREATE VIEW v_house_age AS SELECT houseid, julianday(birthday) AS jd FROM aa_house");
    const AuthConfig age = AuthConfig::ForRead({"v_house_age"});
    EXPECT_EQ(db.Query("SELECT houseid FROM v_house_age WHERE jd IS NOT NULL", age), "1,2,3");
    EXPECT_EQ(db.Query("SELECT julianday(jd) FROM v_house_age", age).rfind("ERROR", 0), 0u);
}

TEST(AuthorizerTest, TrustedTriggerMayWriteElsewhere) {
    SqlTestDb db;
    db.exec("CREATE TABLE house_log (houseid INTEGER, name TEXT);"
            "CREATE TRIGGER house_logged AFTER UPDATE ON aa_house BEGIN "
            "INSERT INTO house_log VALUES (new.houseid, new.name); END;");
    AuthConfig update = AuthConfig::ForWrite(AuthConfig::Action::Update, "aa_house", {});
    const std::string sql = "UPDATE aa_house SET name = ? WHERE houseid = 1";
    EXPECT_NE(db.Write(sql, {std::string("甲")}, update), "");
    update.trustedTriggers = {"house_logged"};
    EXPECT_EQ(db.Write(sql, {std::string("甲")}, update), "");
    EXPECT_EQ(db.Query("SELECT name FROM house_log", AuthConfig::ForRead({"house_log"})), "甲");
}

TEST(AuthorizerTest, CallersOwnStatementsRunOnceTheCheckedOneIsGone) {
    SqlTestDb db;
    {
        CheckedStatement stmt;
        ASSERT_TRUE(PrepareChecked(db.db(), "SELECT name FROM aa_house", SqlTestDb::ReadConfig(), &stmt).ok());
        // While it lives, the connection is under its authorizer.
        EXPECT_NE(sqlite3_exec(db.db(), "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    EXPECT_EQ(sqlite3_exec(db.db(), "BEGIN; CREATE TABLE t2 (x); COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
}

// A schema change by another connection makes SQLite prepare the statement again on its next
// step: the hidden column must stay hidden then, too.
TEST(AuthorizerTest, RepreparedStatementStaysChecked) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qv_sql_auth_" + std::to_string(::getpid()) + ".db")).string();
    std::filesystem::remove(path);
    {
        SqlTestDb db(path);
        CheckedStatement stmt;
        AuthConfig hidden = AuthConfig::ForRead({"aa_staff"});
        hidden.hiddenColumns = {{"aa_staff", "pwd"}};
        ASSERT_TRUE(PrepareChecked(db.db(), "SELECT * FROM aa_staff WHERE staffid = 1", hidden, &stmt).ok());
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE schema_bump (x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        ASSERT_EQ(sqlite3_step(stmt.get()), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_type(stmt.get(), 12), SQLITE_NULL);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 2)), "管理员");
    }
    std::filesystem::remove(path);
}

TEST(AuthorizerTest, NestedStatementsRestoreTheOuterCheck) {
    SqlTestDb db;
    CheckedStatement outer;
    ASSERT_TRUE(PrepareChecked(db.db(), "SELECT name FROM aa_house", SqlTestDb::ReadConfig(), &outer).ok());
    {
        CheckedStatement inner;
        ASSERT_TRUE(
            PrepareChecked(db.db(), "SELECT name FROM aa_staff", AuthConfig::ForRead({"aa_staff"}), &inner).ok());
    }
    // The outer statement's authorizer is back: its set-up exec is refused, a checked read still works.
    EXPECT_NE(sqlite3_exec(db.db(), "CREATE TABLE t3 (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(outer.get()), SQLITE_ROW);
}

}  // namespace
}  // namespace qv::sql::test
