// 收据明细统计 against the real server: the opening query and 统计, every
// statistics type with its group and grand totals compared with the same SQL
// run directly, the layouts that decide grouping and labels, F5 after another
// type, the area restriction, a house number with a quote picked in its box,
// the export right, the keys and the pictures of the window.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>

#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/core/rights/Rights.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "client/receipts/stats/RE_SS_SaleDetail1.h"
#include "client/receipts/stats/StatsFilterPanel.h"
#include "client/receipts/stats/StatsGroupings.h"
#include "tests/e2e/client/receipts/stats/StatsE2eFixture.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"

using namespace qv;
using namespace qv::test;

namespace {

class DetailStatsE2E : public StatsE2e {
protected:
    TFrm_RE_SS_SaleDetail1* openDetail() { return open<TFrm_RE_SS_SaleDetail1>(); }
    static std::string Column(MemTable& t, const char* field) {
        std::string out;
        for (int r = 0; r < t.recordCount(); ++r) out += (r ? "," : "") + t.textAt(r, t.fieldIndex(field));
        return out;
    }
    // The operator's own layout of the detail grid: {field, footer sum, group sum} per column.
    void layout(std::initializer_list<std::tuple<const char*, bool, bool>> columns) {
        int no = 1;
        for (const auto& [field, footer, group] : columns) {
            const std::string f = field;
            ASSERT_EQ(server->exec("INSERT INTO aa_stafflvcfg(staffid, gridname, m_colno, m_showflag, m_colcaption, "
                                   "m_colwidth, d_colcaption, s_truecolname, s_bycolname, d_colproperties, d_readonly, "
                                   "d_decimalplaces, d_coldisplayformat, d_footer, d_totalfooterkind, d_groupfooter, "
                                   "d_groupfooterkind) VALUES(" + std::to_string(gOperatorId) + ", '收据统计明细', " +
                                   std::to_string(no++) + ", 1, '" + f + "', 90, '" + f + "', '" + f + "', '', " +
                                   (f == "amt" ? "4" : "0") + ", 1, 2, '0.00', " + (footer ? "1" : "0") + ", 5, " +
                                   (group ? "1" : "0") + ", 5)"),
                      "");
        }
    }
};

TEST_F(DetailStatsE2E, TheFirstQueryTakesAuditedReceiptsOfTheMonthAndStatsWithoutChangesTakesEveryState) {
    auto* w = openDetail();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("收据明细统计"));
    EXPECT_EQ(w->StatsCondition, QStringLiteral(" b.billdate>='%1' and b.billdate<='%2' and b.billstate=1")
                                     .arg(QString::fromStdString(Day(first)), QString::fromStdString(Day(today))));
    EXPECT_EQ(Column(w->FDM_Master1, "billcode"), "SK-T-0001,SK-T-0001,SK-T-0002,SK-T-0002,SK-T-0003")
        << "sorted by receipt number, then charge item code";
    EXPECT_EQ(w->LB_Msg->text(), QStringLiteral("收费编号统计"));
    EXPECT_EQ(w->cxGrid1->groupColumn(), w->cxGrid1->columnOfField(QStringLiteral("by_chargeitemno")));
    EXPECT_TRUE(w->Filter->CheckBox1->isChecked());
    EXPECT_FALSE(w->Filter->CheckBox7->isChecked());
    EXPECT_EQ(w->Filter->Box_BillState->currentText(), QStringLiteral("已审核"));

    click(w, w->Filter->SpeedButton3);
    EXPECT_EQ(w->StatsCondition, QStringLiteral("1=1 and convert(nvarchar,b.billdate,23)>='%1' and "
                                                "convert(nvarchar,b.billdate,23)<='%2'")
                                     .arg(QString::fromStdString(Day(first)), QString::fromStdString(Day(today))));
    EXPECT_EQ(w->FDM_Master1.recordCount(), 7) << "waiting and void receipts too, not the month before";
    EXPECT_EQ(Column(w->FDM_Master1, "saleid"), "1,1,2,2,3,4,5");
}

