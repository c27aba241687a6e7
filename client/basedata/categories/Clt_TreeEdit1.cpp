/*
 * Edits the name and code of one category node and posts them as an insert or an update. FirstShow
 * takes the starting values, Form bundles them with the current text, and BuildTreeNodeSave
 * decides from that bundle what SaveTreeNode has to do. Each successful save renews SavedName and
 * SavedCode, which the check on closing compares against through the same bundle. Table, key, ids,
 * mode and the two texts must be in place before the window is shown.
 */
#include "client/basedata/categories/Clt_TreeEdit1.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QVBoxLayout>

#include "client/basedata/patterns/EditorButtons.h"
#include "client/basedata/patterns/EnterChain.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

namespace {

// Built anew at each call, so a check uses the rights held in the globals at that moment.
RightsSession Session() { return {gRoleName, gRightDetail, gDepartmentId}; }

// "询问" with 是, 否 and 取消; Esc and the close box answer 取消.
QMessageBox::StandardButton AskYesNoCancel(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setObjectName(QStringLiteral("ShowQuestionBox"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.standardButton(box.clickedButton());
}

}  // namespace

TFrm_Clt_TreeEdit1::TFrm_Clt_TreeEdit1(QWidget* owner)
    : JobDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    SetUpForm(this, QStringLiteral("Frm_Clt_TreeEdit1"), QStringLiteral("分类资料"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* fields = new QVBoxLayout(Panel1);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(3);
    Label4 = new QLabel(QStringLiteral("名称："), Panel1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);
    Label4->setBuddy(Edit1);
    Label1 = new QLabel(QStringLiteral("编号："), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("(新增时留空，系统自动编号)"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: #808080;"));
    Edit2 = new QLineEdit(Panel1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(50);
    Label1->setBuddy(Edit2);
    auto* codeCaption = new QHBoxLayout;
    codeCaption->setSpacing(4);
    codeCaption->addWidget(Label1);
    codeCaption->addWidget(Label2, 1);
    fields->addWidget(Label4);
    fields->addWidget(Edit1);
    fields->addSpacing(8);
    fields->addLayout(codeCaption);
    fields->addWidget(Edit2);
    fields->addStretch(1);

    const EditorButtons buttons = MakeEditorButtons(this);
    BitBtn1 = buttons.BitBtn1;
    BitBtn2 = buttons.BitBtn2;
    BitBtn3 = buttons.BitBtn3;

    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(14, 12, 14, 12);
    lay->setSpacing(16);
    lay->addWidget(Panel1, 1);
    lay->addLayout(buttons.column);
    setFixedSize(372, 160);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, BitBtn1);
    chain_ = new EnterChain(this, {Edit1, Edit2}, {BitBtn1, BitBtn2, BitBtn3});
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_TreeEdit1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_TreeEdit1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrm_Clt_TreeEdit1::BitBtn3Click);
}

void TFrm_Clt_TreeEdit1::FirstShow() {
    const TreeRights r = TreeRightsOf(TableName);
    // The add right governs BitBtn1 and the edit right BitBtn2, both looked up for this table;
    // CheckTreeEditClose later reads the enabled state set here.
    BitBtn1->setEnabled(HasRight(Session(), r.add));
    BitBtn2->setEnabled(HasRight(Session(), r.edit));
    // In mode 2 the texts already in the fields are the stored record and become the saved values.
    // In other modes nothing is stored yet, so the saved values start empty.
    if (OpenMode == 2) {
        SavedName = Edit1->text();
        SavedCode = Edit2->text();
    } else {
        SavedName.clear();
        SavedCode.clear();
    }
    Cancelled = false;
    CentreOnScreen();
    FocusName();
}

TreeNodeForm TFrm_Clt_TreeEdit1::Form() const {
    TreeNodeForm f;
    f.openMode = OpenMode;
    f.parentId = ParentId;
    f.nodeId = NodeId;
    f.table = TableName;
    f.keyField = KeyField;
    f.name = Edit1->text();
    f.code = Edit2->text();
    f.savedName = SavedName;
    f.savedCode = SavedCode;
    return f;
}

// Leaves the caret after the last character with nothing selected, so typing adds to the name
// instead of replacing it.
void TFrm_Clt_TreeEdit1::FocusName() {
    Edit1->setFocus();
    Edit1->deselect();
    Edit1->setCursorPosition(Edit1->text().size());
}

// Returns true when the caller may go on, which includes having nothing to save. The post calls
// return an empty message on success; otherwise the message is shown, and the fields and saved
// values stay as they were for another try.
bool TFrm_Clt_TreeEdit1::SaveTreeNode() {
    const TreeNodeSave s = BuildTreeNodeSave(Form());
    switch (s.kind) {
        case TreeNodeSave::Kind::MissingName:
            ShowHint(QStringLiteral("名称不能为空！"));
            FocusName();
            return false;
        // RowsChanged is left alone here, as nothing was posted.
        case TreeNodeSave::Kind::Nothing:
            return true;
        case TreeNodeSave::Kind::Insert: {
            const QString msg = PostTreeInsert(NHP_Master1, s.insert);
            if (!msg.isEmpty()) {
                ShowHint(msg);
                return false;
            }
            // Ready for the next node below the same parent: the code stays typed.
            Edit1->clear();
            SavedName.clear();
            // The kept code becomes the saved one and the name is empty on both sides, so the form
            // matches its saved values again after an insert.
            SavedCode = Edit2->text();
            FocusName();
            RowsChanged = true;
            return true;
        }
        case TreeNodeSave::Kind::Update: {
            const QString msg = PostTreeUpdate(NHP_Master1, s.update);
            if (!msg.isEmpty()) {
                ShowHint(msg);
                return false;
            }
            SavedName = Edit1->text();
            SavedCode = Edit2->text();
            RowsChanged = true;
            return true;
        }
    }
    return false;
}

// Returns whether the window may close. 是 closes it only if the save succeeds, so an empty name
// keeps it open; 否 closes without saving; 取消 stays.
bool TFrm_Clt_TreeEdit1::CheckTreeEditClose() {
    // Only one button counts for the question, depending on the open mode, and its enabled state
    // stands for the right to save.
    QPushButton* counting = TreeEditCountingButton(OpenMode) == 1 ? BitBtn1 : BitBtn2;
    if (!TreeEditAsksOnClose(Form(), Cancelled, counting->isEnabled())) return true;
    const auto answer = AskYesNoCancel(this, QStringLiteral("当前数据已更改，是否保存？"));
    if (answer == QMessageBox::Yes) return SaveTreeNode();
    return answer == QMessageBox::No;
}

// Every way of closing passes through here, and returning without calling the base leaves the
// dialog open with its contents.
void TFrm_Clt_TreeEdit1::done(int r) {
    if (!CheckTreeEditClose()) return;
    JobDialog::done(r);
}

// Saves and stays open; after an insert the form is ready for the next node.
void TFrm_Clt_TreeEdit1::BitBtn1Click() { SaveTreeNode(); }

void TFrm_Clt_TreeEdit1::BitBtn2Click() {
    // accept() still runs the check in done(), which by then sees the saved values renewed by
    // SaveTreeNode.
    if (SaveTreeNode()) accept();
}

void TFrm_Clt_TreeEdit1::BitBtn3Click() {
    // Must be set before reject(), because reject() reaches CheckTreeEditClose through done() and
    // the flag is passed on there.
    Cancelled = true;
    reject();
}

// With a button focused, Enter goes on to the base class. Elsewhere it stops here, since QDialog
// would otherwise click the default button.
void TFrm_Clt_TreeEdit1::keyPressEvent(QKeyEvent* e) {
    // Enter off the chain and off the buttons does nothing: it never saves by surprise.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        !qobject_cast<QAbstractButton*>(focusWidget())) {
        e->accept();
        return;
    }
    JobDialog::keyPressEvent(e);
}

}  // namespace qv
