#pragma once
// 阶梯方案: the tier schemes in use as a tree on the left, the tiers of the
// selected scheme on the right, filtered by status; tiers are added, changed,
// deleted and exported here. A modal window of three quarters of the main
// window's client area.
#include <QAction>
#include <QMenu>
#include <QTabWidget>

#include "client/basedata/patterns/RecordList.h"
#include "client/core/jobs/JobDialog.h"
#include "client/core/trees/MyRec.h"

class QSplitter;

namespace qv {

class ActivityIndicator;
class TreeView;

class TFrm_Clt_StepItemList : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_StepItemList(QWidget* owner = nullptr);

    RecordList* List = nullptr;  // tiers: FDM_Master1, QueryCondition, FullCondition, the radios

    QTabWidget* PageControl1 = nullptr;  // the page "方案名称"
    TreeView* TreeView1 = nullptr;
    ActivityIndicator* AID_Tree = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MenuItem13 = nullptr;  // 刷新
    QAction* MenuItem16 = nullptr;  // 展开
    QAction* MenuItem17 = nullptr;  // 收拢
    QSplitter* Splitter1 = nullptr;

    MemTable FDM_Step;
    HttpClient NHP_Step{30000, 5000};

    // The scheme tree job: the schemes in use by name, then the tiers of the first.
    void LoadSteps();
    // The selected node's scheme; nothing without a selected node.
    std::optional<MyRec> SelectedStep() const;

    void SpBtAddClick();
    void SpBtEditClick();

protected:
    void FirstShow() override;
    void done(int r) override;

private:
    void BuildStepTree();
    void TreeView1Click();
    void OpenEditor(int openMode);
    // The two refusals of a command that needs a scheme ("" when one is selected).
    QString SchemeRefusal() const;
};

// The 阶梯方案 command: the window, modal, owned by the main window.
void OpenStepItemList(QWidget* mainWindow);

}  // namespace qv
