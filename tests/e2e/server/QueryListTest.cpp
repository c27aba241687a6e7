// What the message query and the system log read and delete: the date tree's
// conditions against the server's own clock (calendar weeks from Sunday,
// months and years), keywords on the stored time text, wildcards typed by the
// user, doubled quotes matching literally, and deletes only by administrators.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/MemTable.h"
#include "common/TextForms.h"
#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"

using namespace qv;
using namespace qv::test;

namespace {

// Days since 1970-01-01 of the Sunday that starts the date's week.
int64_t WeekStart(const DateTime& d) { return d.dayNumber() - d.dayOfWeek() % 7; }
int64_t MonthIndex(const DateTime& d) { return int64_t{d.year()} * 12 + d.month() - 1; }

struct Row {
    int64_t key;
    DateTime at;
    std::string code, text;
};

class QueryListTest : public FreshServerTest {
protected:
    void SetUp() override {
        FreshServerTest::SetUp();
        const DateTime today = DateTime::today();
        const DateTime sunday = today.addDays(-(today.dayOfWeek() % 7));
        const DateTime monthStart = today.addDays(1 - today.day());
        const DateTime yearStart = today.addDays(DaysFromCivil(today.year(), 1, 1) - today.dayNumber());
        auto at = [](const DateTime& day, int h, int m, int s) {
            return DateTime{day.msecs + ((h * 60 + m) * 60 + s) * 1000LL};
        };
        // Each boundary of the tree from both sides; only the first row is at 14:05.
        rows = {{1, at(today, 14, 5, 9), "SK-0001", "修改O'Neil的资料"},
                {2, at(today.addDays(-1), 23, 59, 59), "SKA0002", "删除收据"},
                {3, at(sunday, 0, 0, 0), "H-3", "新增业主"},
                {4, at(sunday.addDays(-1), 23, 59, 59), "H-4", "100%收清"},
                {5, at(sunday.addDays(-7), 0, 0, 0), "H-5", "审核"},
                {6, at(sunday.addDays(-8), 23, 59, 59), "H-6", "作废"},
                {7, at(monthStart, 0, 0, 0), "H-7", "反审核"},
                {8, at(monthStart.addDays(-1), 23, 59, 59), "H-8", "反作废"},
                {9, at(monthStart.addMonths(-1), 0, 0, 0), "H-9", "修改"},
                {10, at(monthStart.addMonths(-1).addDays(-1), 23, 59, 59), "H-10", "导入"},
                {11, at(yearStart, 0, 0, 0), "H-11", "登录"},
                {12, at(yearStart.addDays(-1), 23, 59, 59), "H-12", "退出"},
                {13, at(yearStart.addYears(-1), 0, 0, 0), "H-13", "登录"},
                {14, at(yearStart.addYears(-1).addDays(-1), 23, 59, 59), "H-14", "退出"}};
        operatorId = addOperator("CZY9", "pw-9", {"0102102", "0102105"});
        for (const Row& r : rows) {
            const std::string when = FormatDateTime(r.at);
            const std::string op = std::to_string(r.key == 5 ? operatorId : 1);
            exec("INSERT INTO xt_log(logid, billid, logflag, loginflag, opid, opdate, billcode, opcontent) VALUES(" +
                 std::to_string(r.key) + ", 1, 1, " + std::to_string(r.key % 2) + ", " + op + ", '" + when + "', '" +
                 Quoted(r.code) + "', '" + Quoted(r.text) + "')");
            exec("INSERT INTO sm_sms(smsid, billstate, opid, createdate, linkman, mobile, content, billcode) VALUES(" +
                 std::to_string(r.key) + ", 0, 1, '" + when + "', '联系人" + std::to_string(r.key) + "', '1380000" +
                 std::to_string(1000 + r.key) + "', '" + Quoted(r.text) + "', '" + Quoted(r.code) + "')");
        }
        this->today = today;
    }
    // The keys a read of the view selects, newest first, or "ERROR" when nothing came back.
    std::string keys(const std::string& view, const std::string& condition, const std::string& key) {
        MemTable t;
        if (!LoadDataset(admin->read(view + " a", "*", condition, key + " desc"), t)) return "ERROR";
        std::string out;
        const int col = t.fieldIndex(key);
        for (int i = 0; i < t.recordCount(); ++i) out += (out.empty() ? "" : ",") + t.textAt(i, col);
        return out;
    }
    std::string expected(const std::function<bool(const DateTime&)>& in) {
        std::string out;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            if (in(it->at)) out += (out.empty() ? "" : ",") + std::to_string(it->key);
        return out;
    }
    std::vector<Row> rows;
    DateTime today;
    int operatorId = 0;
};

}  // namespace

