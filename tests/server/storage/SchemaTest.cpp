/*
 * Builds account and system files from the catalogue in a temporary directory and checks through
 * SQL that tables, views, indexes and balances come out as described. The fixture opens a fresh
 * file and migrates it before its tests; several tests then age the file by hand (dropping a view,
 * a column or indexes, lowering the user version) and run CreateOrMigrate again to see it repaired
 * or refused. The last two tests leave the schema aside and check the transaction and connection
 * wrappers on a bare file.
 */
#include <gtest/gtest.h>

#include <set>

#include "tests/server/support/TempDir.h"
#include "server/storage/Catalog.h"
#include "server/storage/Database.h"
#include "server/storage/Migrations.h"
#include "common/TextForms.h"

using namespace qv;
using namespace qv::server;

namespace {

// What SQLite itself reports for one table or view. SQLite gives pk 0 to a column outside the
// primary key and counts from 1 inside it, so firstPk is 1 when the key starts at the first column
// and stays 0 for a view or an unknown name.
struct FileInfo {
    std::vector<std::string> columns;
    int firstPk = 0;
};

FileInfo Info(Connection& c, const std::string& name) {
    FileInfo info;
    Stmt s(c, "SELECT name, pk FROM pragma_table_info(?) ORDER BY cid");
    s.bind(1, name);
    bool first = true;
    while (s.step()) {
        // SQLite compares names without regard to case, so both sides of a comparison are
        // lower-cased and only spelling and order count.
        info.columns.push_back(ToLowerAscii(s.text(0)));
        if (first) info.firstPk = static_cast<int>(s.int64(1));
        first = false;
    }
    return info;
}

class SchemaTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works on a
    // half-made file.
    void SetUp() override {
        ASSERT_TRUE(Connection::Open(dir / "act.db", true, &db).ok());
        Status s = CreateOrMigrate(db, Catalog::Account(), kAccountDbVersion, AccountMigrations());
        ASSERT_TRUE(s.ok()) << s.message();
    }
    // A fatal assertion leaves only this helper: after a failed statement the calling test is
    // marked as failed but runs on.
    void exec(const std::string& sql) {
        Status s = db.exec(sql);
        ASSERT_TRUE(s.ok()) << s.message() << " in " << sql;
    }
    // Returns -99999 when there is no row, so that a missing row cannot pass for a balance of 0.
    double number(const std::string& sql) {
        Stmt s(db, sql);
        EXPECT_TRUE(s.ok()) << s.error();
        return s.step() ? s.real(0) : -99999;
    }
    // Keeps a NULL value apart from a missing row: the first gives "NULL", the second "NO ROW".
    std::string text(const std::string& sql) {
        Stmt s(db, sql);
        EXPECT_TRUE(s.ok()) << s.error();
        return s.step() ? (s.isNull(0) ? "NULL" : s.text(0)) : "NO ROW";
    }
    // Declared before the connection, so it is destroyed after it: the file is closed before its
    // directory object goes.
    test::TempDir dir;
    Connection db;
};

}  // namespace

// The files must hold exactly the columns the catalogue types the datasets with, in the same
// order, key first: a view that drifted from its description would send wrongly typed columns.
TEST_F(SchemaTest, EveryTableAndViewMatchesTheCatalogueKeyFirst) {
    for (const auto& t : Catalog::Account().all()) {
        SCOPED_TRACE(t.name);
        FileInfo info = Info(db, t.name);
        std::vector<std::string> expected;
        for (const auto& c : t.columns) expected.push_back(ToLowerAscii(c.name));
        EXPECT_EQ(info.columns, expected);
        // SQLite reports no primary key for the columns of a view, so the key rule is checked on
        // tables alone.
        if (!t.view) {
            EXPECT_EQ(info.firstPk, 1) << "the key must be the first column";
        }
        // CREATE VIEW does not resolve the names in its body; preparing a read does. A view that
        // refers to a missing table or column fails here, without any row being needed.
        Stmt read(db, "SELECT * FROM " + t.name + " LIMIT 1");
        EXPECT_TRUE(read.ok()) << read.error();
    }
}

