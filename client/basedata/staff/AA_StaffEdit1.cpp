/*
 * Runs the staff editor: it wires the controls, fills them from a record, checks them and prepares
 * the save. PrepareShow starts the rights and caption jobs, ShowRecord moves a StaffForm into the
 * controls, and Form reads one back for the save. The rights travel separately, from FDM_Right
 * into the Rights matrix that the grid shows, and both go to SaveStaff together with the record.
 * Work in jobs reaches the widgets through Synchronize, and the destructor waits for those jobs
 * because they use the window's members.
 */
#include "client/basedata/staff/AA_StaffEdit1.h"

#include <QEvent>

#include "client/basedata/patterns/EditorParts.h"
#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/basedata/staff/RightsGrid.h"
#include "client/basedata/staff/StaffSave.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DateBox.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"

namespace qv {

namespace {

// Built from the globals at each call, so a check uses the role, rights and department that hold
// at that moment.
RightsSession Session() { return {gRoleName, gRightDetail, gDepartmentId}; }

// A combo box taking any typed text: the stored text is shown even when it is none of the choices.
void SetComboText(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    if (i >= 0)
        box->setCurrentIndex(i);
    else
        box->setCurrentIndex(-1);
    // Must come last, because changing the current index also rewrites the edit text. A stored
    // text that is not among the choices ends with index -1 and is still shown.
    box->setEditText(text);
}

}  // namespace

// The two build calls come first because the control pointers are null until then, and
// BuildRightsPage needs the PageControl1 that BuildControls creates.
TFrm_AA_StaffEdit1::TFrm_AA_StaffEdit1(QWidget* owner) : RecordEditor(owner) {
    setObjectName(QStringLiteral("Frm_AA_StaffEdit1"));
    setWindowTitle(QStringLiteral("员工资料"));
    BuildControls();
    BuildRightsPage();
    setFixedSize(844, 521);

    AttachOneQuery(Frm_AA_OneQuery1, Box_Department, QStringLiteral("aa_department"), QStringLiteral("departmentid"));

    // Enter after 联系电话 goes on to the first page's first box (handled in eventFilter).
    const std::vector<QWidget*> order = {Edit1,  Edit2,  Edit3,   Edit4,   Edit_D1, Box_Sex, Edit5,
                                         Box_EDU, Edit6, Edit7,   Edit8,   Box_Department,   Edit_D2,
                                         Edit_D3, Edit9, Edit10,  Edit11,  Edit12,  Edit13,  Edit14, Memo1};
    // Each call links one pair, so the loop starts at 1: Edit1 to Edit2, then Edit2 to Edit3, and
    // so on to Memo1.
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    SetNameEdit(Edit1);
    SetEnterChain(order, true);
    SetNameCodeEdits(Edit1, Edit2);
    // After the chain's own filter, so that these run first.
    Edit4->installEventFilter(this);
    Edit9->installEventFilter(this);
    // QTextEdit has no maximum length property as QLineEdit has, so the limit needs this helper.
    LimitRemark(Memo1, 500);
}

// The wait belongs in this destructor: a base class destructor runs only after the members
// declared here are gone.
TFrm_AA_StaffEdit1::~TFrm_AA_StaffEdit1() {
    // The rights job uses FDM_Right, NHP_Right and the matrix: all must outlive it.
    WaitForEditorJobs(this);
}

RecordEditor::Record TFrm_AA_StaffEdit1::RecordInfo() const {
    return {QString::fromLatin1(staff::kRightAdd), QString::fromLatin1(staff::kRightEdit),
            QString::fromLatin1(staff::kView), QString::fromLatin1(staff::kKey), {}};
}

// ---------------------------------------------------------------- show

void TFrm_AA_StaffEdit1::PrepareShow() {
    // Cleared before filling, so that showing the window again does not list the choices twice.
    Box_EDU->clear();
    Box_EDU->addItems(StaffEducations());
    // A combo box makes its first item current when items are added to an empty list; -1 takes
    // that back until ShowRecord sets the value.
    Box_EDU->setCurrentIndex(-1);
    // Worked out before the job starts, so the job itself never touches the view. Without OpenMode
    // 1, a view and its table the id is 0, and the job then asks for "staffid=0".
    const int staffId = OpenMode == 1 && TargetView && TargetView->table()
                            ? LoadedKey(*TargetView->table(), QString::fromLatin1(staff::kKey))
                            : 0;
    StartJob(this, [this, staffId] { ReadRights(staffId); });
    StartLabelCaptionsJob(this, AID_Label, QString::fromUtf8(staff::kLayoutName), {GridPanel1, GridPanel2});
    // This limits the controls only: the rights job has been started either way, since the save
    // passes Rights and FDM_Right whether or not the page is visible. The disabled box still
    // receives the stored flag in ShowRecord and gives it back in Form.
    if (!HasRight(Session(), QString::fromLatin1(staff::kRightRightsSetting))) {
        CB_GLY->setEnabled(false);
        PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
    }
}

// Works in three steps: the window thread empties the grid and shows the indicator, the job thread
// reads and loads the rows, and the window thread shows the outcome.
void TFrm_AA_StaffEdit1::ReadRights(int staffId) {
    Synchronize([this] {
        AID_Right->setBusy(true);
        // The matrix gets its shape before the refresh, because the grid takes its row and column
        // counts from it.
        Rights.SetUpRightsGrid();
        StringGrid1->Refresh(true);
        LB_RightsFailed->hide();
        StringGrid1->show();
    });
    bool loaded = false;
    try {
        GetPackData(FDM_Right, NHP_Right, 0, QString::fromLatin1(staff::kRightsTable), QStringLiteral("*"),
                    QStringLiteral("tablecode asc"), 1, QStringLiteral("staffid=") + QString::number(staffId));
        // The marks are written into these rows at save time, so the fields are made writable
        // before the matrix takes them.
        SetFieldsReadOnly(FDM_Right, false);
        // A failed read, or a code that is no number, stops here: the grid keeps its empty shape
        // and takes no presses.
        loaded = Rights.LoadStaffRights(FDM_Right);
    } catch (...) {
        // Catching everything lets the job reach the last block, which stops the indicator; an
        // exception leaving here would keep it busy.
        loaded = false;
    }
    Synchronize([this, loaded] {
        if (loaded) {
            // The group is chosen before the refresh, which is a full one because the loaded
            // matrix no longer has the empty shape.
            Rights.ShowRightsGroup(0);
            StringGrid1->Refresh(true);
        } else {
            // Marks made now could not be saved: the page says so instead of offering the matrix.
            StringGrid1->hide();
            LB_RightsFailed->show();
        }
        AID_Right->setBusy(false);
    });
}

void TFrm_AA_StaffEdit1::ShowRecord(bool loaded) {
    // Without a loaded record no earlier key may remain, as PrepareSave passes EditId on to the
    // request.
    if (!loaded) EditId = 0;
    const StaffForm f = loaded ? LoadedStaff(FDM_Edit1) : NewStaffForm(PresetDepartmentId, PresetDepartmentName);
    Edit1->setText(f.name);
    Edit2->setText(f.namecode);
    Edit3->setText(f.tablecode);
    Edit4->setText(f.phone);
    SetComboText(Box_Sex, f.sex);
    Edit5->setText(f.place);
    SetComboText(Box_EDU, f.education);
    Edit6->setText(f.professional);
    Edit7->setText(f.school);
    Edit8->setText(f.job);
    Edit9->setText(f.idcard);
    Edit10->setText(f.zip);
    Edit11->setText(f.adr);
    Edit12->setText(f.wxcode);
    Edit13->setText(f.email);
    Edit14->setText(f.qq);
    Memo1->setPlainText(f.remark);
    auto date = [loaded](DateBox* box, const QString& text) {
        if (!loaded)
            box->clearDate();
        else if (!text.isEmpty())
            box->setDateText(text);
    };
    date(Edit_D1, f.birthday);
    date(Edit_D2, f.entrydate);
    date(Edit_D3, f.leavedate);
    // Text and id are set together and read back by Form through text() and tag(), so the name
    // shown and the id saved belong together.
    Box_Department->setChoice(f.departmentName, f.departmentId);
    CB_LZ->setChecked(f.left);
    CB_PDL->setChecked(f.desktopLogin);
    CB_MDL->setChecked(f.mobileLogin);
    CB_GLY->setChecked(f.admin);
    CB_ZG->setChecked(f.supervisor);
    CB_KJ->setChecked(f.accountant);
    CB_SKR->setChecked(f.cashier);
    CB_YWY->setChecked(f.salesperson);
    LB_UpdateLog->setText(loaded ? UpdateLogText(FDM_Edit1) : QString());
    LB_UpdateLog->setVisible(loaded);
}

// The counterpart of ShowRecord. A field added to StaffForm has to be handled in both, otherwise
// the save receives its default value in place of what was loaded.
StaffForm TFrm_AA_StaffEdit1::Form() const {
    StaffForm f;
    f.name = Edit1->text();
    f.namecode = Edit2->text();
    f.tablecode = Edit3->text();
    f.phone = Edit4->text();
    f.birthday = Edit_D1->dateText();
    f.sex = Box_Sex->currentText();
    f.place = Edit5->text();
    f.education = Box_EDU->currentText();
    f.professional = Edit6->text();
    f.school = Edit7->text();
    f.job = Edit8->text();
    f.departmentId = Box_Department->tag();
    f.departmentName = Box_Department->text();
    f.entrydate = Edit_D2->dateText();
    f.leavedate = Edit_D3->dateText();
    f.idcard = Edit9->text();
    f.zip = Edit10->text();
    f.adr = Edit11->text();
    f.wxcode = Edit12->text();
    f.email = Edit13->text();
    f.qq = Edit14->text();
    f.remark = Memo1->toPlainText();
    f.left = CB_LZ->isChecked();
    f.desktopLogin = CB_PDL->isChecked();
    // The box is hidden, so this hands back the value ShowRecord put there.
    f.mobileLogin = CB_MDL->isChecked();
    f.admin = CB_GLY->isChecked();
    f.supervisor = CB_ZG->isChecked();
    f.accountant = CB_KJ->isChecked();
    f.cashier = CB_SKR->isChecked();
    f.salesperson = CB_YWY->isChecked();
    return f;
}

// ---------------------------------------------------------------- keys, identity card

bool TFrm_AA_StaffEdit1::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the handling here, so the Enter chain does not move the focus a second
    // time. The page is switched before setFocus because a box on a hidden page cannot take the
    // focus yet.
    if (watched == Edit4 && IsPlainEnter(event)) {
        // On to the first page's first box, whichever page is showing.
        PageControl1->setCurrentWidget(TabSheet1);
        Edit_D1->setFocus(Qt::TabFocusReason);
        return true;
    }
    // The event still goes on to the base class and the edit, which need the focus loss for their
    // own handling.
    if (watched == Edit9 && event->type() == QEvent::FocusOut) Edit9Exit();
    return RecordEditor::eventFilter(watched, event);
}