TEST_F(DetailStatsE2E, EachTypeGroupsByItsFieldWithGroupAndGrandTotalsOfTheDirectSql) {
    auto* w = openDetail();
    const int amt = w->cxGrid1->columnOfField(QStringLiteral("amt"));
    const int qty = w->cxGrid1->columnOfField(QStringLiteral("qty"));
    ASSERT_GE(amt, 0);
    for (int i = 0; i < static_cast<int>(DetailStatsTypes().size()); ++i) {
        const DetailStatsType& type = DetailStatsTypes()[static_cast<size_t>(i)];
        SCOPED_TRACE(type.caption.toStdString());
        choose(w, i);
        click(w, w->Filter->SpeedButton3);
        EXPECT_EQ(w->LB_Msg->text(), type.caption);
        DataGrid* g = w->cxGrid1;
        ASSERT_EQ(g->groupColumn(), g->columnOfField(type.field));
        const std::string f = type.field.toStdString();
        const auto expected = pairs("SELECT ifnull(" + f + ", '') || '=' || printf('%.2f', sum(a.amt)) || '/' || "
                                    "printf('%.3f', sum(a.qty)) || '/' || count(*) AS p FROM v_ss_saledetail a JOIN "
                                    "v_ss_sale b ON b.saleid = a.saleid WHERE " + monthWhere() + " GROUP BY " + f);
        std::map<std::string, std::string> shown;
        for (int k = 0; k < g->groupCount(); ++k) {
            EXPECT_TRUE(g->isGroupExpanded(k)) << "every group open after the query";
            EXPECT_EQ(g->groupSummaryText(k, 0, SummaryPosition::Footer), QStringLiteral("小计"));
            const double q = g->groupSummaryText(k, qty, SummaryPosition::Footer).toDouble();
            shown[GroupKey(g->groupText(k))] = g->groupSummaryText(k, amt, SummaryPosition::Footer).toStdString() + "/" +
                                               QString::number(q, 'f', 3).toStdString() + "/" +
                                               std::to_string(g->groupRowCount(k));
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(g->footerText(amt).toStdString(),
                  server->scalar("SELECT printf('%.2f', sum(a.amt)) FROM v_ss_saledetail a JOIN v_ss_sale b ON "
                                 "b.saleid = a.saleid WHERE " + monthWhere()));
        EXPECT_EQ(g->footerText(0), QStringLiteral("合计"));
    }
    EXPECT_EQ(w->cxGrid1->footerText(amt), QStringLiteral("268.97"));
}

TEST_F(DetailStatsE2E, TheLayoutDecidesTheGroupingAndWhichColumnLabelsTheTotals) {
    // Without a column for 收费编号 the list is not grouped; the first column has no summary: it labels them.
    layout({{"billcode", false, false}, {"by_chargeitemname", false, false}, {"amt", true, true}});
    auto* w = openDetail();
    EXPECT_EQ(w->cxGrid1->columnCount(), 3);
    EXPECT_EQ(w->cxGrid1->groupColumn(), -1);
    EXPECT_EQ(w->cxGrid1->rowCount(), 5);
    EXPECT_EQ(w->cxGrid1->footerText(0), QStringLiteral("合计"));
    EXPECT_EQ(w->cxGrid1->footerText(2), QStringLiteral("198.97"));
    choose(w, 1);  // 收费名称统计
    click(w, w->Filter->SpeedButton3);
    ASSERT_EQ(w->cxGrid1->groupColumn(), 1);
    ASSERT_EQ(w->cxGrid1->groupCount(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(w->cxGrid1->groupSummaryText(k, 0, SummaryPosition::Footer), QStringLiteral("小计"));

    // A first column with a summary of its own: no labels anywhere.
    window.reset();
    ASSERT_EQ(server->exec("DELETE FROM aa_stafflvcfg"), "");
    layout({{"amt", true, true}, {"billcode", false, false}, {"by_chargeitemno", false, false}});
    w = openDetail();
    ASSERT_EQ(w->cxGrid1->groupColumn(), 2);
    EXPECT_EQ(w->cxGrid1->footerText(1), QString());
    EXPECT_EQ(w->cxGrid1->footerText(0), QStringLiteral("198.97"));
    for (int k = 0; k < w->cxGrid1->groupCount(); ++k)
        EXPECT_EQ(w->cxGrid1->groupSummaryText(k, 1, SummaryPosition::Footer), QString());
}

TEST_F(DetailStatsE2E, F5AfterAnotherTypeChangesTheTextAndKeepsTheGroupingUntilStats) {
    auto* w = openDetail();
    const int item = w->cxGrid1->columnOfField(QStringLiteral("by_chargeitemno"));
    choose(w, 5);  // 收款人统计
    w->Filter->CheckBox1->setChecked(false);  // not used before 统计
    refresh(w);
    EXPECT_EQ(w->LB_Msg->text(), QStringLiteral("收款人统计"));
    EXPECT_EQ(w->cxGrid1->groupColumn(), item);
    EXPECT_EQ(w->FDM_Master1.recordCount(), 5) << "the same condition";
    click(w, w->Filter->SpeedButton3);
    EXPECT_EQ(w->cxGrid1->groupColumn(), w->cxGrid1->columnOfField(QStringLiteral("by_skr")));
    EXPECT_EQ(w->FDM_Master1.recordCount(), 8) << "no criterion: every receipt";
}

TEST_F(DetailStatsE2E, AnOperatorLimitedToHisAreaGetsOnlyThatAreasReceipts) {
    NewStaff s{"E61", "东区员", "", "Pw-61x", {"0101702", rights::kOwnAreaOnlyCode}, true, false, 61};
    ASSERT_GT(server->addStaff(s), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("E61"), QStringLiteral("Pw-61x")), QString());
    auto* w = openDetail();
    EXPECT_EQ(Column(w->FDM_Master1, "saleid"), "1,1,3");
    click(w, w->Filter->SpeedButton3);
    EXPECT_EQ(Column(w->FDM_Master1, "saleid"), "1,1,3,4");
    EXPECT_FALSE(w->StatsCondition.contains(QStringLiteral("departmentid"))) << "never stored";
}

TEST_F(DetailStatsE2E, AHouseNumberWithAQuotePickedInItsBoxFiltersItsReceipts) {
    auto* w = openDetail();
    StatsFilterPanel* p = w->Filter;
    p->Box_Company->setFocus();
    QTest::keyClick(p->Box_Company, Qt::Key_Down);
    ASSERT_TRUE(p->Box_Company->isPopupOpen());
    TFrm_AA_TwoQuery* f = p->Frm_AA_TwoQuery1;
    ASSERT_TRUE(WaitFor([&] { return !f->Reading() && RunningJobCount(f) == 0 && f->FDM_Pop.isOpen(); }));
    int row = -1;
    for (int r = 0; r < f->cxGrid1->rowCount(); ++r)
        for (int c = 0; c < f->cxGrid1->columnCount(); ++c)
            if (f->cxGrid1->cellText(r, c) == QStringLiteral("B'201")) row = r;
    ASSERT_GE(row, 0);
    const QRect cell = f->cxGrid1->view()->visualRect(f->cxGrid1->gridModel()->index(row, 1));
    DoubleClickAt(f->cxGrid1->view()->viewport(), cell.center());
    ASSERT_TRUE(WaitFor([&] { return !p->Box_Company->isPopupOpen(); }));
    EXPECT_EQ(p->Box_Company->text(), QStringLiteral("B'201"));
    EXPECT_EQ(p->Edit4->text(), QStringLiteral("李四"));
    EXPECT_EQ(p->Edit5->text(), QStringLiteral("李先生"));
    EXPECT_EQ(p->Edit3->text(), QStringLiteral("13900000002"));
    EXPECT_EQ(p->Box_Department->text(), QStringLiteral("西区"));
    EXPECT_FALSE(p->CheckBox6->isChecked() || p->CheckBox9->isChecked() || p->CheckBox12->isChecked())
        << "a pick ticks nothing";
    p->CheckBox6->setChecked(true);
    click(w, p->SpeedButton3);
    EXPECT_TRUE(w->StatsCondition.endsWith(QStringLiteral(" and b.by_houseno='B''201'")));
    EXPECT_EQ(Column(w->FDM_Master1, "saleid"), "2,2,5");
}

TEST_F(DetailStatsE2E, ExportNeedsItsRightAndWritesTheGrid) {
    NewStaff s{"E70", "统计员", "", "Pw-70x", {"0101702"}, true, false, 0};
    ASSERT_GT(server->addStaff(s), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("E70"), QStringLiteral("Pw-70x")), QString());
    EXPECT_EQ(exportRefusal(openDetail()),
              QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                             "收据明细统计中添加【导出】权限！"));

    window.reset();
    ASSERT_EQ(server->loginAdmin(), QString());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("明细.txt"));
    const auto [info, text] = exportAllRows(openDetail(), path);
    EXPECT_EQ(info, QStringLiteral("导出成功！已保存到本机电脑上：") + path);
    EXPECT_TRUE(text.contains(QStringLiteral("SK-T-0003")));
    EXPECT_TRUE(text.contains(QStringLiteral("物业费")));
}

