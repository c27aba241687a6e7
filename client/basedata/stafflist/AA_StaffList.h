#pragma once
// 员工目录: the staff, filtered by residential area and employment state,
// queried and paged; staff members are added and changed in the staff editor,
// deleted, exported, their pictures opened, and an administrator resets a
// member's login password. A window of the main window's child area. The area
// tree follows the operator's own-area restriction; the list does not (the
// root lists the staff of every area).
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include "client/basedata/patterns/RecordList.h"
#include "client/core/layouts/GridColumnBuilder.h"

class QMenu;

namespace qv {

class ActivityIndicator;
class TreeView;

class TFrm_AA_StaffList : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_AA_StaffList(QWidget* owner = nullptr);

    RecordList* List = nullptr;  // paging members, QueryCondition, FullCondition, FDM_Master1
    QString MasterFields;

    // Left.
    QTabWidget* PageControl1 = nullptr;
    TreeView* TreeView1 = nullptr;  // residential areas
    ActivityIndicator* AID_Tree = nullptr;
    QMenu* PopupMenu1 = nullptr;
    // Query bar.
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    // Popup entries beyond the list's 刷新 and 导出数据.
    QAction* N20 = nullptr;  // 图文管理
    QAction* N2 = nullptr;   // 重置密码
    QAction* N1 = nullptr;   // 表格列配置

    void SpeedButton3Click();
    void ComboBox1Change();
    void LoadAreaTree();
    void StartColumnJob();
    void N2Click();  // the password reset
    // The focused member's staffid, 0 when none.
    int FocusedStaffId() const;
    // The selected area node's id and name (0 and "" for none or the root).
    int AreaId() const;
    QString AreaName() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildLayout();
    void BuildMenus();
    void ApplyLayout(const GridLayout& master);

    bool shown_ = false;
};

// The ribbon's 员工目录: a new window for the main window's child area.
QWidget* CreateStaffListWindow(QWidget* mainWindow);

}  // namespace qv
