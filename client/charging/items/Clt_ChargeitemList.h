#pragma once
// 收费项目: the charge items, filtered by category and status, queried,
// paged, with the operator's own columns; items are added and changed in the
// charge item editor, deleted, exported and updated in batches (category,
// cycle, formula, tier scheme, use flag) here. A window of the main window's
// child area.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include "client/basedata/batchupdate/ListBatch.h"
#include "client/basedata/patterns/RecordList.h"
#include "client/core/layouts/GridColumnBuilder.h"

class QMenu;

namespace qv {

class ActivityIndicator;
class TreeView;

class TFrm_Clt_ChargeitemList : public QWidget, public ListBatch {
    Q_OBJECT
public:
    explicit TFrm_Clt_ChargeitemList(QWidget* owner = nullptr);
    ~TFrm_Clt_ChargeitemList() override;

    RecordList* List = nullptr;  // paging members, QueryCondition, FullCondition, FDM_Master1

    QString MasterFields;

    // Left.
    QTabWidget* PageControl1 = nullptr;
    TreeView* TreeView1 = nullptr;  // charge categories
    ActivityIndicator* AID_Tree = nullptr;
    QMenu* TreePop1 = nullptr;
    // Query bar.
    QLabel* Label6 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    // Grid menu entries beyond the list's 刷新 and 导出数据.
    QMenu* N2 = nullptr;     // 批量更新
    QAction* N20 = nullptr;  // 更新收费类别
    QAction* N9 = nullptr;   // 更新收费周期
    QAction* N4 = nullptr;   // 更新收费公式
    QAction* N3 = nullptr;   // 更新阶梯方案
    QAction* N21 = nullptr;  // 更新收费标志
    QAction* N1 = nullptr;   // 表格列配置

    // Commands.
    void SpeedButton3Click();
    void ComboBox1Change();
    void LoadCategoryTree();
    void StartColumnJob();
    void BatchByDialog(int mode, const QString& field);  // N9, N4, N3, N21
    void BatchCategory();                                 // N20

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildLayout();
    void BuildMenus();
    void ApplyLayout(const GridLayout& layout);
    void OpenEditor(int openMode);
    BatchUpdate BatchTarget() const;
    QString TreeClause() const;

    bool shown_ = false;
};

// The ribbon's 收费项目: a new window for the main window's child area.
QWidget* CreateChargeItemListWindow(QWidget* mainWindow);

}  // namespace qv
