// The authorizer lets a statement do only its method's action, hides secret columns and keeps
// doing so when SQLite prepares a statement again after a schema change.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/server/sql/SqlTestDb.h"

namespace qv::sql::test {
namespace {

TEST(SecretColumnTest, ReadBackEmptyEverywhere) {
    SqlTestDb db;
    const AuthConfig read = SqlTestDb::ReadConfig();
    // "*" keeps working: the password column is there, but NULL.
    EXPECT_EQ(db.Query("SELECT * FROM aa_staff ORDER BY staffid", read, 12), "NULL,NULL,NULL");
    EXPECT_EQ(db.Query("SELECT * FROM aa_staff ORDER BY staffid", read, 2), "管理员,收款员,离职");
    // Through a view that shows it, too.
    EXPECT_EQ(db.Query("SELECT pwd FROM v_staff_all ORDER BY staffid", read), "NULL,NULL,NULL");
    EXPECT_EQ(db.Query("SELECT webpwd, webname FROM oa_smsconfig", read), "NULL");
    // A condition on it matches nothing, so it cannot be probed either.
    Condition c;
    ASSERT_TRUE(TranslateCondition("pwd='hash1' or pwd like 'h%'", {}, &c).ok());
    EXPECT_EQ(db.Query("SELECT staffid FROM aa_staff a WHERE " + c.sql, read), "");
    // Without the secret list (the login method's own read) the value is there.
    AuthConfig login = AuthConfig::ForRead({"aa_staff"});
    EXPECT_EQ(db.Query("SELECT pwd FROM aa_staff WHERE staffid = 1", login), "hash1");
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
// step: the secret column must stay hidden then, too.
TEST(AuthorizerTest, RepreparedStatementStaysChecked) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qv_sql_auth_" + std::to_string(::getpid()) + ".db")).string();
    std::filesystem::remove(path);
    {
        SqlTestDb db(path);
        CheckedStatement stmt;
        ASSERT_TRUE(PrepareChecked(db.db(), "SELECT * FROM aa_staff WHERE staffid = 1", SqlTestDb::ReadConfig(),
                                   &stmt)
                        .ok());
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
