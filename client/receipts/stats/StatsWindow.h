#pragma once
// What the two receipt statistics windows share: the filter panel on the left,
// the statistics types below it, the text of the last queried type above the
// grid, the grid job (layout, rebuild, then the query) and the query job, the
// grid's popup, 导出 and 退出, and the child-window behaviour (its tab in the
// main window's page strip, Esc closes). Each window supplies its layout
// name, its column plan, its report request and its export right.
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/WaitSteps.h"
#include "client/platform/widgets/grid/GridExport.h"
#include "client/receipts/stats/StatsColumnPlan.h"
#include "client/receipts/stats/StatsCondition.h"
#include "common/MemTable.h"

class QAction;
class QVBoxLayout;

namespace qv {

class DataGrid;
class MemTableModel;
class StatsFilterPanel;

// The report request of one query, taken from the window on the main thread.
struct StatsReportRequest {
    QString condition1, condition2, condition3, sort;
    int reportflag = 0;
};

class StatsWindow : public QWidget {
    Q_OBJECT
public:
    ~StatsWindow() override;

    QString StatsCondition;
    MemTable FDM_Master1;
    HttpClient NHP_Master1{30000, 5000};
    StatsFilterPanel* Filter = nullptr;
    DataGrid* cxGrid1 = nullptr;
    QMenu* AutoResfreshPop1 = nullptr;
    QAction* Refresh1 = nullptr;  // 刷新 (F5)
    QAction* N5 = nullptr;        // 表格列配置
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioItems = nullptr;
    QLabel* LB_Msg = nullptr;
    QToolButton* SpeedButton2 = nullptr;  // 导出
    QToolButton* SpBtCloseBtn = nullptr;  // 退出
    ExportPrompts ExportDialogs = DefaultExportPrompts();  // the export's dialogs

    int RadioIndex() const;
    void SpeedButton3Click();   // 统计
    void Refresh1Click();       // 刷新
    void SpeedButton2Click();   // 导出
    void SpBtCloseClick();      // 退出
    void StartStatsGridThread();
    void StartStatsQueryThread();

protected:
    StatsWindow(QWidget* owner, const QString& caption, const QString& layoutName, StatsForm form,
                const QStringList& radioCaptions, const QString& exportRight);

    // Main thread: the plan of the grid for the layout rows.
    virtual std::vector<StatsColumnPlan> ColumnPlan(const MemTable& layoutRows) const = 0;
    // Main thread, second step of every query: the text above the grid and the request.
    virtual StatsReportRequest PrepareQuery() = 0;
    // Main thread, after the query has put every column unsorted: a window's own order of the groups.
    virtual void ArrangeRows() {}
    // The left column below the filter, where a window puts its own controls above the types.
    QVBoxLayout* SideLayout() const { return side_; }

    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

private:
    void BuildLayout(const QStringList& radioCaptions);
    void BuildStatsGrid(const MemTable& layoutRows);

    QString layoutName_;
    StatsForm form_;
    QString exportRight_;
    TWaitSteps steps_;
    MemTableModel* model_ = nullptr;
    QVBoxLayout* side_ = nullptr;
    bool shown_ = false;
};

}  // namespace qv
