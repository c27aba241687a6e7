/*
 * Sets up the total statistics window, where the server does the grouping. PrepareQuery first
 * calls SetTotalGrouping, which turns the radio choice and the month box into the expression and
 * prefixes, and then joins these into the request. ColumnPlan reads the month box again for
 * itself, and ArrangeRows sorts the months once rows are in the grid.
 */
#include "client/receipts/stats/RE_SS_SaleTotal1.h"

#include <QVBoxLayout>

#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/receipts/stats/StatsGroupings.h"

namespace qv {

namespace {

// The radio index is used directly as an index into TotalGroupings, so the order must stay the
// same.
QStringList Captions() {
    QStringList out;
    for (const TotalGrouping& g : TotalGroupings()) out << g.caption;
    return out;
}

}  // namespace

TFrm_RE_SS_SaleTotal1::TFrm_RE_SS_SaleTotal1(QWidget* owner)
    : StatsWindow(owner, QStringLiteral("收据汇总统计"), QStringLiteral("收据统计汇总0"), StatsForm::Total, Captions(),
                  QStringLiteral("0101810")) {
    setObjectName(QStringLiteral("Frm_RE_SS_SaleTotal1"));
    CheckBox23 = new QCheckBox(QStringLiteral("按年月分组统计"), this);
    CheckBox23->setObjectName(QStringLiteral("CheckBox23"));
    SideLayout()->addWidget(CheckBox23);
}

void TFrm_RE_SS_SaleTotal1::SetTotalGrouping() {
    const int i = RadioIndex();
    const auto& groupings = TotalGroupings();
    const bool byMonth = CheckBox23->isChecked();
    QString caption;
    // An index out of range leaves GroupExpr at its previous value, while the caption passed on is
    // empty.
    if (i >= 0 && i < static_cast<int>(groupings.size())) {
        GroupExpr = groupings[static_cast<size_t>(i)].expr;
        caption = groupings[static_cast<size_t>(i)].caption;
    }
    // The members hide the free functions of the same names, hence the qv:: qualifier.
    YearMonthSelectPrefix = qv::YearMonthSelectPrefix(byMonth);
    YearMonthGroupPrefix = qv::YearMonthGroupPrefix(byMonth);
    LB_Msg->setText(TotalGroupingMessage(caption, byMonth));
}

std::vector<StatsColumnPlan> TFrm_RE_SS_SaleTotal1::ColumnPlan(const MemTable& layoutRows) const {
    return TotalColumnPlan(layoutRows, CheckBox23->isChecked());
}

StatsReportRequest TFrm_RE_SS_SaleTotal1::PrepareQuery() {
    SetTotalGrouping();
    const bool byMonth = CheckBox23->isChecked();
    const TotalRequestParts parts = TotalRequest(GroupExpr, byMonth);
    StatsReportRequest r;
    r.reportflag = 1;
    r.condition1 = RestrictToArea(StatsCondition, DepartmentCondition({gRoleName, gRightDetail, gDepartmentId}));
    // Nothing is put between prefix and expression, so a prefix must bring its own separator.
    r.condition2 = YearMonthSelectPrefix + GroupExpr;
    r.condition3 = YearMonthGroupPrefix + GroupExpr;
    r.sort = parts.sort;
    return r;
}

// The months follow the reply, newest first; within a month the rows keep the reply's order.
void TFrm_RE_SS_SaleTotal1::ArrangeRows() {
    const int month = cxGrid1->columnOfField(QStringLiteral("by_date"));
    if (month >= 0 && cxGrid1->groupColumn() == month) cxGrid1->sortByColumn(month, Qt::DescendingOrder);
}

QWidget* CreateSaleTotalStatsWindow(QWidget* mainWindow) { return new TFrm_RE_SS_SaleTotal1(mainWindow); }

}  // namespace qv
