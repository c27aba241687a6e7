#pragma once
// The part both receipt lists are made of (收据查询 and an owner's 历史收据):
// the paged list of "v_ss_sale a" newest first with the per-operator columns
// of "收据查询主项", the lines of the selected receipt ("收据查询明细1") on
// the page 收据明细 below it, the pager with its status bar, the list's 刷新,
// 修改单据, 操作日志 and 表格列配置 commands and the lines' 表格列配置, the
// jobs that read them and the re-read of one row. The window owns one,
// places its parts and says how its condition is built.
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/WaitSteps.h"
#include "client/core/layouts/GridColumnBuilder.h"
#include "client/core/paging/Pager.h"
#include "client/core/paging/PagerBar.h"
#include "common/MemTable.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QWidget;

namespace qv {

class ActivityIndicator;
class DataGrid;
class MemTableModel;

class ReceiptList : public QObject, public PagerWidgets {
    Q_OBJECT
public:
    explicit ReceiptList(QWidget* window);
    ~ReceiptList() override;

    QWidget* window() const { return window_; }

    // ---- parts, placed by the window ----
    DataGrid* cxGrid1 = nullptr;       // the receipts (cxGDBTV_M), key saleid
    QTabWidget* PageControl2 = nullptr;  // TabSheet2 "收据明细"
    DataGrid* cxGrid2 = nullptr;       // the lines (cxGDBTV_D1)
    ActivityIndicator* AID_Detail1 = nullptr;
    QMenu* AutoResfreshPop1 = nullptr;  // filled by the window from the actions below
    QAction* Refresh1 = nullptr;  // "刷新" F5
    QAction* N8 = nullptr;        // "修改单据"
    QAction* N9 = nullptr;        // "操作日志"
    QAction* N5 = nullptr;        // "表格列配置" of the list
    QMenu* DetailPop1 = nullptr;
    QAction* MenuItem1 = nullptr;  // "表格列配置" of the lines
    // The PagerWidgets: PagerPanel with StatusBar1 and the five pager buttons.

    // ---- rows and clients ----
    MemTable FDM_Master1;  // one page of receipts
    MemTable FDM_Detail1;  // the lines of DetailSaleId
    MemTable FDM_Edit1;    // the re-read of one receipt
    HttpClient NHP_Master1{30000, 5000};
    HttpClient NHP_Edit1{30000, 5000};
    TWaitSteps steps;

    // ---- state ----
    PagerState Pager;  // PagedRead, CurPage, PageCmd, PageCount
    int ColumnMode = 0;    // 0 both grids, 1 the list, 2 the lines
    std::atomic<int> DetailSaleId{0};
    QString MasterFields = QStringLiteral("saleid,billtype");
    QString DetailFields = QStringLiteral("saleid,saledetailid");
    QString QueryCondition;
    // A change of the selected receipt reads its lines only while true.
    std::atomic<bool> SelectionLoads{true};

    // Main thread, inside the list job: the whole condition of the list read.
    std::function<QString()> buildQueryCondition;

    // ---- jobs ----
    void StartColumnsThread(int columnMode);
    void StartLoadReceiptsThread();
    void StartReceiptLinesThread();
    // The list read of a pager button (or 刷新, which changes nothing first).
    void PageClick(PageAction action);
    // After each list read: the buttons, the page put back in bounds, the status texts.
    void UpdatePager(int rowCount, int pageCount);
    // After rows left the list (a delete): the count and pages they leave.
    void ShowRowCountChange();
    // Job thread: the receipt re-read from the server into FDM_Edit1 and its
    // row of FDM_Master1 given the new values field by field (synchronised).
    void ReloadReceiptRow(int saleId);
    // The focused row's receipt re-read behind the wait window, then its lines.
    void StartReloadRowJob();

    // The focused receipt, 0 (and billtype -1) when there is none.
    int CurrentSaleId() const;
    int CurrentBillType() const;
    // The list's selection changed: the lines of the focused receipt.
    void SelectionChanged();
    // 操作日志 of the focused receipt.
    void N9Click();
    // FDM_Detail1 closed, no lines are shown.
    void ClearLines();

private:
    void BuildMenus();
    void BuildPager();
    void ApplyColumns(const GridLayout& layout, bool master);

    QPointer<QWidget> window_;
    MemTableModel* masterModel_ = nullptr;
    MemTableModel* detailModel_ = nullptr;
    int linesBusy_ = 0;  // lines reads running (main thread)
    PagerButtons buttons_;
    RowsSinceRead read_;  // the last read's count and the rows it put into FDM_Master1
};

}  // namespace qv
