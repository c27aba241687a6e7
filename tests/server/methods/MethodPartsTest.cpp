/*
 * Checks the pieces that stand between a client's request and the database, mostly by running
 * tables of inputs against expected results. Values are fitted to their column, write rules and
 * operator rights decide who may change a table, and client conditions are resolved against the
 * schema before they become SQL. In the other direction, stored values are loaded into typed
 * dataset columns. The parsing of the listen address is covered as well. Most checks need only the
 * schema catalog; the dataset test opens a database in a temporary directory.
 */
#include <gtest/gtest.h>

#include "tests/server/support/TempDir.h"
#include "server/storage/Catalog.h"
#include "server/methods/DatasetBuilder.h"
#include "server/storage/Database.h"
#include "server/methods/FragmentChecks.h"
#include "server/http/ServerApp.h"
#include "server/methods/ValueCoercion.h"
#include "server/methods/WriteRules.h"

using namespace qv;
using namespace qv::server;
using sql::SqlValue;

namespace {
// Both lookups are dereferenced unchecked, so a case must name a table and column that the catalog
// has; a misspelt name crashes the test instead of failing it.
const ColumnDef& Col(const char* table, const char* column) {
    return *Catalog::Account().find(table)->column(column);
}
// Rendering as a SQL literal makes the type visible: the number 12 shows as 12 and the text as
// '12', so one string comparison checks both value and type.
std::string Show(const SqlValue& v) {
    if (sql::IsNull(v)) return "NULL";
    return sql::SqlLiteral(v);
}
}  // namespace

// The column decides the form, not the input: "12" becomes a number in departmentid, and 12
// becomes a text in name. A date column drops the time, and a datetime column given only a date
// gets midnight. Lengths count characters, not bytes: eleven digits are too long for billmark,
// while ten Chinese characters, thirty bytes in UTF-8, fit.
TEST(ValueCoercionTest, ValuesTakeTheFormOfTheirColumn) {
    struct Case {
        const char* table;
        const char* column;
        SqlValue in;
        const char* expected;  // SQL literal, or "!" for a refusal
    } cases[] = {
        {"aa_house", "useflag", int64_t{-1}, "1"},
        {"aa_house", "useflag", int64_t{0}, "0"},
        {"aa_house", "useflag", std::string("1"), "1"},
        {"aa_house", "useflag", std::string("yes"), "!"},
        {"aa_house", "useflag", 2.5, "1"},
        {"aa_house", "departmentid", std::string("12"), "12"},
        {"aa_house", "departmentid", std::string(""), "NULL"},
        {"aa_house", "departmentid", 1.5, "!"},
        {"aa_house", "departmentid", std::string("东区"), "!"},
        {"aa_house", "marea", int64_t{88}, "88.0"},
        {"aa_house", "marea", std::string("1.5E-5"), "1.5e-05"},
        {"aa_house", "marea", std::string("abc"), "!"},
        {"aa_house", "birthday", std::string("1980/05/06"), "'1980-05-06'"},
        {"aa_house", "birthday", std::string("1980-05-06 10:11:12"), "'1980-05-06'"},
        {"aa_house", "birthday", std::string("1980-02-30"), "!"},
        {"aa_house", "updatetime", std::string("2021-06-26"), "'2021-06-26 00:00:00'"},
        {"aa_house", "name", int64_t{12}, "'12'"},
        {"aa_department", "billmark", std::string("12345678901"), "!"},
        {"aa_department", "billmark", std::string("一二三四五六七八九十"), "'一二三四五六七八九十'"},
        {"aa_house", "remark", SqlValue{}, "NULL"},
    };
    for (const auto& c : cases) {
        SqlValue out;
        Status s = CoerceForColumn(Col(c.table, c.column), c.in, &out);
        if (std::string(c.expected) == "!") {
            EXPECT_FALSE(s.ok()) << c.column << " " << Show(c.in);
            // The refusal must name the column, since the operator sees only the message.
            EXPECT_NE(s.message().find(c.column), std::string::npos) << s.message();
        } else {
            ASSERT_TRUE(s.ok()) << c.column << " " << s.message();
            EXPECT_EQ(Show(out), c.expected) << c.column;
        }
    }
    // An increment has to be a whole number on the integer counter viewcnt, and a text column
    // can't be incremented at all.
    EXPECT_TRUE(CheckIncrement(Col("oa_callboard", "viewcnt"), int64_t{1}).ok());
    EXPECT_FALSE(CheckIncrement(Col("oa_callboard", "viewcnt"), 0.5).ok());
    EXPECT_FALSE(CheckIncrement(Col("oa_callboard", "title"), int64_t{1}).ok());
}