void TFrm_AA_StaffEdit1::Edit9Exit() {
    FillBirthdayFromIdCard(Edit9, Edit_D1);
}

// ---------------------------------------------------------------- save

bool TFrm_AA_StaffEdit1::CheckRecord() {
    // Blanks alone count as empty. The trimmed text serves the test only; Form reads the box again
    // for the save.
    if (Edit1->text().trimmed().isEmpty()) {
        ShowHint(QStringLiteral("员工姓名不能为空！"));
        activateWindow();  // back from the box
        FocusNameEdit();
        return false;
    }
    // With any other SaveAction an empty number passes, since the server numbers a new member.
    if (SaveAction == 2 && Edit3->text().trimmed().isEmpty()) {
        ShowHint(QStringLiteral("员工编号不能为空！"));
        activateWindow();
        Edit3->setFocus();
        return false;
    }
    return true;
}

// The request is built here, while the controls can be read directly, and the returned function
// holds its own copy. Typing after this point therefore does not change what is sent.
std::function<QString()> TFrm_AA_StaffEdit1::PrepareSave() {
    const MasterDetailRequest request =
        BuildStaffSave(SaveAction, Form(), LoadedStaff(FDM_Edit1), EditId, CurrentStaffStamp());
    return [this, request] {
        int id = EditId;
        const QString msg = SaveStaff(request, Rights, FDM_Right, FDM_Edit1, NHP_Edit1, id);
        // SaveStaff works on a local id, which is stored back whatever the message says, so that a
        // later save from this window starts from the current key.
        EditId = id;
        // The marks synchronised into the rows are the stored ones now.
        Synchronize([this] { StringGrid1->Refresh(false); });
        return msg;
    };
}

}  // namespace qv
