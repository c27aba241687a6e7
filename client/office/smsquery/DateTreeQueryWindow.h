#pragma once
// The paged list window the message query and the system log are made of: on
// the left the tab "日期" with the date tree, above the grid the keyword edit
// with 查询, 删除 and 退出, the grid of the rows read a page at a time (newest
// first) with its popup (刷新 F5, 导出数据), and below it the status bar and
// the pager. Each load and each delete is one job; the window is disabled and
// the shared wait window shows while it runs. A child window of the main
// window with its tab: activation selects the tab, closing removes it, Esc closes.
//
// A window says what differs: how its condition is made from the tree and the
// keyword, and whether 删除 checks a right of its own.
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>
#include <vector>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/WaitSteps.h"
#include "client/core/paging/Pager.h"
#include "client/core/paging/PagerBar.h"
#include "client/platform/widgets/grid/GridColumnSpec.h"
#include "client/platform/widgets/grid/GridExport.h"
#include "common/MemTable.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidgetItem;

namespace qv {

class DataGrid;
class MemTableModel;
class TreeView;

struct QueryListSpec {
    QString caption;      // of the window and its tab
    QString table;        // the view read, with its alias: "v_oa_sms a"
    QString keyField;     // "smsid"
    QString sort;         // "smsid desc"
    QString deleteTable;  // "sm_sms"
    QString keywordHint;  // the edit's grey text
    QSize designSize;     // when the main window's client size is unknown
};

class DateTreeQueryWindow : public QWidget, public PagerWidgets {
    Q_OBJECT
public:
    ~DateTreeQueryWindow() override;

    const QueryListSpec& spec() const { return spec_; }

    QTabWidget* PageControl1 = nullptr;  // one tab "日期"
    TreeView* TreeView1 = nullptr;
    QLabel* Label1 = nullptr;             // "请输入查询关键词："
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton3 = nullptr;  // 查询
    QToolButton* SpBtDel = nullptr;       // 删除
    QToolButton* SpBtClose = nullptr;     // 退出
    DataGrid* cxGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N6 = nullptr;  // 刷新 (F5)
    QAction* N1 = nullptr;  // 导出数据
    // The PagerWidgets: PagerPanel with StatusBar1 and the five pager buttons.

    MemTable FDM_Master1;
    HttpClient NHP_Master1{30000, 5000};
    HttpClient NHP_Edit1{30000, 5000};

    // CurPage, PagedRead (PagedFlag), PageCmd (Action) and PageCount.
    PagerState Pager;
    // The condition of the last read.
    QString QueryCondition;
    ExportPrompts ExportDialogs = DefaultExportPrompts();
    // One row's delete: "" deleted, else the answer listed for the row; may
    // throw, which ends the run. Runs on the job thread; DeleteData through
    // NHP_Edit1 unless a test scripts it.
    std::function<QString(const QString& table, const QString& condition)> DeleteRequest;

    // The tree's node with this caption (nullptr when there is none).
    QTreeWidgetItem* NodeOf(const QString& caption) const;

    // ---- handlers ----
    void SpBtFirstClick();
    void SpBtPriorClick();
    void SpBtNextClick();
    void SpBtLastClick();
    void TreeView1Click();
    void SpeedButton3Click();  // also Enter in Edit1
    void SpBtDelClick();
    void SpBtCloseClick();
    void N6Click();  // 刷新: the same request again
    void N1Click();  // 导出数据

    // The load job: the condition, the page read, the pager.
    void StartLoadThread();
    // The delete job over the ticked rows, last first.
    void StartDeleteThread();

protected:
    DateTreeQueryWindow(QWidget* owner, QueryListSpec spec, std::vector<GridColumnSpec> columns);

    // Main thread, when the window is first shown, before the first load: the
    // state of the opening (the tree's "今日" is selected already).
    virtual void Opening() = 0;
    // Main thread: a click on a selected node, and 查询 with the edit's text.
    virtual void NodeClicked(QTreeWidgetItem* node, bool isRoot) = 0;
    virtual void KeywordQuery(const QString& typed) = 0;
    // Main thread, first step of every load: QueryCondition made from the state.
    virtual void BuildCondition() {}
    // The refusal 删除 shows before anything else ("" = allowed).
    virtual QString DeleteRefusal() const { return {}; }

    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

private:
    void BuildLayout();
    void BuildTree();
    void UpdatePager(int rowCount, int pageCount);
    void Page(PageAction action);
    void RetickAfterDelete();

    QueryListSpec spec_;
    TWaitSteps steps_;
    MemTableModel* model_ = nullptr;
    PagerButtons buttons_;
    std::vector<int64_t> retick_;  // keys ticked when a delete started
    bool shown_ = false;
};

}  // namespace qv
