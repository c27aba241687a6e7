// 收据汇总统计 against the real server: every grouping's totals compared with
// the same SQL run directly, the month split (at once on F5, shown and grouped
// only after 统计), the labels of both layouts, the line criteria as
// sub-queries, the export right and the pictures of the window.
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QMessageBox>

#include "client/receipts/stats/RE_SS_SaleTotal1.h"
#include "client/receipts/stats/StatsFilterPanel.h"
#include "client/receipts/stats/StatsGroupings.h"
#include "tests/e2e/client/receipts/stats/StatsE2eFixture.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"

using namespace qv;
using namespace qv::test;

namespace {

// Opens the totals window on the seeded receipts, drives its filter and grouping controls, and
// checks its reply table, labels and grid texts. Rows() turns the window's reply into a map and
// direct() builds the same map from SQL run on the server's own data, so a whole result is
// compared in one step, whatever the row order. Both must therefore produce identical keys and
// number formats. Filter and grouping changes take effect only through a query, so a test sets the
// controls first, then runs 统计 or F5 through helpers that wait until the jobs are done.
class TotalStatsE2E : public StatsE2e {
protected:
    // The fixture owns the returned window: opening another one or resetting the fixture's pointer
    // destroys it, and earlier pointers dangle.
    TFrm_RE_SS_SaleTotal1* openTotal() { return open<TFrm_RE_SS_SaleTotal1>(); }
    // The reply rows as "by_date|by_name=billcnt/ss_amt/xm_amt".
    static std::map<std::string, std::string> Rows(MemTable& t) {
        std::map<std::string, std::string> out;
        // Negative when the reply has no month column; the key is then the name alone, matching
        // direct() without byMonth.
        const int date = t.fieldIndex("by_date");
        for (int r = 0; r < t.recordCount(); ++r) {
            const std::string key = (date >= 0 ? t.textAt(r, date) + "|" : "") + t.textAt(r, t.fieldIndex("by_name"));
            // Amounts are parsed and printed again with two decimals, because direct() uses
            // printf('%.2f') and the maps compare as text. House A101 in the opening query becomes
            // "1/110.60/110.60".
            out[key] = t.textAt(r, t.fieldIndex("billcnt")) + "/" +
                       QString::number(QString::fromStdString(t.textAt(r, t.fieldIndex("ss_amt"))).toDouble(), 'f', 2)
                           .toStdString() +
                       "/" +
                       QString::number(QString::fromStdString(t.textAt(r, t.fieldIndex("xm_amt"))).toDouble(), 'f', 2)
                           .toStdString();
        }
        return out;
    }
    std::map<std::string, std::string> direct(const std::string& expr, bool byMonth, const std::string& where) {
        // A null group name must become empty text: null joined with || makes the whole pair null,
        // and group_concat would silently skip that group.
        const std::string key = byMonth ? "substr(b.billdate,1,7) || '|' || ifnull(" + expr + ", '')" : "ifnull(" + expr + ", '')";
        return pairs("SELECT " + key + " || '=' || count(*) || '/' || printf('%.2f', sum(b.ss_amt)) || '/' || "
                     "printf('%.2f', sum(b.xm_amt)) AS p FROM v_ss_sale b WHERE " + where + " GROUP BY " +
                     (byMonth ? "substr(b.billdate,1,7), " : "") + expr);
    }
};

// The groupings' expressions as SQLite reads them.
const char* const kSqlite[] = {"b.by_houseno", "b.by_zg", "b.by_kj", "b.by_skr", "b.by_ywy", "b.by_department",
                               "b.by_chargetype", "substr(b.billdate,1,7)"};

TEST_F(TotalStatsE2E, EachGroupingTotalsTheSelectedReceiptsAsTheDirectSql) {
    auto* w = openTotal();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("收据汇总统计"));
    EXPECT_EQ(w->LB_Msg->text(), QStringLiteral("门牌号统计"));
    // Receipts 1, 2 and 3 qualify; 4 is waiting, 5 is void and 6 belongs to the month before.
    EXPECT_EQ(Rows(w->FDM_Master1), direct("b.by_houseno", false, "b.billstate=1 and " + monthWhere()))
        << "the opening query: audited receipts of this month";
    // The month before too, every state.
    w->Filter->DateTimePicker1->setDate(first.addMonths(-1));
    // The index picks the radio button, the caption and the kSqlite expression alike, so the three
    // orders must agree, and a new grouping needs its expression at the same position in kSqlite.
    for (int i = 0; i < static_cast<int>(TotalGroupings().size()); ++i) {
        SCOPED_TRACE(TotalGroupings()[static_cast<size_t>(i)].caption.toStdString());
        choose(w, i);
        click(w, w->Filter->SpeedButton3);
        EXPECT_EQ(w->LB_Msg->text(), TotalGroupings()[static_cast<size_t>(i)].caption);
        const std::string where = "substr(b.billdate,1,10)>='" + Day(first.addMonths(-1)) +
                                  "' and substr(b.billdate,1,10)<='" + Day(today) + "'";
        EXPECT_EQ(Rows(w->FDM_Master1), direct(kSqlite[i], false, where));
        DataGrid* g = w->cxGrid1;
        EXPECT_EQ(g->groupColumn(), -1);
        EXPECT_EQ(g->columnOfField(QStringLiteral("by_date")), -1) << "hidden without the month split";
        EXPECT_EQ(g->footerText(g->columnOfField(QStringLiteral("by_name"))), QStringLiteral("合计"));
        // No date condition is needed here, since the chosen range covers all six seeded receipts:
        // 110.60 + 80.60 + 7.77 + 50 + 20 + 99 = 367.97 under any grouping.
        EXPECT_EQ(g->footerText(g->columnOfField(QStringLiteral("ss_amt"))).toStdString(),
                  server->scalar("SELECT printf('%.2f', sum(ss_amt)) FROM ss_sale"));
        EXPECT_EQ(g->footerText(g->columnOfField(QStringLiteral("billcnt"))), QStringLiteral("6"));
    }
}

