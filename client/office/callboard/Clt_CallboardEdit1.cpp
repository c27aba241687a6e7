/*
 * Builds the notice form and gives AuthoredEditor the steps that differ for notices: filling the
 * editors, checking them and composing the save. The title, content and button widgets come from
 * the base and are only placed here; the two date boxes are created here. FDM_Edit1 ties the steps
 * together: FillNoticeEditor shows its row and BuildSaveRequest later compares the typed values
 * with that same row, so it has to keep the row as loaded until the request is built.
 */
#include "client/office/callboard/Clt_CallboardEdit1.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/core/jobs/WindowHelpers.h"
#include "client/core/session/Globals.h"
#include "client/office/callboard/NoticeSave.h"
#include "client/office/records/AuthoredRecords.h"
#include "client/office/records/ContentEdit.h"

namespace qv {

TFrm_Clt_CallboardEdit1::TFrm_Clt_CallboardEdit1(QWidget* owner) : AuthoredEditor(owner) {
    setObjectName(QStringLiteral("Frm_Clt_CallboardEdit1"));
    setWindowTitle(QStringLiteral("公告资料"));
    Label2 = new QLabel(QStringLiteral("起始时间："), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label4 = new QLabel(QStringLiteral("截止时间："), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    StartOrder = new DateTimeBox(this);
    StartOrder->setObjectName(QStringLiteral("StartOrder"));
    EndOrder = new DateTimeBox(this);
    EndOrder->setObjectName(QStringLiteral("EndOrder"));
    Label2->setBuddy(StartOrder->edit());
    Label4->setBuddy(EndOrder->edit());

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    grid->addWidget(Label1, 0, 0, Qt::AlignRight);
    grid->addWidget(Edit1, 0, 1, 1, 3);
    grid->addWidget(Label2, 1, 0, Qt::AlignRight);
    grid->addWidget(StartOrder, 1, 1);
    grid->addWidget(Label4, 1, 2, Qt::AlignRight);
    grid->addWidget(EndOrder, 1, 3);
    auto* contentHead = new QHBoxLayout;
    contentHead->addWidget(Label3);
    contentHead->addStretch(1);
    contentHead->addWidget(LB_CharCnt);
    grid->addLayout(contentHead, 2, 0, 1, 4);
    grid->addWidget(Memo1, 3, 0, 1, 4);
    grid->addWidget(LB_UpdateLog, 4, 0, 1, 4);
    // The content row takes the spare height, and columns 1 and 3 share the spare width equally so
    // that the two date boxes stay alike.
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(14, 14, 14, 12);
    lay->setSpacing(16);
    lay->addLayout(grid, 1);
    lay->addLayout(ButtonColumn());
    setFixedSize(820, 440);

    // The base made its widgets first, and Qt's default tab order follows creation, so without
    // these calls the dates would come after the content.
    setTabOrder(Edit1, StartOrder->edit());
    setTabOrder(StartOrder->edit(), EndOrder->edit());
    setTabOrder(EndOrder->edit(), Memo1);
    SetEnterChain({Edit1, StartOrder->edit(), EndOrder->edit(), Memo1}, true);
}

// BuildNoticeSave names the same view and key in its table description; a change to either belongs
// in both places.
RecordEditor::Record TFrm_Clt_CallboardEdit1::RecordInfo() const {
    return {QStringLiteral("0102303"), QStringLiteral("0102304"), QStringLiteral("v_oa_callboard"),
            QStringLiteral("callboardid"), {}};
}

void TFrm_Clt_CallboardEdit1::FillNoticeEditor(int flag) {
    ShowTitleAndContent(flag == 1);
    if (flag != 1) return;
    // A period the notice has not got leaves the editors as they are.
    const QString start = LoadedText(FDM_Edit1, "startdate");
    const QString end = LoadedText(FDM_Edit1, "enddate");
    if (!start.isEmpty()) StartOrder->setText(start);
    if (!end.isEmpty()) EndOrder->setText(end);
}

// Checks run in form order and stop at the first failure, so the user gets one hint with the focus
// in the box it speaks of.
bool TFrm_Clt_CallboardEdit1::CheckRecord() {
    if (!CheckTitle()) return false;
    if (StartOrder->text().isEmpty()) {
        ShowHint(QStringLiteral("起始时间不能为空，请重新输入！"));
        StartOrder->edit()->setFocus();
        return false;
    }
    if (EndOrder->text().isEmpty()) {
        ShowHint(QStringLiteral("截止时间不能为空，请重新输入！"));
        EndOrder->edit()->setFocus();
        return false;
    }
    return CheckContent();
}

SaveRequest TFrm_Clt_CallboardEdit1::BuildSaveRequest() {
    // The dates go in as the boxes show them, and LoadedNotice brings the stored ones to editor
    // form too, so an untouched date is not taken for a change.
    const NoticeForm typed{Edit1->text(), StartOrder->text(), EndOrder->text(), Memo1->content()};
    const NoticeSaveContext c{SaveAction, EditId, gOperatorId, ClientNowText()};
    return BuildNoticeSave(c, typed, LoadedNotice(FDM_Edit1));
}

}  // namespace qv
