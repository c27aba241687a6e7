// 系统日志 against the real application server, with log rows written into
// the account set: the opening on today's rows with both source pictures,
// every tree node, the keyword alone (part of a time, an operator's number),
// three pages, and deleting ticked rows.
#include <gtest/gtest.h>

#include <functional>

#include "client/office/syslog/Clt_SysLog.h"
#include "tests/e2e/client/office/smsquery/QueryE2e.h"

using namespace qv;
using namespace qv::test;

namespace {

// Weeks run from Sunday to Saturday: Qt's 7 for Sunday becomes 0, and a Saturday (6) goes back six
// days.
QDate WeekStart(const QDate& d) { return d.addDays(-(d.dayOfWeek() % 7)); }
// Numbers the months without a break at New Year, so last month is always this index minus 1.
int MonthIndex(const QDate& d) { return d.year() * 12 + d.month() - 1; }

// The key is chosen by the test, so expected lists can be written as plain numbers. A loginflag of
// 0 shows as 电脑端 and 1 as 手机端.
struct LogRow {
    int key;
    QDateTime at;
    int loginflag;
    const char* billcode;
    const char* content;
};

class SysLogE2e : public QueryE2e {
protected:
    // Rows go straight into the table, so they must be written before the window reads it. Texts
    // are pasted between quotes and must contain none. The first insert that fails ends the call.
    void write(const std::vector<LogRow>& rows, int opid = 1) {
        for (const LogRow& r : rows) {
            const std::string when = r.at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString();
            ASSERT_EQ(server->exec("INSERT INTO xt_log(logid, billid, logflag, loginflag, opid, opdate, billcode, "
                                   "opcontent) VALUES(" + std::to_string(r.key) + ", 1, 2, " +
                                   std::to_string(r.loginflag) + ", " + std::to_string(opid) + ", '" + when + "', '" +
                                   r.billcode + "', '" + r.content + "')"),
                      "");
        }
    }
};

}  // namespace

TEST_F(SysLogE2e, OpensOnTodaysRowsAndEveryNodeListsItsOwn) {
    const QDate today = QDate::currentDate();
    const QDate lastMonth = today.addDays(1 - today.day()).addMonths(-1);
    const QDate lastYear(today.year() - 1, 6, 1);
    // Keys rise while the dates from row 3 on go back in time, so an order by date would differ
    // from the expected order by key.
    const std::vector<LogRow> rows = {
        {1, QDateTime(today, QTime(8, 30, 0)), 0, "SK-0001", "新增收据"},
        {2, QDateTime(today, QTime(14, 5, 9)), 1, "SK-0002", "审核收据"},
        {3, QDateTime(today.addDays(-1), QTime(9, 0, 0)), 0, "H-3", "修改业主"},
        {4, QDateTime(lastMonth, QTime(10, 0, 0)), 1, "SK-0004", "作废收据"},
        {5, QDateTime(lastYear, QTime(11, 0, 0)), 0, "H-5", "删除业主"}};
    write(rows);
    auto expected = [&](const std::function<bool(const QDate&)>& in) {
        std::string out;
        // Walks the rows backwards to get falling keys, the order in which the window lists them.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            if (in(it->at.date())) out += (out.empty() ? "" : ",") + std::to_string(it->key);
        return out;
    };
    auto* w = open<TFrm_Clt_SysLog>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("系统日志"));
    EXPECT_EQ(w->TreeView1->selectedNode()->text(0), QStringLiteral("今日"));
    EXPECT_EQ(w->QueryCondition, QStringLiteral("datediff(day,opdate,getdate())=0"));
    EXPECT_EQ(keys(), "2,1");
    // Row 0 is key 2 with loginflag 1 and row 1 is key 1 with loginflag 0, so both sources are
    // covered.
    EXPECT_EQ(w->cxGrid1->cellText(0, 0), QStringLiteral("手机端"));
    EXPECT_EQ(w->cxGrid1->cellText(1, 0), QStringLiteral("电脑端"));
    EXPECT_EQ(w->cxGrid1->cellText(0, w->cxGrid1->columnOfField(QStringLiteral("opdate"))),
              QDateTime(today, QTime(14, 5, 9)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    EXPECT_EQ(panel(0), QStringLiteral("总记录：2"));
    SaveShot(w, QStringLiteral("sys_log_today"));

    // 今日 comes last so that it is the selected node when the keyword searches below begin.
    struct Node {
        const char* caption;
        std::function<bool(const QDate&)> in;
    } nodes[] = {
        {"全部", [](const QDate&) { return true; }},
        {"昨日", [&](const QDate& d) { return d == today.addDays(-1); }},
        {"本周", [&](const QDate& d) { return WeekStart(d) == WeekStart(today); }},
        {"上周", [&](const QDate& d) { return WeekStart(d) == WeekStart(today).addDays(-7); }},
        {"本月", [&](const QDate& d) { return MonthIndex(d) == MonthIndex(today); }},
        {"上月", [&](const QDate& d) { return MonthIndex(d) == MonthIndex(today) - 1; }},
        {"今年", [&](const QDate& d) { return d.year() == today.year(); }},
        {"去年", [&](const QDate& d) { return d.year() == today.year() - 1; }},
        {"今日", [&](const QDate& d) { return d == today; }},
    };
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.caption);
        clickNode(QString::fromUtf8(n.caption));
        EXPECT_EQ(keys(), expected(n.in));
    }

    // The keyword alone: the tree still shows 今日, rows of every date are found.
    search(QStringLiteral("14:05"));
    EXPECT_EQ(keys(), "2");
    // Normally this finds row 4 alone. On the first of a month, yesterday's row 3 falls in last
    // month too, so the expected keys are worked out from the dates.
    search(lastMonth.toString(QStringLiteral("yyyy-MM")));
    EXPECT_EQ(keys(), expected([&](const QDate& d) { return MonthIndex(d) == MonthIndex(lastMonth); }));
    search(QStringLiteral("收据"));
    EXPECT_EQ(keys(), "4,2,1");
    // The underscore stands for one character: SK-0001, SK-0002 and SK-0004 match, while H-3 and
    // H-5 do not.
    search(QStringLiteral("SK-000_"));
    EXPECT_EQ(keys(), "4,2,1");
    EXPECT_EQ(w->TreeView1->selectedNode()->text(0), QStringLiteral("今日"));
    clickNode(QStringLiteral("全部"));
    EXPECT_EQ(keys(), "5,4,3,2,1");
}

