// The lists' date conditions written as ranges of their column select exactly the rows the
// function form selects, on every side of every boundary of each unit: days, Sunday weeks,
// months, years, the turn of a year, 29 February and the first and last dates there are; and
// the column's index answers the range.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/TextForms.h"
#include "server/sql/FragmentTranslator.h"
#include "server/sql/SqlFunctions.h"

namespace qv::sql::test {
namespace {

std::string gNow;  // what qv_getdate() answers
std::string Now() { return gNow; }

class DateRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        ASSERT_TRUE(RegisterSqlFunctions(db_, &Now).ok());
        exec("CREATE TABLE t(id INTEGER PRIMARY KEY, d TEXT, note TEXT)");
        exec("CREATE INDEX ix_t_d ON t(d)");
        // Every day of 2023 to 2025 as a date and at its last second, every third at midnight too.
        const DateTime first = DateTime::fromParts(2023, 1, 1);
        for (int i = 0; i < 1096; ++i) {
            const std::string day = FormatDate(first.addDays(i));
            add(day);
            add(day + " 23:59:59");
            if (i % 3 == 0) add(day + " 00:00:00");
        }
        for (const char* text : {"0001-01-01", "0001-01-01 00:00:00", "0001-01-06", "0001-01-07", "0001-02-01",
                                 "0002-01-01", "9999-12-25", "9999-12-26", "9999-12-01", "9999-12-31",
                                 "9999-12-31 23:59:59"})
            add(text);
        exec("INSERT INTO t(d) VALUES(NULL), ('')");
    }
    void TearDown() override { sqlite3_close(db_); }

    void exec(const std::string& sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
    }
    void add(const std::string& text) { exec("INSERT INTO t(d) VALUES('" + text + "')"); }

    // The ids a statement selects (first column), in order; {-1} when it fails.
    std::vector<int64_t> ids(const std::string& sql) {
        std::vector<int64_t> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return {-1};
        while (sqlite3_step(s) == SQLITE_ROW) out.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        std::sort(out.begin(), out.end());
        return out;
    }
    // (id, qv_datediff(unit, d, now)) of every row the function form counts (not NULL), by id.
    std::vector<std::pair<int64_t, int64_t>> counts(const std::string& unit) {
        std::vector<std::pair<int64_t, int64_t>> out;
        sqlite3_stmt* s = nullptr;
        const std::string sql = "SELECT id, qv_datediff('" + unit + "', d, qv_getdate()) FROM t ORDER BY id";
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
        while (sqlite3_step(s) == SQLITE_ROW)
            if (sqlite3_column_type(s, 1) != SQLITE_NULL) out.emplace_back(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1));
        sqlite3_finalize(s);
        return out;
    }
    std::string plan(const std::string& where) {
        std::string out;
        sqlite3_stmt* s = nullptr;
        const std::string sql = "EXPLAIN QUERY PLAN SELECT id FROM t WHERE " + where;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
        while (sqlite3_step(s) == SQLITE_ROW) out += reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
        sqlite3_finalize(s);
        return out;
    }

    sqlite3* db_ = nullptr;
};

// The translated condition with the date column known, or without (the function form).
std::string Translate(const std::string& text, bool knowDates) {
    ConditionOptions options;
    if (knowDates) options.isDate = [](const ColumnRef& c) { return c.name == "d"; };
    Condition cond;
    const Status s = TranslateCondition(text, options, &cond);
    EXPECT_TRUE(s.ok()) << text << ": " << s.message();
    return cond.sql;
}

bool Holds(int64_t v, const std::string& op, int64_t n) {
    if (op == "=") return v == n;
    if (op == "<>") return v != n;
    if (op == "<") return v < n;
    if (op == "<=") return v <= n;
    if (op == ">") return v > n;
    return v >= n;
}

std::string Mirror(const std::string& op) {
    if (op == "<") return ">";
    if (op == ">") return "<";
    if (op == "<=") return ">=";
    if (op == ">=") return "<=";
    return op;
}

