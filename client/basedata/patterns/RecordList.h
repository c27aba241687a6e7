#pragma once
// The record list every base-data and charge-setup window is made of: a grid
// of rows read from the server into FDM_Master1, the buttons that open the
// record editor, delete the ticked rows and close, the grid's popup (刷新 F5,
// 导出数据, 表格列配置), and optionally the status radios and the pager with
// its status bar. The window owns one RecordList, lays its parts out with its
// own trees and panels, and tells it through the hooks what differs.
//
// Rights are tested when a command is clicked (the opener tested the module's
// browse right): "01" + module + 03 add, 04 edit, 05 delete, 10 export.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "client/basedata/patterns/ListCondition.h"
#include "client/core/http/HttpClient.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WaitSteps.h"
#include "client/core/paging/Pager.h"
#include "client/core/paging/PagerBar.h"
#include "common/MemTable.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QRadioButton;
class QStatusBar;
class QToolButton;
class QWidget;

namespace qv {

class DataGrid;
class MemTableModel;

struct ListSpec {
    QString table;            // table or view, with its alias where the conditions use one ("v_aa_houseList a")
    QString keyField;         // the rows' key ("departmentid")
    QString sort;             // "" for keyField + " asc"
    QString fields = QStringLiteral("*");
    int moduleRow = 0;        // of the rights matrix (3: 小区目录)
    QString deleteTable;      // the table deletes go to
    bool paged = false;       // pager and status bar
    bool statusRadios = false;
    bool ownAreaOnly = true;  // the operator's own-area restriction ends the condition
    bool childWindow = false; // a window of the main window's child area with its tab
};

class RecordList : public QObject, public PagerWidgets {
    Q_OBJECT
public:
    RecordList(QWidget* window, ListSpec spec);
    ~RecordList() override;

    const ListSpec& spec() const { return spec_; }
    // A window whose rows change their kind (the dictionaries) changes its table and key.
    void setSpec(ListSpec spec);
    QWidget* window() const { return window_; }

    // ---- parts, laid out by the window ----
    QFrame* Panel2 = nullptr;  // the button row: 新增 修改 删除 … 退出
    QToolButton* SpBtAdd = nullptr;
    QToolButton* SpBtEdit = nullptr;
    QToolButton* SpBtDelete = nullptr;
    QToolButton* SpBtClose = nullptr;
    DataGrid* cxGrid1 = nullptr;
    QMenu* AutoResfreshPop1 = nullptr;
    QAction* N6 = nullptr;  // "刷新" F5
    QAction* N8 = nullptr;  // "导出数据"
    // Status radios (statusRadios): 全部, 未停用 (checked), 已停用.
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    // Pager (paged): the PagerWidgets, PagerPanel with StatusBar1 and SpBtFirst … SpBtAll.

    MemTable FDM_Master1;
    HttpClient NHP_Master1{30000, 5000};
    HttpClient NHP_Edit1{30000, 5000};
    TWaitSteps steps;

    PagerState Pager;
    QString QueryCondition = QStringLiteral("1=1");
    QString FullCondition;

    // ---- hooks ----
    // Opens the record editor (mode 0 add, 1 edit on the focused row) after the
    // right was granted and, for an edit, the list is not empty.
    std::function<void(int openMode)> openEditor;
    // The condition of a window without the standard filters (a kind, or none).
    std::function<QString()> fixedCondition;
    // The standard filters' tree parts: a category clause and a residential area.
    std::function<QString()> treeClause;
    std::function<int()> areaId;
    // Job thread, master/detail lists: off when a read or the delete walk
    // starts, on again after the delete walk (a read's end is the window's).
    std::function<void(bool on)> detailReads;
    // Job thread, optional: after the read's rows arrived and before the pager
    // step, still behind the wait window (a picker fetches its pictures here).
    std::function<void()> afterFetch;
    // Main thread, after every read (the pager already applied).
    std::function<void()> afterRead;
    // Job thread, optional: the window's own refusal of a ticked row before its
    // delete is sent ("" = send it); the refusal is listed as the row's failure.
    std::function<QString(const SelectedRow&)> deletePrecheck;
    // With nothing ticked, 删除 takes the focused row (true) or deletes nothing (false).
    bool deleteFocusedWhenNoneTicked = true;
    // After a delete the ticked rows that are still there (refused ones) stay ticked;
    // off, the list's reload of the rows at the job's end clears every tick.
    bool keepRefusedTicked = false;

    // ---- commands ----
    void StartRead();          // the master read with the current filters, page and action
    void ReadFirstPage();      // a new filter: the query dropped, page 1 of the paged view
    void AddClick();
    void EditClick();
    void DeleteClick();
    void ExportClick();
    void PageClick(PageAction action);
    // The window is closing: the rows go (unless a job of the window still runs).
    void WindowClosed();
    // 退出 and Esc: the window (a child window with its frame) closes.
    void CloseWindow();

    // The rows a multi-row command walks: the ticked ones with their grid numbers
    // and keys, or the focused row when none is ticked (then ticked too).
    std::vector<SelectedRow> RowsToWalk();

    // The refusal of a right of this list's module ("" when granted).
    QString Refusal(int operationColumn) const;
    // The status the radios choose (statusRadios only).
    StatusFilter RadioStatus() const;
    // The condition the read sends (main thread).
    QString ComposeCondition() const;

protected:
    // Child windows: activation selects the window's tab, closing removes it
    // (and drops the rows), a resize keeps the minimum size, Esc closes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPager();
    void BuildRadios();
    void ApplyPager(int rowCount, int pageCount);
    // The status bar's counts after rows were added or removed here since the read.
    void ShowRowCountChange();
    void StartDeleteJob();

    void RetickAfterDelete();

    QPointer<QWidget> window_;
    ListSpec spec_;
    MemTableModel* model_ = nullptr;
    std::vector<int64_t> retick_;  // keys ticked when the delete started
    PagerButtons buttons_;         // of the last read
    RowsSinceRead read_;           // the last read's count and the rows it put into FDM_Master1
};

}  // namespace qv
