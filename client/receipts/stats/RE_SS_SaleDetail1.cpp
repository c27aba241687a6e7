/*
 * Sets up the detail statistics window and supplies its base class with the two things that depend
 * on the chosen type: the column plan and the request. Both look the type up in DetailStatsTypes
 * by the radio index, so the captions must keep that list's order. The type affects only the
 * grouping in the grid; the request is the same for each type.
 */
#include "client/receipts/stats/RE_SS_SaleDetail1.h"

#include <QAction>

#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/receipts/stats/StatsGroupings.h"

namespace qv {

namespace {

QStringList Captions() {
    QStringList out;
    for (const DetailStatsType& t : DetailStatsTypes()) out << t.caption;
    return out;
}

}  // namespace

TFrm_RE_SS_SaleDetail1::TFrm_RE_SS_SaleDetail1(QWidget* owner)
    : StatsWindow(owner, QStringLiteral("收据明细统计"), QStringLiteral("收据统计明细"), StatsForm::Detail, Captions(),
                  QStringLiteral("0101710")) {
    setObjectName(QStringLiteral("Frm_RE_SS_SaleDetail1"));
    // N5 must already be in the menu here: the two actions and then a separator are inserted
    // before it.
    N2 = new QAction(QStringLiteral("收拢"), this);
    N2->setObjectName(QStringLiteral("N2"));
    N3 = new QAction(QStringLiteral("展开"), this);
    N3->setObjectName(QStringLiteral("N3"));
    // 刷新, then 收拢 and 展开, then 表格列配置.
    AutoResfreshPop1->insertActions(N5, {N2, N3});
    AutoResfreshPop1->insertSeparator(N5);
    connect(N2, &QAction::triggered, cxGrid1, &DataGrid::collapseAll);
    connect(N3, &QAction::triggered, cxGrid1, &DataGrid::expandAll);
}

std::vector<StatsColumnPlan> TFrm_RE_SS_SaleDetail1::ColumnPlan(const MemTable& layoutRows) const {
    const int i = RadioIndex();
    const auto& types = DetailStatsTypes();
    // With no valid choice the field is empty, and DetailColumnPlan then groups by no column.
    const QString field = i >= 0 && i < static_cast<int>(types.size()) ? types[static_cast<size_t>(i)].field : QString();
    return DetailColumnPlan(layoutRows, field);
}

StatsReportRequest TFrm_RE_SS_SaleDetail1::PrepareQuery() {
    const int i = RadioIndex();
    const auto& types = DetailStatsTypes();
    if (i >= 0 && i < static_cast<int>(types.size())) LB_Msg->setText(types[static_cast<size_t>(i)].caption);
    StatsReportRequest r;
    r.reportflag = 0;
    // The restriction goes into the request only, so StatsCondition stays unrestricted and
    // repeated queries do not pile it up.
    r.condition1 = RestrictToArea(StatsCondition, DepartmentCondition({gRoleName, gRightDetail, gDepartmentId}));
    r.sort = DetailStatsSort();
    return r;
}

QWidget* CreateSaleDetailStatsWindow(QWidget* mainWindow) { return new TFrm_RE_SS_SaleDetail1(mainWindow); }

}  // namespace qv
