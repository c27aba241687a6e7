#pragma once
// 收据明细统计: the receipt lines with their receipt's fields for the
// receipts the filter selects, grouped in the grid by the chosen statistics
// type with group and grand totals. A window of the main window's child area.
#include "client/receipts/stats/StatsWindow.h"

namespace qv {

class TFrm_RE_SS_SaleDetail1 : public StatsWindow {
    Q_OBJECT
public:
    explicit TFrm_RE_SS_SaleDetail1(QWidget* owner = nullptr);

    QAction* N2 = nullptr;  // 收拢
    QAction* N3 = nullptr;  // 展开

protected:
    std::vector<StatsColumnPlan> ColumnPlan(const MemTable& layoutRows) const override;
    StatsReportRequest PrepareQuery() override;
};

// The ribbon's 收据明细统计: a new window for the main window's child area.
QWidget* CreateSaleDetailStatsWindow(QWidget* mainWindow);

}  // namespace qv