TEST(WriteRulesTest, RightsAdministratorsAndTablesWithoutRule) {
    OperatorInfo op;
    // This code is RightCode(3, 3). It is enough to insert into aa_department but not to update
    // it, so each action asks for its own right.
    op.rights = {"0100303"};
    const WriteRule* area = FindWriteRule("aa_department");
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(CheckPermission(area->insert, op, WriteAction::Insert).ok());
    const Status update = CheckPermission(area->update, op, WriteAction::Update);
    EXPECT_FALSE(update.ok());
    EXPECT_NE(update.message().find("【修改】"), std::string::npos);
    const Status logDelete = CheckPermission(FindWriteRule("xt_log")->remove, op, WriteAction::Delete);
    EXPECT_FALSE(logDelete.ok());
    EXPECT_NE(logDelete.message(), "");
    OperatorInfo admin;
    admin.admin = true;
    EXPECT_TRUE(CheckPermission(area->update, admin, WriteAction::Update).ok());
    EXPECT_TRUE(CheckPermission(FindWriteRule("xt_log")->remove, admin, WriteAction::Delete).ok());
    // No rule: not even an administrator writes these through the generic methods.
    for (const char* t : {"xt_authoritydetail", "ss_sale", "qv_billcounter", "v_aa_houselist"}) EXPECT_EQ(FindWriteRule(t), nullptr) << t;
    // Having a rule does not open every action: an insert into aa_staff is refused even to an
    // administrator, and the refusal carries a message.
    const Status staffInsert = CheckPermission(FindWriteRule("aa_staff")->insert, admin, WriteAction::Insert);
    EXPECT_FALSE(staffInsert.ok());
    EXPECT_NE(staffInsert.message(), "");
}

TEST(OperatorTest, RightCodesAndTheAreaRestrictionFollowTheClient) {
    // After the leading "01" the first number takes three digits and the second two: 29 and 2 give
    // 01, 029, 02.
    EXPECT_EQ(RightCode(1, 3), "0100103");
    EXPECT_EQ(RightCode(29, 2), "0102902");
    OperatorInfo op;
    // The codes are given out of order on purpose; rightDetail lists them ascending, joined by
    // commas.
    op.rights = {"0102902", "0101002"};
    op.departmentId = 4;
    EXPECT_TRUE(op.limitedToOwnArea());
    EXPECT_EQ(op.rightDetail(), "0101002,0102902");
    op.departmentId = 0;
    EXPECT_FALSE(op.limitedToOwnArea()) << "no area, no restriction";
    OperatorInfo admin;
    // No codes are listed for the administrator, so hasRight answers from the flag alone. That
    // same answer must not switch on the area restriction, although an area is set.
    admin.admin = true;
    admin.departmentId = 4;
    EXPECT_TRUE(admin.hasRight("0102902"));
    EXPECT_FALSE(admin.limitedToOwnArea()) << "administrators are never restricted";
}

TEST(FragmentChecksTest, NamesAreCheckedAgainstTheSchema) {
    // The table name is matched without regard to letter case, and the alias becomes the qualifier
    // that conditions may use.
    TableUse t;
    ASSERT_TRUE(ResolveTable("V_SS_SALE a", Catalog::Account(), &t).ok());
    EXPECT_EQ(t.def->name, "v_ss_sale");
    EXPECT_EQ(t.qualifier(), "a");
    struct Case {
        const char* condition;
        bool ok;
    } cases[] = {
        {"a.billstate=1 and departmentid=3", true},
        {" exists (select 1 from v_ss_saledetail x where a.saleid=x.saleid and x.by_chargeitemno like '%1%')", true},
        {"x.by_chargeitemno='1'", false},
        {"a.by_chargeitemno='1'", false},
        {"b.billstate=1", false},
        {"exists (select 1 from aa_staff x where x.staffid=1)", false},
        {"nosuch=1", false},
    };
    // A qualifier is valid only where its table is in scope. "x" works inside the exists sub-query
    // that declares it and fails outside; "b" is declared nowhere. by_chargeitemno belongs to the
    // detail view, so "a." can't reach it.
    for (const auto& c : cases) {
        sql::Condition cond;
        EXPECT_EQ(TranslateCondition(c.condition, t, Catalog::Account(), &cond).ok(), c.ok) << c.condition;
    }
    // aa_staff may be read directly, though a sub-query on it was refused above. Its pwd column
    // stays closed to conditions, so nobody can probe it by filtering.
    TableUse staff;
    ASSERT_TRUE(ResolveTable("aa_staff", Catalog::Account(), &staff).ok());
    sql::Condition cond;
    EXPECT_FALSE(TranslateCondition("pwd is not null", staff, Catalog::Account(), &cond).ok());
    EXPECT_FALSE(ResolveTable("qv_billcounter", Catalog::Account(), &staff).ok());
    EXPECT_FALSE(ResolveTable("sqlite_master", Catalog::Account(), &staff).ok());
}

