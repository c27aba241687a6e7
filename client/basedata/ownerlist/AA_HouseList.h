#pragma once
// 业主目录: the owners, filtered by category, residential area and status,
// queried, paged, with the focused owner's fixed charge items below; owners
// are added and changed in the owner editor (registered through
// OwnerEditorHook.h), deleted, exported and batch-updated here. A window of
// the main window's child area.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>
#include <atomic>

#include "client/basedata/batchupdate/ListBatch.h"
#include "client/basedata/patterns/RecordList.h"
#include "client/core/layouts/GridColumnBuilder.h"

class QMenu;
class QSplitter;

namespace qv {

class ActivityIndicator;
class DataGrid;
class MemTableModel;
class TreeView;

class TFrm_AA_HouseList : public QWidget, public ListBatch {
    Q_OBJECT
public:
    explicit TFrm_AA_HouseList(QWidget* owner = nullptr);
    ~TFrm_AA_HouseList() override;

    RecordList* List = nullptr;  // owners: paging members, QueryCondition, FullCondition, FDM_Master1

    int ColCfgMode = 0;  // 0 both grids' columns, 1 the owners' grid only
    int CurHouseId = 0;  // the owner whose fixed charge items the detail shows
    QString MasterFields, DetailFields;
    std::atomic<bool> DetailEnabled{false};

    // Left.
    QTabWidget* PageControl1 = nullptr;
    TreeView* TreeView1 = nullptr;  // categories
    TreeView* TreeView2 = nullptr;  // residential areas
    ActivityIndicator* AID_Tree1 = nullptr;
    ActivityIndicator* AID_Tree2 = nullptr;
    QMenu* TreePop1 = nullptr;
    QMenu* TreePop2 = nullptr;
    // Query bar.
    QLabel* Label6 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    // Detail.
    QTabWidget* PageControl2 = nullptr;
    DataGrid* cxGrid2 = nullptr;
    ActivityIndicator* AID_Detail1 = nullptr;
    MemTable FDM_Detail1;
    // Popup entries beyond the list's 刷新 and 导出数据.
    QAction* N9 = nullptr;   // 图文管理
    QMenu* N2 = nullptr;     // 批量更新
    QAction* N20 = nullptr;  // 更新业主类别
    QAction* N3 = nullptr;   // 更新物业状态
    QAction* N12 = nullptr;  // 更新所属小区
    QAction* N21 = nullptr;  // 更新业主标志
    QAction* N11 = nullptr;  // 操作日志
    QAction* N1 = nullptr;   // 表格列配置

    // Commands.
    void SpeedButton3Click();
    void ComboBox1Change();
    void LoadCategoryTree();
    void LoadAreaTree();
    void StartColumnJob();
    void StartDetailRead(bool force);
    void BatchByDialog(int mode, const QString& field);  // N3, N12, N21
    void BatchCategory();                                 // N20

    // The focused owner's houseid, 0 when none.
    int FocusedHouseId() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildLayout();
    void BuildMenus();
    void ApplyLayout(const GridLayout& master, const GridLayout* detail);
    void OpenEditor(int openMode);
    BatchUpdate BatchTarget();
    QString TreeClause() const;
    int AreaId() const;
    void DetailReads(bool on);

    MemTableModel* detailModel_ = nullptr;
    bool shown_ = false;
    int detailTicket_ = 0;
    int detailBusy_ = 0;
};

// The ribbon's 业主目录: a new window for the main window's child area.
QWidget* CreateHouseListWindow(QWidget* mainWindow);

}  // namespace qv