TEST_F(SchemaTest, ContractTablesAndViewsExist) {
    for (const char* name :
         {"aa_department", "aa_house", "v_aa_houselist", "aa_housechargeitem", "v_aa_housechargeitemlist",
          "aa_housetype", "aa_chargeitemtype", "aa_chargeitem", "v_aa_chargeitemlist", "aa_housestatus", "aa_step",
          "aa_calcformula", "aa_chargetype", "aa_section", "aa_remark", "aa_phrase", "aa_printway", "aa_stepitem",
          "aa_staff", "v_aa_stafflist", "xt_authoritydetail", "aa_stafflvcfg", "ss_sale", "v_ss_sale",
          "ss_saledetail", "v_ss_saledetail", "xt_accountset", "xt_billconfig", "oa_smsconfig", "oa_callboard",
          "v_oa_callboard", "oa_note", "v_oa_note", "sm_sms", "v_oa_sms", "sm_smstmp", "xt_log", "v_xt_log",
          "v_xt_warnlist", "aa_picfile", "v_aa_picfilelist"}) {
        EXPECT_NE(Catalog::Account().find(name), nullptr) << name;
        // An empty list means that the file has no such table or view, even if the catalogue lists
        // it.
        EXPECT_FALSE(Info(db, name).columns.empty()) << name;
    }
    // The area restriction is appended unqualified to these reads.
    for (const char* name : {"v_aa_houselist", "v_aa_stafflist", "aa_department", "v_ss_sale", "v_xt_warnlist"})
        EXPECT_TRUE(Catalog::Account().find(name)->hasColumn("departmentid")) << name;
    EXPECT_FALSE(Catalog::Account().find("v_ss_saledetail")->hasColumn("departmentid"));
    // The password never leaves the server.
    EXPECT_FALSE(Catalog::Account().find("v_aa_stafflist")->hasColumn("pwd"));
    // The table does hold this column, so here the visible look-up has to hide it, while the view
    // above simply leaves it out.
    EXPECT_EQ(Catalog::Account().find("aa_staff")->visibleColumn("pwd"), nullptr);
}

TEST_F(SchemaTest, SystemFileMatchesItsCatalogue) {
    // A connection of its own, since the fixture's file already holds the account schema.
    Connection sys;
    ASSERT_TRUE(Connection::Open(dir / "sys.db", true, &sys).ok());
    ASSERT_TRUE(CreateOrMigrate(sys, Catalog::System(), kSystemDbVersion, SystemMigrations()).ok());
    for (const auto& t : Catalog::System().all()) {
        std::vector<std::string> expected;
        for (const auto& c : t.columns) expected.push_back(ToLowerAscii(c.name));
        EXPECT_EQ(Info(sys, t.name).columns, expected) << t.name;
    }
    EXPECT_EQ(sys.userVersion(), kSystemDbVersion);
}

TEST_F(SchemaTest, HouseBalancesCountOnlyReceiptsThatAreNotVoided) {
    exec("INSERT INTO aa_chargeitem(chargeitemid, name, chargeflag) VALUES(1, '押金', 4), (2, '预收', 3), (3, '物业费', 0)");
    exec("INSERT INTO aa_house(houseid, name, tablecode) VALUES(7, '张三', 'A101')");
    // receipt 1: deposit 500, prepaid 300 of which 100 used; due 900, received 850.
    exec("INSERT INTO ss_sale(saleid, houseid, billdate, billstate, ys_amt, ss_amt, bj_amt, dk_amt) "
         "VALUES(1, 7, '2021-06-01', 1, 900, 850, 0, 100)");
    exec("INSERT INTO ss_saledetail(saleid, chargeitemid, amt) VALUES(1, 1, 500), (1, 2, 300), (1, 3, 100)");
    // receipt 2 (voided) must not count.
    exec("INSERT INTO ss_sale(saleid, houseid, billdate, billstate, ys_amt, ss_amt, bj_amt, dk_amt) "
         "VALUES(2, 7, '2021-07-01', 2, 50, 0, 0, 0)");
    exec("INSERT INTO ss_saledetail(saleid, chargeitemid, amt) VALUES(2, 1, 1000)");
    // receipt 3: a refund of deposit and arrears paid.
    exec("INSERT INTO ss_sale(saleid, houseid, billdate, billstate, ys_amt, ss_amt, bj_amt, dk_amt) "
         "VALUES(3, 7, '2021-06-15', 0, -200, -200, 20, 0)");
    exec("INSERT INTO ss_saledetail(saleid, chargeitemid, amt) VALUES(3, 1, -200)");

    // Receipt 1 takes 500 and receipt 3 gives back 200, which leaves 300; counting the voided 1000
    // would give 1300.
    EXPECT_DOUBLE_EQ(number("SELECT yjamt FROM v_aa_houselist WHERE houseid = 7"), 300);
    // 300 paid in advance less the 100 used (dk_amt of receipt 1).
    EXPECT_DOUBLE_EQ(number("SELECT ysamt FROM v_aa_houselist WHERE houseid = 7"), 200);
    // Each receipt adds ys_amt - ss_amt - bj_amt: 900 - 850 - 0 = 50 and -200 + 200 - 20 = -20,
    // together 30. The voided receipt would add another 50.
    EXPECT_DOUBLE_EQ(number("SELECT qkamt FROM v_aa_houselist WHERE houseid = 7"), 30);
    // The voided receipt has the latest date, 2021-07-01, and must be passed over here too.
    EXPECT_EQ(text("SELECT newchargedate FROM v_aa_houselist WHERE houseid = 7"), "2021-06-15");
    // Receipt 1 itself took a deposit of 500; the 300 expected equals the yjamt of its house after
    // the refund.
    EXPECT_DOUBLE_EQ(number("SELECT by_t_yjamt FROM v_ss_sale WHERE saleid = 1"), 300);
    EXPECT_DOUBLE_EQ(number("SELECT by_yjamt FROM v_ss_sale WHERE saleid = 1"), 300);
    EXPECT_EQ(text("SELECT by_houseno FROM v_ss_sale WHERE saleid = 3"), "A101");

    // A house without receipts owes 0, while its last charge date stays NULL instead of becoming
    // an empty text or a made-up date.
    exec("INSERT INTO aa_house(houseid, name) VALUES(8, '李四')");
    EXPECT_DOUBLE_EQ(number("SELECT qkamt FROM v_aa_houselist WHERE houseid = 8"), 0);
    EXPECT_EQ(text("SELECT newchargedate FROM v_aa_houselist WHERE houseid = 8"), "NULL");
}