TEST_F(QueryListTest, EveryDateNodeSelectsItsCalendarPeriodByTheServersToday) {
    const DateTime t = today;
    struct Node {
        const char* unit;
        int n;
        std::function<bool(const DateTime&)> in;
    } nodes[] = {
        {"day", 0, [t](const DateTime& d) { return d.dayNumber() == t.dayNumber(); }},
        {"day", 1, [t](const DateTime& d) { return d.dayNumber() == t.dayNumber() - 1; }},
        {"week", 0, [t](const DateTime& d) { return WeekStart(d) == WeekStart(t); }},
        {"week", 1, [t](const DateTime& d) { return WeekStart(d) == WeekStart(t) - 7; }},
        {"month", 0, [t](const DateTime& d) { return MonthIndex(d) == MonthIndex(t); }},
        {"month", 1, [t](const DateTime& d) { return MonthIndex(d) == MonthIndex(t) - 1; }},
        {"year", 0, [t](const DateTime& d) { return d.year() == t.year(); }},
        {"year", 1, [t](const DateTime& d) { return d.year() == t.year() - 1; }},
    };
    for (const Node& n : nodes) {
        const std::string tail = ",getdate())=" + std::to_string(n.n);
        SCOPED_TRACE(std::string(n.unit) + tail);
        const std::string want = expected(n.in);
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(keys("v_xt_log", "datediff(" + std::string(n.unit) + ",opdate" + tail, "logid"), want);
        EXPECT_EQ(keys("v_oa_sms", "1=1 and datediff(" + std::string(n.unit) + ",createdate" + tail, "smsid"), want);
    }
}

TEST_F(QueryListTest, KeywordsMatchTheStoredTimeTextWildcardsAndQuotedQuotes) {
    auto logKeyword = [](const std::string& t) {
        return "(billcode like '%" + t + "%' or opdate like '%" + t + "%' or opcontent like '%" + t +
               "%' or by_op like '%" + t + "%' or by_opcode like '%" + t + "%')";
    };
    auto smsKeyword = [](const std::string& t) {
        return "(billcode like '%" + t + "%' or content like '%" + t + "%' or mobile like '%" + t +
               "%' or linkman like '%" + t + "%')";
    };
    const std::string month = FormatDate(today).substr(0, 7);  // "yyyy-mm"
    const std::string all = expected([](const DateTime&) { return true; });
    // Part of the time and of the date, as stored: "yyyy-mm-dd hh:mm:ss".
    EXPECT_EQ(keys("v_xt_log", logKeyword("14:05"), "logid"), "1");
    EXPECT_EQ(keys("v_xt_log", logKeyword(FormatDate(today) + " 14:05:0"), "logid"), "1");
    EXPECT_EQ(keys("v_xt_log", logKeyword(month), "logid"),
              expected([&](const DateTime& d) { return FormatDate(d).substr(0, 7) == month; }));
    // The operator's staff number.
    EXPECT_EQ(keys("v_xt_log", logKeyword("CZY9"), "logid"), "5");
    // "%" alone matches every row; "_" stands for one character.
    EXPECT_EQ(keys("v_xt_log", logKeyword("%"), "logid"), all);
    EXPECT_EQ(keys("v_oa_sms", smsKeyword("%"), "smsid"), all);
    EXPECT_EQ(keys("v_xt_log", logKeyword("SK_000"), "logid"), "2,1");
    EXPECT_EQ(keys("v_xt_log", logKeyword("SK-000"), "logid"), "1");
    EXPECT_EQ(keys("v_oa_sms", smsKeyword("SK_000"), "smsid"), "2,1");
    // A doubled quote matches the one quote; a "%" in the text is found by itself too.
    EXPECT_EQ(keys("v_xt_log", logKeyword(Quoted("O'Neil")), "logid"), "1");
    EXPECT_EQ(keys("v_oa_sms", smsKeyword(Quoted("'")), "smsid"), "1");
    EXPECT_EQ(keys("v_xt_log", logKeyword("100%"), "logid"), "4");
    // Numbers and recipients of the message query, with a date node.
    EXPECT_EQ(keys("v_oa_sms", smsKeyword("13800001003"), "smsid"), "3");
    EXPECT_EQ(keys("v_oa_sms", smsKeyword("联系人1") + " and datediff(day,createdate,getdate())=0", "smsid"), "1");
    // A quote that is not doubled is no condition: nothing is read.
    EXPECT_EQ(keys("v_xt_log", logKeyword("O'Neil"), "logid"), "ERROR");
}

TEST_F(QueryListTest, OnlyAdministratorsDeleteMessagesAndLogRows) {
    auto clerk = LoggedIn(server->baseUrl(), operatorId, "pw-9");
    ASSERT_NE(clerk, nullptr);
    for (const char* table : {"sm_sms", "xt_log"}) {
        SCOPED_TRACE(table);
        const std::string key = std::string(table) == "sm_sms" ? "smsid" : "logid";
        EXPECT_NE(clerk->remove(table, key + "=2").str("msg"), "");
        EXPECT_EQ(count(table, key + " = 2"), 1);
        EXPECT_EQ(admin->remove(table, key + "=2").str("msg"), "");
        EXPECT_EQ(count(table, key + " = 2"), 0);
        // A row already gone counts as deleted.
        EXPECT_EQ(admin->remove(table, key + "=2").str("msg"), "");
    }
}