TEST_F(DateRangeTest, TheRangeSelectsWhatTheFunctionSelectsAroundEveryBoundary) {
    // Sunday and Saturday around a week's turn, the turns of months and years (the last second
    // of one and the first of the next), 29 February and the day after.
    const char* nows[] = {"2024-12-14 12:00:00", "2024-12-15 00:00:00", "2024-12-21 23:59:59", "2023-12-31 00:00:00",
                          "2024-01-01 00:00:00", "2024-12-31 23:59:59", "2025-01-01 00:00:00", "2024-02-29 10:00:00",
                          "2024-03-01 00:00:01", "2024-06-30 23:59:59", "2024-09-01 08:00:00"};
    const std::string ops[] = {"=", "<>", "<", "<=", ">", ">="};
    const std::vector<int64_t> extremes = ids("SELECT id FROM t WHERE (d >= '0001' AND d < '2000') OR d > '3000'");
    ASSERT_EQ(extremes.size(), 11u);
    int compared = 0;
    for (const char* now : nows) {
        gNow = now;
        for (const char* unit : {"day", "week", "month", "year"}) {
            const auto count = counts(unit);
            auto check = [&](const std::string& text, bool reversed, const std::string& op, int64_t n) {
                SCOPED_TRACE(std::string(now) + "  " + text);
                const std::string range = Translate(text, true);
                ASSERT_NE(range.find("qv_datebound"), std::string::npos) << range;
                ASSERT_EQ(range.find("qv_datediff"), std::string::npos) << range;
                std::vector<int64_t> expected;
                for (const auto& [id, v] : count)
                    if (Holds(reversed ? -v : v, op, n)) expected.push_back(id);
                EXPECT_EQ(ids("SELECT id FROM t WHERE " + range), expected) << range;
                ++compared;
            };
            const std::string call = std::string("datediff(") + unit + ",d,getdate())";
            // Near counts, those of the first and last dates there are and beyond them.
            std::set<int64_t> ns = {-3, -2, -1, 0, 1, 2, 3, 12, 53, 366, -9999999, 9999999};
            for (const auto& [id, v] : count)
                if (std::binary_search(extremes.begin(), extremes.end(), id))
                    for (int64_t k : {-1, 0, 1}) ns.insert(v + k);
            for (int64_t n : ns)
                for (const std::string& op : ops) check(call + op + std::to_string(n), false, op, n);
            // The number first, and getdate() first.
            for (int64_t n : {-2, -1, 0, 1, 2}) {
                for (const std::string& op : ops) {
                    check(std::to_string(n) + " " + op + " " + call, false, Mirror(op), n);
                    check(std::string("datediff(") + unit + ",getdate(),t.d)" + op + std::to_string(n), true, op, n);
                }
            }
        }
    }
    // The function form itself, run as SQL: the same rows, in every spelling of the units.
    gNow = "2024-12-15 00:00:00";
    for (const char* unit : {"day", "dd", "d", "week", "wk", "ww", "month", "mm", "m", "year", "yy", "yyyy"}) {
        for (const char* tail : {"=0", "=1", "<>1", ">=2", "<1"}) {
            const std::string text = std::string("datediff(") + unit + ",d,getdate())" + tail;
            SCOPED_TRACE(text);
            const std::string function = Translate(text, false);
            ASSERT_NE(function.find("qv_datediff"), std::string::npos);
            EXPECT_EQ(ids("SELECT id FROM t WHERE " + Translate(text, true)), ids("SELECT id FROM t WHERE " + function));
        }
    }
    EXPECT_GT(compared, 5000);
}

// What the lists send is answered by the index, alone or beside other terms.
TEST_F(DateRangeTest, TheColumnsIndexAnswersTheRange) {
    gNow = "2024-12-20 10:30:00";
    for (const char* text : {"datediff(day,d,getdate())=0", "datediff(week,d,getdate())=1", "datediff(month,d,getdate())<=1",
                             "datediff(year,d,getdate())>0", "note like '%x%' and datediff(year,d,getdate())=1"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(plan(Translate(text, true)).find("INDEX ix_t_d (d>? AND d<?)"), std::string::npos) << plan(Translate(text, true));
    }
    EXPECT_EQ(plan(Translate("datediff(day,d,getdate())=0", false)).find("USING INDEX"), std::string::npos);
}

// Only the column form compared with a whole number becomes a range; anything else keeps the
// function, and a column the caller does not take for a date too.
TEST(DateRangeForms, OtherFormsKeepTheFunction) {
    for (const char* text : {"datediff(day,d,getdate())=1+1", "datediff(day,d,getdate())+1=1", "datediff(day,d,getdate())=1.5",
                             "datediff(day,d,getdate())=note", "datediff(day,d,'2024-12-20')=0",
                             "datediff(day,note,getdate())=0", "datediff(day,d,d)=0", "1+datediff(day,d,getdate())=0",
                             "datediff(day,convert(nvarchar,getdate(),23),d)=0", "datediff(day,d,getdate()) between 0 and 1",
                             "exists (select 1 from t x where datediff(day,x.d,getdate())=0)", "2*1=datediff(day,d,getdate())",
                             "not datediff(day,d,getdate())=0", "not (note='' or datediff(day,d,getdate())=0)"}) {
        SCOPED_TRACE(text);
        ConditionOptions options;
        options.subqueryTables = {"t"};
        options.isDate = [](const ColumnRef& c) { return c.name == "d"; };
        Condition cond;
        ASSERT_TRUE(TranslateCondition(text, options, &cond).ok());
        EXPECT_EQ(cond.sql.find("qv_datebound"), std::string::npos) << cond.sql;
        EXPECT_NE(cond.sql.find("qv_datediff"), std::string::npos) << cond.sql;
    }
    // The column stays one the condition names (its rights are checked), qualified as written.
    ConditionOptions options;
    options.isDate = [](const ColumnRef& c) { return c.name == "billdate"; };
    options.defaultQualifier = "b";
    Condition cond;
    ASSERT_TRUE(TranslateCondition("a=1 and datediff(dd,billdate,getdate())=0", options, &cond).ok());
    EXPECT_EQ(cond.columns, (std::vector<ColumnRef>{{"b", "a"}, {"b", "billdate"}}));
    EXPECT_NE(cond.sql.find("b.billdate >= qv_datebound('day', 0) AND b.billdate < qv_datebound('day', 1)"), std::string::npos) << cond.sql;
}

}  // namespace
}  // namespace qv::sql::test