TEST_F(DetailStatsE2E, DownOpensEachPickerBoxAndEscClosesTheWindow) {
    auto* w = openDetail();
    StatsFilterPanel* p = w->Filter;
    int page = 0;
    for (PopupEdit* box : {p->Box_KDR, p->Box_Company, p->Box_SKR, p->Box_Department, p->Box_SKFS}) {
        SCOPED_TRACE(box->objectName().toStdString());
        if (box == p->Box_SKR) page = 1;
        p->PageControl1->setCurrentIndex(page);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_TRUE(box->isPopupOpen());
        box->closePopup();
        ASSERT_TRUE(WaitFor([&] { return RunningJobCount(p->Frm_AA_TwoQuery1) == 0 && RunningJobCount(p->Frm_AA_OneQuery1) == 0; }));
    }
    p->Edit2->setFocus();
    QTest::keyClick(p->Edit2, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return !w->isVisible(); }));
}

TEST_F(DetailStatsE2E, AChangedColumnLayoutRebuildsAndQueriesAnUnchangedOneDoesNothing) {
    QStringList asked;
    int answer = 0;
    SetGridColCfgHook([&](const QString& grid) {
        asked << grid;
        return answer;
    });
    auto* w = openDetail();
    ASSERT_TRUE(w->N5->isEnabled());
    // A receipt saved meanwhile shows only with a new query.
    receipt(7, "SK-T-0007", today, 1, "NULL", "84", 61, "71", 1, {{1, 1, 1}});
    w->N5->trigger();
    EXPECT_EQ(RunningJobCount(w), 0) << "the editor closed without a change";
    EXPECT_EQ(w->FDM_Master1.recordCount(), 5);
    answer = 1;
    w->N5->trigger();
    EXPECT_TRUE(settle(w));
    EXPECT_EQ(w->FDM_Master1.recordCount(), 6);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("收据统计明细"), QStringLiteral("收据统计明细")}));
    SetGridColCfgHook(nullptr);
}

