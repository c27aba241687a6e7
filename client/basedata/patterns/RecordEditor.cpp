/*
 * Takes a record through a modal dialog: FirstShow sets the buttons and the key, a load job reads
 * the row into FDM_Edit1, and ShowRecord then works on the main thread. A save click sets
 * SaveAction, runs the checks and builds the save routine from the controls before the save job
 * starts. The steps handed to that job copy the saved row into the opener's grid and either close
 * the dialog or ready it for a new record. SaveAction must be set before the request is built,
 * since it tells insert from update.
 */
#include "client/basedata/patterns/RecordEditor.h"

#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "client/basedata/patterns/EditorButtons.h"
#include "client/basedata/patterns/EnterChain.h"
#include "client/basedata/patterns/RecordCopy.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/grid/DataGrid.h"

namespace qv {

namespace {

RightsSession Session() { return {gRoleName, gRightDetail, gDepartmentId}; }

}  // namespace

RecordEditor::RecordEditor(QWidget* owner)
    : JobDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      steps(this) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);
    const EditorButtons buttons = MakeEditorButtons(this);
    BitBtn1 = buttons.BitBtn1;
    BitBtn2 = buttons.BitBtn2;
    BitBtn3 = buttons.BitBtn3;
    buttonColumn_ = buttons.column;
    connect(BitBtn1, &QPushButton::clicked, this, &RecordEditor::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &RecordEditor::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &RecordEditor::BitBtn3Click);
}

RecordEditor::~RecordEditor() = default;

void RecordEditor::SetNameEdit(QLineEdit* edit) {
    nameEdit_ = edit;
    steps.setFirstEdit(edit);
}

void RecordEditor::SetEnterChain(std::vector<QWidget*> controls, bool lastKeepsEnter) {
    // A second call replaces the chain. The buttons it is given exist already, because the
    // constructor made them.
    delete chain_;
    chain_ = new EnterChain(this, std::move(controls), {BitBtn1, BitBtn2, BitBtn3}, lastKeepsEnter);
}

void RecordEditor::SetNameCodeEdits(QLineEdit* name, QLineEdit* code) {
    codeNameEdit_ = name;
    codeEdit_ = code;
    name->installEventFilter(this);
    code->installEventFilter(this);
}

bool RecordEditor::eventFilter(QObject* watched, QEvent* event) {
    // Only looks at the edits: the event still goes on to the base filter, so the edit handles its
    // loss of focus as usual.
    if (event->type() == QEvent::FocusOut && codeEdit_ && (watched == codeNameEdit_ || watched == codeEdit_)) {
        const QString code = NameCodeOnLeave(codeNameEdit_->text(), codeEdit_->text());
        if (code != codeEdit_->text()) codeEdit_->setText(code);
    }
    return JobDialog::eventFilter(watched, event);
}

void RecordEditor::keyPressEvent(QKeyEvent* e) {
    // Enter outside the chain and off the buttons does nothing: it never saves by surprise.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        !qobject_cast<QAbstractButton*>(focusWidget())) {
        e->accept();
        return;
    }
    JobDialog::keyPressEvent(e);
}

void RecordEditor::FirstShow() {
    const Record r = RecordInfo();
    BitBtn1->setEnabled(HasRight(Session(), r.addRight));
    BitBtn2->setEnabled(HasRight(Session(), r.editRight));
    PrepareShow();
    // Set after PrepareShow, so an EditId assigned in an override of PrepareShow is lost. In edit
    // mode the key comes from the current row of the opener's table.
    EditId = 0;
    if (OpenMode == 1 && TargetView && TargetView->table()) EditId = LoadedKey(*TargetView->table(), r.keyField);
    CentreOnScreen();
    StartLoadJob();
}

// Key 17 in field departmentid gives the condition "departmentid=17". Add mode reads too, with key
// 0, and ShowRecord is then called with false.
void RecordEditor::ReadRecord() {
    const Record r = RecordInfo();
    GetPackData(FDM_Edit1, NHP_Edit1, 0, r.table, QStringLiteral("*"), r.keyField + QStringLiteral(" asc"), 1,
                r.keyField + u'=' + QString::number(EditId));
}

void RecordEditor::StartLoadJob() {
    StartJob(this, [this] {
        RunLoadJob(
            steps,
            [this] {
                ReadRecord();
                Synchronize([this] { ShowRecord(OpenMode == 1); });
            },
            gTextLoading, 0);
    });
}

void RecordEditor::FocusNameEdit() {
    if (!nameEdit_) return;
    nameEdit_->setFocus();
    nameEdit_->deselect();
    nameEdit_->setCursorPosition(nameEdit_->text().size());
}

void RecordEditor::BitBtn1Click() {
    SaveAction = 0;
    CheckAndSave();
}

void RecordEditor::BitBtn2Click() {
    // Add mode (0) gives 1, insert and close; edit mode (1) gives 2, update and close.
    // CopyToTargetView rewrites the list's current row only for 2.
    SaveAction = OpenMode + 1;
    CheckAndSave();
}

void RecordEditor::BitBtn3Click() {
    Cancelled = true;
    reject();
}

void RecordEditor::CheckAndSave() {
    // A click while the load or a save still runs is dropped, so two saves never overlap.
    if (RunningJobCount(this) > 0) return;
    // The codes of edits left by a click on a button are filled before the check.
    if (codeEdit_ && codeNameEdit_) codeEdit_->setText(NameCodeOnLeave(codeNameEdit_->text(), codeEdit_->text()));
    if (!CheckRecord()) return;
    StartSaveJob();
}

std::function<QString()> RecordEditor::PrepareSave() {
    // The request is built here, on the main thread, when the lambda is created; the job later
    // sends that stored copy.
    return [this, request = BuildSaveRequest()] { return SendSaveRequest(request, FDM_Edit1, NHP_Edit1); };
}

void RecordEditor::StartSaveJob() {
    std::function<QString()> save = PrepareSave();
    const SaveEnd end = SaveAction == 0 ? SaveEnd::Next : SaveEnd::Close;
    StartJob(this, [this, save, end] {
        SaveJobSteps s;
        s.save = save;
        s.carryIntoList = [this] {
            CopyToTargetView();
            RowsChanged = true;
        };
        s.closeEditor = [this] { accept(); };
        s.prepareNext = [this] {
            // After an edit this makes the next save and close come out as SaveAction 1 instead of
            // 2, so it inserts and does not overwrite the record edited before.
            OpenMode = 0;
            EditId = 0;
            ShowRecord(false);
            PrepareNextRecord();
            FocusNameEdit();
            if (FDM_Edit1.isOpen() && FDM_Edit1.recNo() >= 0) FDM_Edit1.remove();
        };
        RunSaveJob(steps, end, s);
    });
}

void RecordEditor::CopyToTargetView() {
    MemTable* list = TargetView ? TargetView->table() : nullptr;
    if (!list) return;
    CopyRecordInto(FDM_Edit1, *list, SaveAction != 2, RecordInfo().skipOnCopy);
}

}  // namespace qv