TEST_F(TotalStatsE2E, TheMonthSplitQueriesAtOnceOnF5AndShowsAndGroupsTheMonthAfterStats) {
    auto* w = openTotal();
    w->Filter->DateTimePicker1->setDate(first.addMonths(-1));
    choose(w, 3);  // 收款人统计
    // Builds the grid without the month split first, so that the checks after F5 can show it was
    // left as it was.
    click(w, w->Filter->SpeedButton3);
    // A click on the box itself, where a user clicks.
    QTest::mouseClick(w->CheckBox23, Qt::LeftButton, {}, QPoint(8, w->CheckBox23->height() / 2));
    ASSERT_TRUE(w->CheckBox23->isChecked());
    refresh(w);
    EXPECT_EQ(w->LB_Msg->text(), QStringLiteral("收款人统计【按年月分组统计】"));
    EXPECT_EQ(w->GroupExpr, QStringLiteral("b.by_skr"));
    // The window sends SQL Server's form, whose style 120 cut to seven characters gives yyyy-MM;
    // direct() gets the same text with substr on the stored date.
    EXPECT_EQ(w->YearMonthSelectPrefix, QStringLiteral("convert(nvarchar(7),b.billdate,120) as by_date,"));
    EXPECT_EQ(w->YearMonthGroupPrefix, QStringLiteral("convert(nvarchar(7),b.billdate,120),"));
    const std::string where = "substr(b.billdate,1,10)>='" + Day(first.addMonths(-1)) + "'";
    EXPECT_EQ(Rows(w->FDM_Master1), direct("b.by_skr", true, where));
    EXPECT_EQ(w->FDM_Master1.textAt(0, w->FDM_Master1.fieldIndex("by_date")),
              first.toString(QStringLiteral("yyyy-MM")).toStdString()) << "newest month first";
    // The reply table already carries by_date at this point, while the grid still has the columns
    // of the earlier 统计.
    EXPECT_EQ(w->cxGrid1->columnOfField(QStringLiteral("by_date")), -1) << "the grid is rebuilt only by 统计";
    EXPECT_EQ(w->cxGrid1->groupColumn(), -1);

    click(w, w->Filter->SpeedButton3);
    DataGrid* g = w->cxGrid1;
    const int month = g->columnOfField(QStringLiteral("by_date"));
    // Must hold before going on: the subtotal and total labels below are looked up in column 0.
    ASSERT_EQ(month, 0);
    ASSERT_EQ(g->groupColumn(), month);
    ASSERT_EQ(g->groupCount(), 2);
    EXPECT_EQ(GroupKey(g->groupText(0)), first.toString(QStringLiteral("yyyy-MM")).toStdString());
    const int ss = g->columnOfField(QStringLiteral("ss_amt"));
    for (int k = 0; k < 2; ++k) {
        const std::string m = GroupKey(g->groupText(k));
        // The subtotals are checked against the receipts table itself: 268.97 for this month's
        // five receipts and 99.00 for the one of the month before.
        EXPECT_EQ(g->groupSummaryText(k, ss, SummaryPosition::Footer).toStdString(),
                  server->scalar("SELECT printf('%.2f', sum(ss_amt)) FROM ss_sale WHERE substr(billdate,1,7)='" + m + "'"));
        EXPECT_EQ(g->groupSummaryText(k, 0, SummaryPosition::Footer), QStringLiteral("小计"));
        // The subtotal row counts the month's receipts as the total row counts all.
        int64_t receipts = 0;
        // The reply has one row per month and cashier, so a month's receipt count is the sum of
        // its rows' billcnt, not the number of rows. This month that is 3 + 1 + 1 = 5, the last
        // being receipt 5, which has no cashier.
        const MemTable& t = w->FDM_Master1;
        for (int r = 0; r < t.recordCount(); ++r)
            if (t.textAt(r, t.fieldIndex("by_date")) == m) receipts += std::stoll(t.textAt(r, t.fieldIndex("billcnt")));
        // Zero would mean the group caption matched no by_date in the reply, leaving the
        // comparison below without a meaningful expected value.
        ASSERT_GT(receipts, 0);
        EXPECT_EQ(g->groupSummaryText(k, g->columnOfField(QStringLiteral("billcnt")), SummaryPosition::Footer),
                  QString::number(receipts))
            << m;
    }
    EXPECT_EQ(g->footerText(0), QStringLiteral("合计"));
    // With the split the total label moves to the month column, so the name column, which carries
    // it in the plain layout, has to be empty.
    EXPECT_EQ(g->footerText(g->columnOfField(QStringLiteral("by_name"))), QString());
    SaveShot(w, QStringLiteral("TFrm_RE_SS_SaleTotal1_skr_by_month"));
}

