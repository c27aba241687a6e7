// The date functions keep the dialect's meaning at its edges: day boundaries, Sunday week
// starts, month and year counts across years, 29 February.
#include <gtest/gtest.h>

#include <regex>

#include "tests/server/sql/SqlTestDb.h"

namespace qv::sql::test {
namespace {

// Checks the date functions at two levels and once against the real clock. The table-driven test
// evaluates one expression per case as a bare SELECT in a database of its own and compares the
// result as text. A second test sends conditions in the dialect's spelling through
// TranslateCondition and runs the SQL that comes out, so translator and functions are exercised
// together. Both rely on the test database's clock standing at 2024-12-20 10:30:00. The last test
// registers the functions on a plain connection, where the time moves and only its form can be
// checked.
struct FunctionCase {
    const char* expression;  // SQLite text calling our functions
    const char* expected;    // text of the result; "NULL" for NULL
};

class DateFunctionTest : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(DateFunctionTest, Result) {
    SqlTestDb db;
    EXPECT_EQ(db.Query(std::string("SELECT ") + GetParam().expression, SqlTestDb::ReadConfig()),
              GetParam().expected)
        << GetParam().expression;
}

// Differences count boundaries, not elapsed time: from Sunday 2024-12-22 back to Saturday
// 2024-12-14 two week starts (the 22nd and the 15th) are crossed, hence -2, and 2023-01-31 to
// 2024-12-01 is 12 + 11 = 23 months. Before 1970 day numbers are negative, so week numbers must
// round down: with the Thursday offset, 1969-12-27 gives -1/7 and 1969-12-28 gives 0/7, which
// truncation would put in one week. In qv_convert the last argument cuts the result by characters,
// not bytes, and text that is no valid date passes through unchanged before the cut: '2024-13-01'
// at 7 gives '2024-13'.
const FunctionCase kCases[] = {
    // Days: boundaries crossed, time of day ignored.
    {"qv_datediff('day', '2024-12-19 23:59:59', '2024-12-20 00:00:00')", "1"},
    {"qv_datediff('day', '2024-12-20 00:00:00', '2024-12-20 23:59:59')", "0"},
    {"qv_datediff('day', '2024-12-20', '2024-12-19')", "-1"},
    {"qv_datediff('day', '2024-02-28', '2024-03-01')", "2"},
    {"qv_datediff('day', '2023-12-31', '2024-01-01')", "1"},
    // Weeks start on Sunday.
    {"qv_datediff('week', '2024-12-14', '2024-12-15')", "1"},  // Saturday → Sunday
    {"qv_datediff('week', '2024-12-15', '2024-12-21')", "0"},  // Sunday → Saturday
    {"qv_datediff('week', '2024-12-16', '2024-12-21 23:00:00')", "0"},
    {"qv_datediff('week', '2024-12-15', '2024-12-22')", "1"},
    {"qv_datediff('week', '2024-12-22', '2024-12-14')", "-2"},
    {"qv_datediff('week', '2023-12-30', '2023-12-31')", "1"},
    {"qv_datediff('week', '1969-12-27', '1969-12-28')", "1"},  // before 1970 too
    {"qv_datediff('week', '1969-12-28', '1970-01-03')", "0"},
    // Months and years: calendar fields only.
    {"qv_datediff('month', '2024-12-31', '2025-01-01')", "1"},
    {"qv_datediff('month', '2023-01-31', '2024-12-01')", "23"},
    {"qv_datediff('month', '2024-12-01', '2024-11-30')", "-1"},
    {"qv_datediff('year', '2024-12-31', '2025-01-01')", "1"},
    {"qv_datediff('year', '1990-12-25', '2024-12-20')", "34"},
    // No date, no answer.
    {"qv_datediff('day', NULL, '2024-12-20')", "NULL"},
    {"qv_datediff('day', '', '2024-12-20')", "NULL"},
    {"qv_datediff('day', 'abc', '2024-12-20')", "NULL"},
    {"qv_datediff('day', '2024-02-30', '2024-12-20')", "NULL"},
    // Adding: 29 February → 28 February, month ends clamp, form of the input kept.
    {"qv_dateadd('year', 1, '2024-02-29')", "2025-02-28"},
    {"qv_dateadd('year', 4, '2024-02-29')", "2028-02-29"},
    {"qv_dateadd('year', -1, '2024-02-29 08:00:00')", "2023-02-28 08:00:00"},
    {"qv_dateadd('month', 1, '2024-01-31')", "2024-02-29"},
    {"qv_dateadd('day', -1, '2024-03-01')", "2024-02-29"},
    {"qv_dateadd('week', 1, '2024-12-31')", "2025-01-07"},
    {"qv_dateadd('year', 2.7, '2020-01-01')", "2022-01-01"},
    {"qv_dateadd('year', NULL, '2020-01-01')", "NULL"},
    {"qv_dateadd('year', 1, NULL)", "NULL"},
    // Text forms of dates.
    {"qv_convert('2024-12-20 10:30:00', 23, 30)", "2024-12-20"},
    {"qv_convert('2024-12-20', 120, 7)", "2024-12"},
    {"qv_convert('2024-12-20 10:30:05', 120, 30)", "2024-12-20 10:30:05"},
    {"qv_convert('2024-12-20 10:30:05', 120, 16)", "2024-12-20 10:30"},
    {"qv_convert('2024-12-20 10:30:05', 112, 30)", "20241220"},
    {"qv_convert('2024-12-20 10:30:05', 108, 30)", "10:30:05"},
    {"qv_convert('2024-12-20', 23, 30)", "2024-12-20"},
    {"qv_convert('2024-12-20', 120, 30)", "2024-12-20 00:00:00"},
    {"qv_convert('2024-12-20 10:30:05', 20, 0)", ""},
    {"qv_convert('2024-02-29 23:59:59', 23, 7)", "2024-02"},
    {"qv_convert(' 2024-12-20', 23, 30)", "2024-12-20"},
    {"qv_convert('2023-02-29', 23, 30)", "2023-02-29"},
    {"qv_convert('2024-13-01', 120, 7)", "2024-13"},
    {"qv_convert('2024-12-20 24:00:00', 23, 30)", "2024-12-20 24:00:00"},
    {"qv_convert('2024/12/20', 23, 30)", "2024-12-20"},
    {"qv_convert('abc', 23, 30)", "abc"},
    {"qv_convert('张三丰', 23, 2)", "张三"},
    {"qv_convert(NULL, 23, 30)", "NULL"},
    {"qv_getdate()", "2024-12-20 10:30:00"},
};

// GoogleTest numbers these cases by their position in the table, so inserting one in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Edges, DateFunctionTest, ::testing::ValuesIn(kCases));

// The translated forms call the same functions.
TEST(TranslatedDateTest, DialectFormsReachTheFunctions) {
    SqlTestDb db;
    // The leap day case nests both functions: 2025 - 1988 = 37 years, and 1988-02-29 plus 37 years
    // clamps to 2025-02-28. The week case goes from a Saturday to the fixed Friday and crosses the
    // Sunday between them, giving 1.
    struct Case {
        const char* condition;
        bool holds;
    } cases[] = {
        {"datediff(d,convert(nvarchar,getdate(),23),'2024-12-21')=1", true},
        {"datediff(dd,getdate(),'2024-12-20 00:00:01')=0", true},
        {"datediff(wk,'2024-12-14',getdate())=1", true},
        {"datediff(mm,'2024-11-30',getdate())=1 and datediff(yy,'2023-12-31',getdate())=1", true},
        {"dateadd(year,datediff(year,'1988-02-29','2025-01-19'),'1988-02-29') = '2025-02-28'", true},
        {"convert(nvarchar(7),'2024-12-20',120)='2024-12' and convert(varchar(20),getdate(),23)='2024-12-20'", true},
        {"isnull(null,'x')='x' and len('ab  ')=2 and upper('a')='A'", true},
        {"datediff(week,getdate(),getdate())<>0", false},
    };
    for (const Case& c : cases) {
        Condition cond;
        ASSERT_TRUE(TranslateCondition(c.condition, {}, &cond).ok()) << c.condition;
        // The test on chargetypeid leaves a single row to count, so "1" or "0" reads directly as
        // true or false. The conditions combine with AND alone, so the appended AND cannot regroup
        // them.
        EXPECT_EQ(db.Query("SELECT count(*) FROM aa_chargetype WHERE " + cond.sql + " AND chargetypeid = 1",
                           SqlTestDb::ReadConfig()),
                  c.holds ? "1" : "0")
            << c.condition;
    }
}

TEST(GetDateTest, ServerClockWithoutFixedTime) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Registration has to precede the prepare below, because SQLite resolves function names while
    // preparing.
    ASSERT_TRUE(RegisterSqlFunctions(db).ok());
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT qv_getdate()", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied here.
    const std::string now = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // regex_match must cover the whole string, so fractions of a second or a zone suffix would
    // fail too.
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << now;
    // Finalized before closing, since sqlite3_close refuses a connection that still has
    // statements.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

}  // namespace
}  // namespace qv::sql::test
