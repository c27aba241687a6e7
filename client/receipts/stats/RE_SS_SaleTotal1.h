#pragma once
// 收据汇总统计: receipt totals the server groups by one field, optionally by
// the year-month of the receipt date as well, for the receipts the filter
// selects. A window of the main window's child area.
#include <QCheckBox>

#include "client/receipts/stats/StatsWindow.h"

namespace qv {

class TFrm_RE_SS_SaleTotal1 : public StatsWindow {
    Q_OBJECT
public:
    explicit TFrm_RE_SS_SaleTotal1(QWidget* owner = nullptr);

    QCheckBox* CheckBox23 = nullptr;  // 按年月分组统计
    QString GroupExpr;
    QString YearMonthSelectPrefix;
    QString YearMonthGroupPrefix;

    // The grouping of the next request from the radio items and the month box, and the text above the grid.
    void SetTotalGrouping();

protected:
    std::vector<StatsColumnPlan> ColumnPlan(const MemTable& layoutRows) const override;
    StatsReportRequest PrepareQuery() override;
    void ArrangeRows() override;
};

QWidget* CreateSaleTotalStatsWindow(QWidget* mainWindow);

}  // namespace qv