TEST_F(TotalStatsE2E, LineCriteriaSelectReceiptsWithAMatchingLine) {
    auto* w = openTotal();
    // With the date criterion off, the condition starts from the bare 1=1 and receipts of any
    // month can match.
    w->Filter->CheckBox1->setChecked(false);
    w->Filter->CheckBox25->setChecked(true);
    w->Filter->Edit8->setText(QStringLiteral("电"));
    click(w, w->Filter->SpeedButton3);
    EXPECT_EQ(w->StatsCondition,
              QStringLiteral("1=1 and exists (select 1 from v_ss_saledetail x where b.saleid=x.saleid and "
                             "x.by_chargeitemname like '%电%')"));
    // Item 3, 电费, is on receipt 2 (80.25 + 0.35) and on the void receipt 5 (20.00). Receipt 2 adds
    // its full 80.60, not just the matching 0.35, which gives 100.60.
    EXPECT_EQ(Rows(w->FDM_Master1), (std::map<std::string, std::string>{{"B'201", "2/100.60/100.60"}}))
        << "receipts 2 and 5, each counted once with its whole amount";
}

TEST_F(TotalStatsE2E, ExportNeedsItsOwnRightAndWritesTheTotals) {
    NewStaff s{"E71", "汇总员", "", "Pw-71x", {"0101802", "0101710"}, true, false, 0};
    ASSERT_GT(server->addStaff(s), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("E71"), QStringLiteral("Pw-71x")), QString());
    EXPECT_EQ(exportRefusal(openTotal()),
              QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                             "收据汇总统计中添加【导出】权限！"));

    // Closes the restricted operator's window before the login changes; openTotal() alone would
    // replace it only after the new window had been built.
    window.reset();
    ASSERT_EQ(server->loginAdmin(), QString());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("汇总.txt"));
    const auto [info, text] = exportAllRows(openTotal(), path);
    EXPECT_EQ(info, QStringLiteral("导出成功！已保存到本机电脑上：") + path);
    EXPECT_TRUE(text.contains(QStringLiteral("B'201")));
    // The opening query's total, 110.60 + 80.60 + 7.77; no single house row has this amount, so
    // finding it shows the footer was written too.
    EXPECT_TRUE(text.contains(QStringLiteral("198.97"))) << "the footer";
}

TEST_F(TotalStatsE2E, PictureOfTheHouseNumberTotalsAndThePopup) {
    auto* w = openTotal();
    w->resize(1200, 640);
    QStringList menu;
    for (QAction* a : w->AutoResfreshPop1->actions())
        if (!a->isSeparator()) menu << a->text();
    EXPECT_EQ(menu, (QStringList{QStringLiteral("刷新"), QStringLiteral("表格列配置")}));
    EXPECT_EQ(w->CheckBox23->text(), QStringLiteral("按年月分组统计"));
    EXPECT_FALSE(w->CheckBox23->isChecked());
    // Lets pending resize and paint events run before the picture is taken.
    QApplication::processEvents();
    SaveShot(w, QStringLiteral("TFrm_RE_SS_SaleTotal1_houseno"));
}

}  // namespace
