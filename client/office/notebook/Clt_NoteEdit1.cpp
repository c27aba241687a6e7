/*
 * Adds a private check box to the shared title and content editor, lays out the window and
 * supplies what the base needs to load, check and save a note. The loaded row in FDM_Edit1 serves
 * twice: it fills the widgets and is later compared with them, so that an update carries the
 * differences. It must therefore still hold the stored note when the save request is built.
 */
#include "client/office/notebook/Clt_NoteEdit1.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "client/core/session/Globals.h"
#include "client/office/notebook/NoteSave.h"
#include "client/office/records/AuthoredRecords.h"
#include "client/office/records/ContentEdit.h"

namespace qv {

TFrm_Clt_NoteEdit1::TFrm_Clt_NoteEdit1(QWidget* owner) : AuthoredEditor(owner) {
    setObjectName(QStringLiteral("Frm_Clt_NoteEdit1"));
    setWindowTitle(QStringLiteral("记事本资料"));
    CheckBox1 = new QCheckBox(QStringLiteral("私有"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    grid->addWidget(Label1, 0, 0, Qt::AlignRight);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(CheckBox1, 0, 2, Qt::AlignRight);
    auto* contentHead = new QHBoxLayout;
    contentHead->addWidget(Label3);
    contentHead->addStretch(1);
    contentHead->addWidget(LB_CharCnt);
    grid->addLayout(contentHead, 1, 0, 1, 3);
    grid->addWidget(Memo1, 2, 0, 1, 3);
    grid->addWidget(LB_UpdateLog, 3, 0, 1, 3);
    // Row 2 holds the content box, so it takes the spare height, and the title's column takes the
    // spare width.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);

    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(14, 14, 14, 12);
    lay->setSpacing(16);
    lay->addLayout(grid, 1);
    lay->addLayout(ButtonColumn());
    setFixedSize(640, 420);

    // Qt's default tab order follows construction, and the base creates Edit1 and Memo1 before the
    // check box; without these calls Tab would go from the title straight to the content.
    setTabOrder(Edit1, CheckBox1);
    setTabOrder(CheckBox1, Memo1);
    SetEnterChain({Edit1, Memo1}, true);
}

RecordEditor::Record TFrm_Clt_NoteEdit1::RecordInfo() const {
    return {QStringLiteral("0102203"), QStringLiteral("0102204"), QStringLiteral("v_oa_note"), QStringLiteral("noteid"),
            {}};
}

// A flag other than 1 counts as a new note. The tick is then set outright, because LoadedNote on
// an empty table reports a shared note.
void TFrm_Clt_NoteEdit1::FillNoteEditor(int flag) {
    ShowTitleAndContent(flag == 1);
    CheckBox1->setChecked(flag == 1 ? LoadedNote(FDM_Edit1).isPrivate : true);
}

// The content is not checked once the title fails, so the user gets one hint and the focus stays
// on the first empty field.
bool TFrm_Clt_NoteEdit1::CheckRecord() { return CheckTitle() && CheckContent(); }

SaveRequest TFrm_Clt_NoteEdit1::BuildSaveRequest() {
    const NoteForm typed{Edit1->text(), Memo1->content(), CheckBox1->isChecked()};
    const NoteSaveContext c{SaveAction, EditId, gOperatorId, ClientNowText()};
    return BuildNoteSave(c, typed, LoadedNote(FDM_Edit1));
}

}  // namespace qv