// The lists' date conditions on a date column of the table read become ranges of it; on a text
// column, or on a sub-query's column, they stay the function.
TEST(FragmentChecksTest, DateConditionsOnTheTablesDateColumnsAreRanges) {
    TableUse t;
    ASSERT_TRUE(ResolveTable("v_ss_sale a", Catalog::Account(), &t).ok());
    struct Case {
        const char* condition;
        bool range;
    } cases[] = {
        {"datediff(day,billdate,getdate())=0", true},
        {"1=1 and datediff(week,a.billdate,getdate())=1", true},
        {"datediff(month,a.m_remark,getdate())=0", false},
        {"exists (select 1 from v_ss_saledetail x where a.saleid=x.saleid and datediff(day,x.startdate,getdate())=0)", false},
    };
    for (const auto& c : cases) {
        sql::Condition cond;
        ASSERT_TRUE(TranslateCondition(c.condition, t, Catalog::Account(), &cond).ok()) << c.condition;
        // The name qv_datebound in the SQL marks the range form; the conditions kept as a function
        // must not contain it.
        EXPECT_EQ(cond.sql.find("qv_datebound") != std::string::npos, c.range) << cond.sql;
    }
    TableUse log;
    ASSERT_TRUE(ResolveTable("xt_log a", Catalog::Account(), &log).ok());
    sql::Condition cond;
    ASSERT_TRUE(TranslateCondition("datediff(week,opdate,getdate())=0", log, Catalog::Account(), &cond).ok());
    EXPECT_NE(cond.sql.find("qv_datebound"), std::string::npos) << cond.sql;
}

TEST(DatasetBuilderTest, StoredValuesArriveInTheColumnsTypeOrAsNull) {
    test::TempDir dir;
    Connection c;
    ASSERT_TRUE(Connection::Open(dir / "d.db", true, &c).ok());
    // Thirteen values for the thirteen columns declared below, matched by position; a value added
    // here needs its column there.
    Stmt s(c, "SELECT 5, '7', 'x', 1.0, '2.5', 'y', 1, 'True', '2021-06-26', '2021-06-26 10:11:12', 'no date', 42, NULL");
    ASSERT_TRUE(s.ok());
    MemTable t;
    AddColumns(t, ParseColumns("a int; b int; c int; d float; e float; f float; g flag; h flag; i date; j datetime; "
                               "k date; l text10; m int"));
    ASSERT_TRUE(LoadRows(s.get(), t).ok());
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(std::get<int64_t>(t.valueAt(0, 0)), 5);
    EXPECT_EQ(std::get<int64_t>(t.valueAt(0, 1)), 7);
    // Text that is no number becomes NULL and the row is still loaded, so one bad stored value
    // can't make a whole list fail.
    EXPECT_TRUE(IsNull(t.valueAt(0, 2)));
    EXPECT_DOUBLE_EQ(std::get<double>(t.valueAt(0, 4)), 2.5);
    EXPECT_TRUE(IsNull(t.valueAt(0, 5)));
    EXPECT_TRUE(std::get<bool>(t.valueAt(0, 6)));
    EXPECT_TRUE(std::get<bool>(t.valueAt(0, 7)));
    EXPECT_EQ(t.textAt(0, 8), "2021-06-26");
    EXPECT_EQ(std::get<DateTime>(t.valueAt(0, 9)).hour(), 10);
    EXPECT_TRUE(IsNull(t.valueAt(0, 10)));
    // The stored integer 42 arrives as text, because the dataset column's type wins over the
    // stored one.
    EXPECT_EQ(t.textAt(0, 11), "42");
    EXPECT_TRUE(IsNull(t.valueAt(0, 12)));
}

TEST(ListenTest, AddressForms) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"127.0.0.1:6222", true, "127.0.0.1", 6222}, {"0.0.0.0:80", true, "0.0.0.0", 80},
        {":7000", true, "127.0.0.1", 7000},          {"7001", true, "127.0.0.1", 7001},
        {"[::1]:6222", true, "::1", 6222},          {"host:70000", false, "", 0},
        {"host:", false, "", 0},                    {"host:abc", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        int port = -1;
        EXPECT_EQ(ParseListen(c.text, &host, &port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}
