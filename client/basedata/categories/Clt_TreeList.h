#pragma once
// The category tree window (收费分类, 业主分类): the tree of one tree table,
// with nodes added beside or below the selected one, changed, deleted one by
// one and all at once; in pick mode it chooses one category for a caller.
//
// The caller sets TableName, KeyField, PickMode and the caption, runs exec()
// and destroys the window. In pick mode the tree starts with the root "全部",
// the change commands are hidden and "开始更新" is shown; after exec() Picked
// says whether a node was chosen (the selected node of TreeView1).
#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QToolButton>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/JobDialog.h"
#include "client/core/jobs/WaitSteps.h"
#include "common/MemTable.h"

class QTreeWidgetItem;

namespace qv {

class TreeView;

class TFrm_Clt_TreeList : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_TreeList(QWidget* owner = nullptr);
    ~TFrm_Clt_TreeList() override;

    QString TableName;      // "aa_housetype" or "aa_chargeitemtype"
    QString KeyField;       // "housetypeid" or "chargeitemtypeid"
    bool PickMode = false;  // choose a category instead of changing the tree
    bool Picked = false;    // pick mode: a node was chosen

    TreeView* TreeView1 = nullptr;
    QFrame* Panel1 = nullptr;
    QToolButton* SpBtAdd1 = nullptr;      // "新增同级"
    QToolButton* SpBtAdd2 = nullptr;      // "新增下级"
    QToolButton* SpBtEdit = nullptr;      // "修改"
    QToolButton* SpBtDelete = nullptr;    // "删除"
    QToolButton* SpBtClose = nullptr;     // "退出"
    QToolButton* SpeedButton1 = nullptr;  // "开始更新", pick mode only
    QMenu* AutoResfreshPop1 = nullptr;
    QAction* N6 = nullptr;  // "刷新" F5
    QAction* N4 = nullptr;  // "全部删除"
    QAction* N8 = nullptr;  // "展开全部"
    QAction* N9 = nullptr;  // "只显示第一级"
    MemTable FDM_Master1;
    HttpClient NHP_Master1{30000, 5000};
    TWaitSteps steps;

    // The load job: the whole table in code order, then the tree (with the root in pick mode).
    void TreeLoadThread();

    void SpBtAdd1Click();
    void SpBtAdd2Click();
    void SpBtEditClick();
    void SpBtDeleteClick();
    void N4Click();
    void N8Click();
    void N9Click();
    void TreeView1DblClick();
    void SpeedButton1Click();

protected:
    void FirstShow() override;
    void done(int r) override;

private:
    // The right of one change, with its refusal shown when it is missing.
    bool Allowed(const QString& rightCode) const;
    // Opens the node editor; the tree is read again when it saved.
    void OpenEditor(int openMode, int parentId, QTreeWidgetItem* node);
    void PickSelected();
};

}  // namespace qv
