#pragma once
// The node editor of the category trees (分类资料): adds a node beside or
// below the selected one, or changes a node's name and code. It keeps the
// record editor's buttons and keys, but the caller hands it the node's values
// (no read), it saves on the main thread, copies nothing into a grid (the
// tree window reloads when RowsChanged is set) and asks before closing over
// unsaved changes.
//
// The caller sets OpenMode, ParentId, NodeId (edit), TableName, KeyField and,
// for an edit, the node's name into Edit1 and code into Edit2; runs exec();
// reads RowsChanged; destroys the editor.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "client/basedata/categories/TreeNodeRules.h"
#include "client/core/http/HttpClient.h"
#include "client/core/jobs/JobDialog.h"

class QFrame;

namespace qv {

class EnterChain;

class TFrm_Clt_TreeEdit1 : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_TreeEdit1(QWidget* owner = nullptr);

    int OpenMode = 0;   // 0 beside, 1 below the selected node, 2 edit it
    int ParentId = -1;  // parent of the new or edited node, -1 at the top
    int NodeId = 0;     // the edited node
    QString TableName, KeyField;
    QString SavedName, SavedCode;  // as shown at the start or as last saved
    bool RowsChanged = false;      // set by every successful save
    bool Cancelled = false;        // set by 取消退出(&C)

    QFrame* Panel1 = nullptr;
    QLabel* Label4 = nullptr;  // "名称："
    QLabel* Label1 = nullptr;  // "编号："
    QLabel* Label2 = nullptr;  // "(新增时留空，系统自动编号)"
    QLineEdit* Edit1 = nullptr;  // name
    QLineEdit* Edit2 = nullptr;  // code (tablecode)
    QPushButton* BitBtn1 = nullptr;  // "保存新增(&S)"
    QPushButton* BitBtn2 = nullptr;  // "保存退出(&A)"
    QPushButton* BitBtn3 = nullptr;  // "取消退出(&C)"
    HttpClient NHP_Master1{30000, 5000};

    // True when the node was saved or nothing needed saving; false after the
    // missing-name message or a refusal (both shown).
    bool SaveTreeNode();
    // Whether the dialog may close now (may ask, and save on Yes).
    bool CheckTreeEditClose();

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

    // Every close (buttons, Esc, the close box) passes CheckTreeEditClose.
    void done(int r) override;

protected:
    void FirstShow() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TreeNodeForm Form() const;
    void FocusName();

    EnterChain* chain_ = nullptr;
};

}  // namespace qv