TEST_F(SchemaTest, BirthdayOfThisYearKeepsTheDayAndMovesLeapDay) {
    const std::string year = text("SELECT strftime('%Y','now','localtime')");
    const int y = std::stoi(year);
    // The Gregorian rule: 2000 and 2024 are leap years, 2100 and 2023 are not.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    exec("INSERT INTO aa_house(houseid, name, birthday) VALUES(1, 'a', '1990-05-17'), (2, 'b', '1992-02-29'), (3, 'c', NULL)");
    EXPECT_EQ(text("SELECT by_birthday FROM v_aa_houselist WHERE houseid = 1"), year + "-05-17");
    // In 2024 this expects 2024-02-29, in 2023 it expects 2023-02-28; the day must not roll over
    // to 1 March.
    EXPECT_EQ(text("SELECT by_birthday FROM v_aa_houselist WHERE houseid = 2"), year + (leap ? "-02-29" : "-02-28"));
    EXPECT_EQ(text("SELECT by_birthday FROM v_aa_houselist WHERE houseid = 3"), "NULL");
}

TEST_F(SchemaTest, OlderFileGainsWhatItLacksAndNewerFileIsRefused) {
    // Put in before the file is aged, so that the repair can be seen to keep existing rows.
    exec("INSERT INTO aa_house(name, tablecode) VALUES('王五', 'B2')");
    // The view has to go before the column: SQLite refuses DROP COLUMN while a view still names
    // the column.
    exec("DROP VIEW v_aa_houselist");
    exec("ALTER TABLE aa_house DROP COLUMN yz_smsdate");
    exec("DROP TABLE sm_smstmp");
    ASSERT_TRUE(db.setUserVersion(2).ok());

    Status s = CreateOrMigrate(db, Catalog::Account(), kAccountDbVersion, AccountMigrations());
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(db.userVersion(), kAccountDbVersion);
    // SQLite's ADD COLUMN appends, so the restored column is looked for at the end of the table.
    EXPECT_EQ(Info(db, "aa_house").columns.back(), "yz_smsdate");
    EXPECT_FALSE(Info(db, "sm_smstmp").columns.empty());
    // Reads the row from before the repair through the recreated view, which checks both at once.
    EXPECT_EQ(text("SELECT name FROM v_aa_houselist WHERE tablecode = 'B2'"), "王五");

    // One version above the known one stands for a file written by a newer program; it must be
    // refused, not stepped down.
    ASSERT_TRUE(db.setUserVersion(kAccountDbVersion + 1).ok());
    EXPECT_FALSE(CreateOrMigrate(db, Catalog::Account(), kAccountDbVersion, AccountMigrations()).ok());
}