TEST_F(SysLogE2e, TheOperatorsNumberAndNameFindTheirRowsAndTickedRowsAreDeleted) {
    NewStaff clerk{"CZ07", "收款员七", "", "Log-pw-7", {"0101602"}, true, false, 0};
    const int clerkId = server->addStaff(clerk);
    ASSERT_GT(clerkId, 0);
    const QDateTime now = QDateTime::currentDateTime();
    // Two calls because the operator differs: rows 11 and 12 belong to the clerk, row 13 to the
    // default operator 1. No text in these rows holds the clerk's number or name, so a hit must
    // come through opid.
    write({{11, now.addSecs(-60), 0, "SK-11", "审核收据"}, {12, now.addSecs(-50), 0, "SK-12", "作废收据"}}, clerkId);
    write({{13, now.addSecs(-40), 1, "H-13", "修改业主"}});
    auto* w = open<TFrm_Clt_SysLog>();
    ASSERT_EQ(keys(), "13,12,11");
    search(QStringLiteral("CZ07"));
    EXPECT_EQ(keys(), "12,11");
    search(QStringLiteral("收款员"));
    EXPECT_EQ(keys(), "12,11");
    // An empty keyword also replaces the date condition: the result is 1=1, every row of any date,
    // and not the rows of 今日.
    search(QString());
    EXPECT_EQ(w->QueryCondition, QStringLiteral("1=1"));
    EXPECT_EQ(keys(), "13,12,11");

    w->cxGrid1->clearSelection();
    w->cxGrid1->selectRow(viewRowOfKey(13));
    // Ticking 13 and 11 leaves 12 between them untouched, so a delete that took the whole range
    // would show.
    w->cxGrid1->selectRow(viewRowOfKey(11));
    EXPECT_EQ(deleteTicked(), QString());
    EXPECT_EQ(keys(), "12");
    // The limit keeps the count to the rows this test wrote, 11 to 13.
    EXPECT_EQ(server->scalar("SELECT group_concat(logid) FROM xt_log WHERE logid > 10"), "12");
}

TEST_F(SysLogE2e, ThreePagesOfLogRows) {
    // One statement makes rows 1 to 230, row i being i seconds old. Row 230 is thus the oldest by
    // time but comes first in the list, which goes by key.
    ASSERT_EQ(server->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<230) "
                           "INSERT INTO xt_log(logid, billid, logflag, loginflag, opid, opdate, billcode, opcontent) "
                           "SELECT i, i, 2, i % 2, 1, datetime('now', 'localtime', '-' || i || ' seconds'), 'SK-' || i, "
                           "'第' || i || '条' FROM n"),
              "");
    auto* w = open<TFrm_Clt_SysLog>();
    // The rows reach back 230 seconds, so just after midnight some belong to yesterday. Today's
    // total is therefore counted in the table and not taken as 230.
    const std::string total = server->scalar(
        "SELECT count(*) FROM xt_log WHERE date(opdate) = date('now', 'localtime')");
    EXPECT_EQ(panel(0), QStringLiteral("总记录：") + QString::fromStdString(total));
    clickNode(QStringLiteral("全部"));
    EXPECT_EQ(panel(0), QStringLiteral("总记录：230"));
    EXPECT_EQ(panel(1), QStringLiteral("总页数：3"));
    // Page 1 holds keys 230 to 131, page 2 starts at 130, and page 3 holds the last 30. The comma
    // is compared too, so that a longer number cannot pass.
    EXPECT_EQ(keys().substr(0, 4), "230,");
    click(w->SpBtNext);
    EXPECT_EQ(keys().substr(0, 4), "130,");
    click(w->SpBtLast);
    EXPECT_EQ(w->FDM_Master1.recordCount(), 30);
    EXPECT_EQ(panel(2), QStringLiteral("当前页：3"));
    click(w->SpBtFirst);
    EXPECT_EQ(panel(2), QStringLiteral("当前页：1"));
    EXPECT_FALSE(w->SpBtFirst->isEnabled());
    click(w->SpBtAll);
    EXPECT_EQ(w->FDM_Master1.recordCount(), 230);
    for (QToolButton* b : {w->SpBtFirst, w->SpBtPrior, w->SpBtNext, w->SpBtLast, w->SpBtAll})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
}