TEST_F(DetailStatsE2E, ARefusedReportShowsTheEmptyGridWithoutAMessage) {
    // Without the browse right the server refuses the report.
    NewStaff s{"E72", "无权员", "", "Pw-72x", {"0101802"}, true, false, 0};
    ASSERT_GT(server->addStaff(s), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("E72"), QStringLiteral("Pw-72x")), QString());
    auto* w = openDetail();
    // A message from the job would hold it in its step: the job ended, and nothing is open.
    EXPECT_TRUE(NoModal());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->FDM_Master1.isOpen());
    EXPECT_EQ(w->cxGrid1->rowCount(), 0);
    EXPECT_EQ(w->cxGrid1->noDataText(), GridNoDataText());
    EXPECT_EQ(w->LB_Msg->text(), QStringLiteral("收费编号统计"));
}

TEST_F(DetailStatsE2E, TheCriteriaCaptionsFollowTheOperatorsLabelLayout) {
    for (const char* row : {"('收款人', '收银员')", "('开单日期', '开票日期')"})
        ASSERT_EQ(server->exec(std::string("INSERT INTO aa_stafflvcfg(staffid, gridname, m_colno, m_showflag, d_colcaption, "
                                           "m_colcaption, s_truecolname) SELECT ") + std::to_string(gOperatorId) +
                               ", '收据统计明细', 1, 1, column1, column2, 'billcode' FROM (VALUES " + row + ")"),
                  "");
    auto* w = openDetail();
    auto captionOf = [](QWidget* panel, int row) {
        auto* grid = qobject_cast<QGridLayout*>(panel->layout());
        auto* label = grid ? qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget()) : nullptr;
        return label ? label->text() : QString();
    };
    ASSERT_TRUE(WaitFor([&] { return captionOf(w->Filter->GridPanel2, 3) == QStringLiteral("收银员："); }));
    EXPECT_EQ(captionOf(w->Filter->GridPanel1, 0), QStringLiteral("开票日期："));
    EXPECT_FALSE(w->Filter->AID_Label->isVisible());
}

TEST_F(DetailStatsE2E, PicturesOfTheThreeFilterPagesAndTheGridByChargeName) {
    auto* w = openDetail();
    w->resize(1200, 640);
    EXPECT_EQ(w->Filter->PageControl1->tabText(0), QStringLiteral("统计条件1"));
    EXPECT_EQ(w->Filter->PageControl1->tabText(1), QStringLiteral("统计条件2"));
    EXPECT_EQ(w->Filter->PageControl1->tabText(2), QStringLiteral("统计条件3"));
    QStringList menu;
    for (QAction* a : w->AutoResfreshPop1->actions())
        if (!a->isSeparator()) menu << a->text();
    EXPECT_EQ(menu, (QStringList{QStringLiteral("刷新"), QStringLiteral("收拢"), QStringLiteral("展开"),
                                 QStringLiteral("表格列配置")}));
    choose(w, 1);
    click(w, w->Filter->SpeedButton3);
    w->N2->trigger();
    EXPECT_FALSE(w->cxGrid1->isGroupExpanded(0));
    w->N3->trigger();
    EXPECT_TRUE(w->cxGrid1->isGroupExpanded(0));
    for (int i = 0; i < 3; ++i) {
        w->Filter->PageControl1->setCurrentIndex(i);
        QApplication::processEvents();
        SaveShot(w, QStringLiteral("TFrm_RE_SS_SaleDetail1_page%1").arg(i + 1));
    }
    // The amounts with their group and grand totals.
    w->cxGrid1->view()->horizontalScrollBar()->setValue(w->cxGrid1->view()->horizontalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    SaveShot(w, QStringLiteral("TFrm_RE_SS_SaleDetail1_totals"));
}

}  // namespace
