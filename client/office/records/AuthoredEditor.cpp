/*
 * Builds the title, content, character count and update line that authored-record editors share,
 * fills them from the loaded row and checks them before a save. The widgets are created without a
 * layout, which a derived editor provides. After a save the list's row is refreshed from
 * FDM_Edit1, or the list is marked for reloading when no row was read back.
 */
#include "client/office/records/AuthoredEditor.h"

#include "client/basedata/patterns/RecordCopy.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/office/records/AuthoredRecords.h"
#include "client/office/records/ContentEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"

namespace qv {

AuthoredEditor::AuthoredEditor(QWidget* owner) : RecordEditor(owner) {
    Label1 = new QLabel(QStringLiteral("标题："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);
    Label1->setBuddy(Edit1);
    Label3 = new QLabel(QStringLiteral("内容："), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    LB_CharCnt = new QLabel(CharCountText(QString()), this);
    LB_CharCnt->setObjectName(QStringLiteral("LB_CharCnt"));
    LB_CharCnt->setStyleSheet(QStringLiteral("color: #808080;"));
    LB_CharCnt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for long texts: the label does not wait for a new layout to show its number.
    LB_CharCnt->setMinimumWidth(LB_CharCnt->fontMetrics().horizontalAdvance(QStringLiteral("字符数：9999999")));
    Memo1 = new ContentEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Label3->setBuddy(Memo1);
    LB_UpdateLog = new QLabel(this);
    LB_UpdateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
    LB_UpdateLog->setStyleSheet(QStringLiteral("color: #0000ff;"));
    LB_UpdateLog->setVisible(false);
    // The count is taken from content(), the same text that CheckContent tests, and is refreshed
    // on every change of the box.
    connect(Memo1, &QPlainTextEdit::textChanged, this,
            [this] { LB_CharCnt->setText(CharCountText(Memo1->content())); });
    SetNameEdit(Edit1);
}

// Without a loaded row both boxes are emptied, and the update line is hidden but keeps its old
// text, so its visibility has to be set on both paths.
void AuthoredEditor::ShowTitleAndContent(bool loaded) {
    Edit1->setText(loaded ? LoadedText(FDM_Edit1, "title") : QString());
    Memo1->setContent(loaded ? LoadedText(FDM_Edit1, "content") : QString());
    if (loaded)
        LB_UpdateLog->setText(UpdateLogText(LoadedText(FDM_Edit1, "by_updateop"), LoadedText(FDM_Edit1, "updatetime")));
    LB_UpdateLog->setVisible(loaded);
}

// Shows the reason and moves the focus itself; a caller needs to do no more than stop on false.
bool AuthoredEditor::CheckTitle() {
    // Not trimmed: a title of blanks goes to the server as typed.
    if (!Edit1->text().isEmpty()) return true;
    ShowHint(QStringLiteral("标题不能为空，请重新输入！"));
    FocusNameEdit();
    return false;
}

bool AuthoredEditor::CheckContent() {
    if (!Memo1->content().isEmpty()) return true;
    ShowHint(QStringLiteral("内容不能为空，请重新输入！"));
    FocusContent();
    return false;
}

void AuthoredEditor::FocusContent() { Memo1->setFocus(); }

void AuthoredEditor::CopyToTargetView() {
    // An open table can still have no current row, so both conditions are tested before the base
    // copies from it.
    if (!FDM_Edit1.isOpen() || FDM_Edit1.recNo() < 0) {
        // Saved, but not read back: a blank row would stand for it in the list.
        ListNeedsReload = true;
        return;
    }
    RecordEditor::CopyToTargetView();
}

}  // namespace qv