TEST_F(SchemaTest, MigrationStepsRunInOrderAndAFailureLeavesTheFileAsItWas) {
    // Version 1 with a target of 3 makes both steps due.
    ASSERT_TRUE(db.setUserVersion(1).ok());
    std::vector<int> ran;
    std::vector<MigrationStep> steps = {
        {2, [&](Connection& c) { ran.push_back(2); return c.exec("INSERT INTO xt_log(opcontent) VALUES('step2')"); }},
        {3, [&](Connection&) {
             ran.push_back(3);
             return Status::Error("broken");
         }},
    };
    EXPECT_FALSE(CreateOrMigrate(db, Catalog::Account(), 3, steps).ok());
    // The list lives outside the database, so a rollback does not clear it: it shows that step 2
    // did run before step 3 failed.
    EXPECT_EQ(ran, (std::vector<int>{2, 3}));
    EXPECT_EQ(db.userVersion(), 1);
    // The row of step 2 is gone although that step succeeded, so the steps must share one
    // transaction with the version number.
    EXPECT_EQ(number("SELECT count(*) FROM xt_log"), 0);
}

TEST_F(SchemaTest, DuplicateCodesAreStoppedByTheFileItself) {
    // Two empty codes go in side by side: uniqueness holds for codes with text in them.
    exec("INSERT INTO aa_chargeitem(name, tablecode) VALUES('a', 'X1'), ('b', ''), ('c', '')");
    // Calls the connection directly, because the exec helper would count the expected refusal as a
    // test failure.
    EXPECT_FALSE(db.exec("INSERT INTO aa_chargeitem(name, tablecode) VALUES('d', 'X1')").ok());
    exec("INSERT INTO ss_sale(billcode, houseid) VALUES('SK-1', 1)");
    // The house differs, so the bill code must be unique on its own and not per house.
    EXPECT_FALSE(db.exec("INSERT INTO ss_sale(billcode, houseid) VALUES('SK-1', 2)").ok());
}

// Every look-up by code takes an index, also in an account set made before the look-up
// indexes existed (only the partial unique ones, which an equality cannot use).
TEST_F(SchemaTest, LookUpsByCodeUseAnIndexEvenInAnOlderFile) {
    const std::pair<const char*, const char*> codes[] = {
        {"aa_house", "tablecode"},     {"aa_staff", "tablecode"},         {"aa_chargeitem", "tablecode"},
        {"aa_housetype", "tablecode"}, {"aa_chargeitemtype", "tablecode"}, {"ss_sale", "billcode"},
    };
    // Joins the detail column (index 3) of the plan's rows. SQLite begins a full read with SCAN
    // and a keyed look-up with SEARCH.
    auto plan = [&](const std::string& table, const std::string& column) {
        Stmt s(db, "EXPLAIN QUERY PLAN SELECT 1 FROM " + table + " WHERE " + column + " = 'SK-20261216-0001'");
        std::string detail;
        while (s.step()) detail += s.text(3) + ";";
        return detail;
    };
    // The fresh file must come first, as the second pass drops the indexes from the same file.
    for (bool older : {false, true}) {
        if (older) {
            for (const auto& [table, column] : codes) exec(std::string("DROP INDEX ix_") + table + "_" + column);
            // Shows that the drop really brings the scans back; otherwise the second pass would
            // prove nothing.
            for (const auto& [table, column] : codes) EXPECT_NE(plan(table, column).find("SCAN"), std::string::npos);
            // The user version was not lowered, so the indexes have to come back even when no
            // version step is due.
            Status s = CreateOrMigrate(db, Catalog::Account(), kAccountDbVersion, AccountMigrations());
            ASSERT_TRUE(s.ok()) << s.message();
        }
        for (const auto& [table, column] : codes) {
            const std::string detail = plan(table, column);
            EXPECT_NE(detail.find("USING"), std::string::npos) << table << ": " << detail;
            // Needed beside the check for USING, because a plan such as "SCAN ... USING COVERING
            // INDEX" also contains that word and still reads the whole index.
            EXPECT_EQ(detail.find("SCAN"), std::string::npos) << table << ": " << detail;
        }
    }
    // Empty and missing codes still go in any number of times.
    exec("INSERT INTO aa_house(name, tablecode) VALUES('a', ''), ('b', ''), ('c', NULL), ('d', NULL)");
}

// No index leads with a yes/no column: an older file loses its index of the owners' "in use"
// flag (which a planner without statistics takes for "useflag=0 and tablecode='…'") and gains
// the partial index that pages the owners in use, and its look-up goes by the house number.
TEST_F(SchemaTest, AnOlderFileLosesItsIndexOfTheInUseFlag) {
    exec("DROP INDEX ix_aa_house_inuse");
    exec("CREATE INDEX ix_aa_house_useflag ON aa_house(useflag)");
    // Of the 2000 owners, the 100 whose number divides by 20 get useflag 1 and the other 1900 get
    // 0, so useflag = 0 hardly narrows anything while a house number matches one row.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
         "INSERT INTO aa_house(name, tablecode, useflag) SELECT 'o' || i, printf('B-%06d', i), i % 20 = 0 FROM n");
    auto plan = [&] {
        Stmt s(db, "EXPLAIN QUERY PLAN SELECT houseid FROM aa_house a WHERE (a.useflag = 0 AND a.tablecode = 'B-000123')");
        std::string detail;
        while (s.step()) detail += s.text(3) + ";";
        return detail;
    };
    // Confirms the bad plan before the repair, so that the change of plan further down can be put
    // down to CreateOrMigrate.
    EXPECT_NE(plan().find("ix_aa_house_useflag"), std::string::npos) << plan();
    Status s = CreateOrMigrate(db, Catalog::Account(), kAccountDbVersion, AccountMigrations());
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(number("SELECT count(*) FROM sqlite_master WHERE name = 'ix_aa_house_useflag'"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM sqlite_master WHERE name = 'ix_aa_house_inuse'"), 1);
    EXPECT_NE(plan().find("ix_aa_house_tablecode"), std::string::npos) << plan();
    EXPECT_EQ(number("SELECT count(*) FROM aa_house"), 2000);
}

// An index that leads with a yes/no column halves the rows at best; a planner without
// statistics still takes it over a selective one. None of the schema's does.
TEST_F(SchemaTest, NoIndexLeadsWithAYesNoColumn) {
    // Indexes that SQLite makes by itself for a key or UNIQUE constraint have no SQL text and are
    // left out.
    Stmt indexes(db, "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
    int checked = 0;
    while (indexes.step()) {
        const TableDef* table = Catalog::Account().find(indexes.text(1));
        ASSERT_NE(table, nullptr) << indexes.text(1);
        // seqno 0 is the leading column of the index.
        Stmt first(db, "SELECT name FROM pragma_index_info(?) WHERE seqno = 0");
        first.bind(1, indexes.text(0));
        ASSERT_TRUE(first.step()) << indexes.text(0);
        const ColumnDef* c = table->column(first.text(0));
        ASSERT_NE(c, nullptr) << indexes.text(0);
        EXPECT_FALSE(c->flag) << indexes.text(0) << " leads with " << c->name;
        ++checked;
    }
    // Without this, a query that failed or found nothing would let the test pass with no index
    // looked at.
    EXPECT_GT(checked, 10);
}

TEST(TransactionTest, RollsBackUnlessCommitted) {
    test::TempDir dir;
    Connection db;
    ASSERT_TRUE(Connection::Open(dir / "t.db", true, &db).ok());
    ASSERT_TRUE(db.exec("CREATE TABLE t(x INTEGER)").ok());
    {
        // Goes out of scope without a commit, so its destructor has to undo the insert.
        Transaction tx(db);
        ASSERT_TRUE(tx.begun());
        ASSERT_TRUE(db.exec("INSERT INTO t VALUES(1)").ok());
    }
    {
        Transaction tx(db);
        ASSERT_TRUE(db.exec("INSERT INTO t VALUES(2)").ok());
        ASSERT_TRUE(tx.commit().ok());
    }
    // Unwinding the stack destroys the transaction before the handler runs, which must roll back
    // just like leaving the block.
    try {
        Transaction tx(db);
        ASSERT_TRUE(db.exec("INSERT INTO t VALUES(3)").ok());
        throw std::runtime_error("failed half-way");
    } catch (const std::runtime_error&) {
    }
    Stmt s(db, "SELECT group_concat(x) FROM t");
    EXPECT_EQ(s.scalarText().value_or(""), "2");
    // SQLite reports 1 when no transaction is open, so none of the three was left hanging.
    EXPECT_EQ(sqlite3_get_autocommit(db.get()), 1);
}

TEST(ConnectionTest, FilesAreDefensiveWalAndFullySynchronous) {
    test::TempDir dir;
    Connection db;
    ASSERT_TRUE(Connection::Open(dir / "t.db", true, &db).ok());
    EXPECT_EQ(Stmt(db, "PRAGMA journal_mode").scalarText().value_or(""), "wal");
    // SQLite numbers the synchronous levels; 2 is FULL.
    EXPECT_EQ(Stmt(db, "PRAGMA synchronous").scalarInt().value_or(-1), 2);
    int defensive = -1;
    // A negative value changes nothing and only reads the current setting into the last argument.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    EXPECT_EQ(defensive, 1);
    // Defensive mode by itself does not forbid ATTACH, so this checks a separate ban on the
    // connection.
    EXPECT_FALSE(db.exec("ATTACH DATABASE ':memory:' AS other").ok());
    // In defensive mode SQLite does not let writable_schema be turned on, so the UPDATE of the
    // schema table is what fails.
    EXPECT_FALSE(db.exec("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = ''").ok());
}
