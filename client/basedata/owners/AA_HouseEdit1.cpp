/*
 * Edits one owner: values pass between an OwnerForm and the controls through ShowRecord and Form,
 * while the fixed charge items live in FDM_Detail1 behind the grid. The constructor builds the
 * controls and then wires pickers, focus order and event filters. PrepareShow starts the
 * background reads, and detailsLoading_ blocks adding, deleting and saving items until their read
 * has ended. CheckRecord settles the pending item row and the repaired numbers in the controls, so
 * that PrepareSave can build its request from finished values.
 */
#include "client/basedata/owners/AA_HouseEdit1.h"

#include <QEvent>

#include "client/basedata/patterns/EditorLayout.h"
#include "client/basedata/patterns/EditorParts.h"

#include "client/basedata/owners/OwnerChecks.h"
#include "client/basedata/owners/OwnerSave.h"
#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DateBox.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"

namespace qv {

// The build order matters: BuildDetailGrid needs the cxGrid2 that BuildControls makes, and
// BuildDropDowns needs its Box_Goodstype. The wiring below then uses the controls and picker forms
// of all three.
TFrm_AA_HouseEdit1::TFrm_AA_HouseEdit1(QWidget* owner) : RecordEditor(owner) {
    setObjectName(QStringLiteral("Frm_AA_HouseEdit1"));
    setWindowTitle(QStringLiteral("业主资料"));
    BuildControls();
    BuildDetailGrid();
    BuildDropDowns();
    setFixedSize(844, 521);

    // One picker form serves both boxes, each with its own source table and key field.
    AttachOneQuery(Frm_AA_OneQuery1, Box_HouseStatus, QStringLiteral("aa_housestatus"), QStringLiteral("housestatusid"));
    AttachOneQuery(Frm_AA_OneQuery1, Box_Department, QStringLiteral("aa_department"), QStringLiteral("departmentid"));
    AttachTwoQueryToColumn(Frm_AA_TwoQuery1, cxGrid2, 0, QStringLiteral("by_chargeitemno"),
                           QStringLiteral("v_aa_chargeitemlist"), QStringLiteral("chargeitemid"));

    const std::vector<QWidget*> order = {Edit1,   Edit2,   Edit3,   Edit7,          Box_Goodstype,   Box_Sex,
                                         Edit9,   Edit11,  Edit12,  Edit_D5,        Edit13,          Edit14,
                                         Box_Department,   Box_HouseStatus,         Edit_D1,         Edit_D2,
                                         Edit_D3, Edit_D4, Edit_D6, Edit_D7,        Edit4,           Edit5,
                                         Edit6};
    // Links neighbours pairwise, so the 23 controls take 22 calls and a new control only needs its
    // place in the list.
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    // Memo1 and CheckBox1 join the Tab order only. They stay out of the list given to
    // SetEnterChain, because Enter in the remark has to make a new line.
    setTabOrder(Edit6, Memo1);
    setTabOrder(Memo1, CheckBox1);
    SetNameEdit(Edit1);
    SetEnterChain(order);
    SetNameCodeEdits(Edit1, Edit2);
    // After the chain's own filter, so that these run first.
    Edit7->installEventFilter(this);
    Edit12->installEventFilter(this);
    Memo1->installEventFilter(this);

    connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_AA_HouseEdit1::SpeedButton1Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_AA_HouseEdit1::SpeedButton3Click);
    // Double click and Enter in the tree lead to the same pick, and the lambdas drop the node
    // argument because TreeView1Pick works from the tree itself.
    connect(TreeView1, &TreeView::nodeDoubleClicked, this, [this](QTreeWidgetItem*) { TreeView1Pick(); });
    connect(TreeView1, &TreeView::enterPressed, this, [this](QTreeWidgetItem*) { TreeView1Pick(); });
    connect(SpBtClear, &QToolButton::clicked, this, &TFrm_AA_HouseEdit1::SpBtClearClick);
    connect(SpBtClose, &QToolButton::clicked, this, &TFrm_AA_HouseEdit1::SpBtCloseClick);
    LimitRemark(Memo1, 255);
}

TFrm_AA_HouseEdit1::~TFrm_AA_HouseEdit1() {
    // The fixed items' read uses FDM_Detail1 through NHP_Detail1: both must outlive it.
    WaitForEditorJobs(this);
    // The model is a Qt child of this window, so it is deleted only after the member FDM_Detail1
    // is gone. It has to let go of the table here, while both still exist and no job is using
    // them.
    detailModel_->detach();
}

RecordEditor::Record TFrm_AA_HouseEdit1::RecordInfo() const {
    return {QStringLiteral("0101003"), QStringLiteral("0101004"), QString::fromLatin1(owner::kView),
            QString::fromLatin1(owner::kKey), {QStringLiteral("picfile"), QStringLiteral("by_filename")}};
}

// ---------------------------------------------------------------- show

void TFrm_AA_HouseEdit1::PrepareShow() {
    StartCategoryTreeJob(this, AID_Tree, QStringLiteral("aa_housetype"), TreeView1, QStringLiteral("housetypeid"));
    // The columns were already set while building; setting them again takes the type and cycle
    // names as they are at show time.
    SetDetailComboItems();
    // Only an update with an open target table has a key to read. Otherwise 0 is used, which asks
    // for the fields without rows.
    const int houseId =
        OpenMode == 1 && TargetView && TargetView->table() ? LoadedKey(*TargetView->table(), QString::fromLatin1(owner::kKey)) : 0;
    // Set before the job starts, so that a click or a save arriving before the job's first
    // Synchronize already finds the items locked.
    detailsLoading_ = true;
    StartJob(this, [this, houseId] { ReadDetails(houseId); });
    StartLabelCaptionsJob(this, AID_Label, QStringLiteral("业主目录主项"), {GridPanel1, GridPanel2});
}

// The on and off calls must come in pairs, since each beginUpdate on the table and the grid needs
// its endUpdate. The flag falls last, when the table and grid have been released.
void TFrm_AA_HouseEdit1::ShowDetailsBusy(bool on) {
    if (on) {
        FDM_Detail1.beginUpdate();
        cxGrid2->beginUpdate();
        AID_Price->setBusy(true);
        return;
    }
    FDM_Detail1.endUpdate();
    cxGrid2->endUpdate();
    AID_Price->setBusy(false);
    detailsLoading_ = false;
}

void TFrm_AA_HouseEdit1::ReadDetails(int houseId) {
    // Runs on a job thread, so everything that touches the grid or the indicator goes through
    // Synchronize. The flag is set here too because the read after a save-and-new does not come
    // through PrepareShow.
    Synchronize([this] {
        detailsLoading_ = true;
        ShowDetailsBusy(true);
    });
    try {
        GetPackData(FDM_Detail1, NHP_Detail1, 0, QString::fromLatin1(owner::kItemView), QStringLiteral("*"),
                    QString::fromLatin1(owner::kItemOrder), 1, QStringLiteral("houseid=") + QString::number(houseId));
        // The rows come from a view, and the grid must be able to edit them, so the read-only
        // marks are taken off after each successful read.
        SetFieldsReadOnly(FDM_Detail1, false);
    } catch (...) {
        // A failed read leaves the grid empty.
    }
    // Reached after a failed read as well, because the catch above swallows everything. Without
    // this call the grid would stay frozen and detailsLoading_ would block every later save.
    Synchronize([this] { ShowDetailsBusy(false); });
}

void TFrm_AA_HouseEdit1::ShowRecord(bool loaded) {
    // Both sources give the same OwnerForm, so the lines below need no separate path for a new
    // owner. The presets count only when nothing was loaded.
    const OwnerForm f = loaded ? LoadedOwner(FDM_Edit1)
                               : NewOwnerForm(PresetTypeId, PresetTypeName, PresetDepartmentId, PresetDepartmentName);
    Edit1->setText(f.name);
    Edit2->setText(f.namecode);
    Edit3->setText(f.tablecode);
    Edit7->setText(f.phone);
    // A choice is a text with its id; Form reads the pair back through text() and tag().
    Box_Goodstype->setChoice(f.housetypeName, f.housetypeId);
    // A sex another program wrote stays what it is unless the user picks one of the three.
    while (Box_Sex->count() > 3) Box_Sex->removeItem(3);
    // Example: a stored sex outside the three becomes a fourth item and is selected. The next
    // ShowRecord removes it again, so it never stays on offer for another owner.
    if (loaded && !f.sex.isEmpty() && Box_Sex->findText(f.sex) < 0) Box_Sex->addItem(f.sex);
    // A new owner starts with the first item. A loaded owner with an empty sex gets -1 from
    // findText, which leaves the box without a selection, and Form then reads an empty text back.
    Box_Sex->setCurrentIndex(loaded ? Box_Sex->findText(f.sex) : 0);
    Edit9->setText(f.linkman);
    Edit11->setText(f.wxcode);
    Edit12->setText(f.idcard);
    Edit_D5->setDateText(f.birthday);
    Edit13->setText(f.email);
    Edit14->setText(f.qq);
    Box_Department->setChoice(f.departmentName, f.departmentId);
    Box_HouseStatus->setChoice(f.housestatusName, f.housestatusId);
    Edit_D1->setDateText(f.rcvdate);
    Edit_D2->setDateText(f.zxstartdate);
    Edit_D3->setDateText(f.zxenddate);
    Edit_D4->setDateText(f.enterdate);
    Edit_D6->setDateText(f.htstartdate);
    Edit_D7->setDateText(f.htenddate);
    Edit4->setText(f.marea);
    Edit5->setText(f.units);
    Edit6->setText(f.floors);
    Memo1->setPlainText(f.remark);
    CheckBox1->setChecked(f.disabled);
    LB_UpdateLog->setText(loaded ? UpdateLogText(FDM_Edit1) : QString());
    LB_UpdateLog->setVisible(loaded);
}

// The counterpart of ShowRecord: a field added to one must be added to the other, or it is shown
// but not saved. Texts are taken as typed, without trimming. It reads widgets, so it belongs on
// the GUI thread.
OwnerForm TFrm_AA_HouseEdit1::Form() const {
    OwnerForm f;
    f.name = Edit1->text();
    f.namecode = Edit2->text();
    f.tablecode = Edit3->text();
    f.phone = Edit7->text();
    f.housetypeId = Box_Goodstype->tag();
    f.housetypeName = Box_Goodstype->text();
    f.sex = Box_Sex->currentText();
    f.linkman = Edit9->text();
    f.wxcode = Edit11->text();
    f.idcard = Edit12->text();
    f.birthday = Edit_D5->dateText();
    f.email = Edit13->text();
    f.qq = Edit14->text();
    f.departmentId = Box_Department->tag();
    f.departmentName = Box_Department->text();
    f.housestatusId = Box_HouseStatus->tag();
    f.housestatusName = Box_HouseStatus->text();
    f.rcvdate = Edit_D1->dateText();
    f.zxstartdate = Edit_D2->dateText();
    f.zxenddate = Edit_D3->dateText();
    f.enterdate = Edit_D4->dateText();
    f.htstartdate = Edit_D6->dateText();
    f.htenddate = Edit_D7->dateText();
    f.marea = Edit4->text();
    f.units = Edit5->text();
    f.floors = Edit6->text();
    f.remark = Memo1->toPlainText();
    f.disabled = CheckBox1->isChecked();
    return f;
}

// ---------------------------------------------------------------- keys, tree, identity card

bool TFrm_AA_HouseEdit1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit7 && IsPlainEnter(event)) {
        // On to the first page's first box, whichever page is showing.
        PageControl1->setCurrentIndex(0);
        // The page has to be switched first, since a box on a hidden page cannot take the focus.
        // Returning true then keeps the Enter chain from moving the focus a second time.
        Box_Goodstype->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Returning false hands the key to the memo itself and skips the base class filter.
    if (watched == Memo1 && IsPlainEnter(event)) return false;  // a new line in the remark, never a save
    // The event is only observed here and still goes on to the base class, so the edit handles its
    // loss of focus as usual.
    if (watched == Edit12 && event->type() == QEvent::FocusOut) Edit12Exit();
    return RecordEditor::eventFilter(watched, event);
}

void TFrm_AA_HouseEdit1::Edit12Exit() {
    FillBirthdayFromIdCard(Edit12, Edit_D5);
}

void TFrm_AA_HouseEdit1::TreeView1Pick() {
    // The focus moves on to the next box only when a node was really taken; otherwise it stays for
    // another try.
    if (PickCategoryNode(TreeView1, Box_Goodstype)) Box_Sex->setFocus();
}

void TFrm_AA_HouseEdit1::SpBtClearClick() {
    Box_Goodstype->clearChoice();
    SpBtCloseClick();
}

void TFrm_AA_HouseEdit1::SpBtCloseClick() { CloseDropDownToBox(Box_Goodstype); }

// ---------------------------------------------------------------- fixed items

void TFrm_AA_HouseEdit1::SpeedButton1Click() {
    if (detailsLoading_) return;
    // An open cell is written to its row first, and then the row is posted. If the post fails, its
    // message is shown and no new row is added, so the user can correct the pending one.
    cxGrid2->finishEditing();
    try {
        if (FDM_Detail1.isOpen() && FDM_Detail1.state() != TableState::Browse) FDM_Detail1.post();
    } catch (const std::exception& e) {
        ShowHint(QString::fromUtf8(e.what()));
        return;
    }
    if (!cxGrid2->appendRow()) return;
    // Column 0 is the charge item number, the one cell whose picker fills in the item.
    if (cxGrid2->columnCount() > 0) cxGrid2->editCell(cxGrid2->focusedRow(), 0);
}

void TFrm_AA_HouseEdit1::SpeedButton3Click() {
    // A running read, a closed table and an empty one all end here, before the user is asked
    // anything.
    if (detailsLoading_ || !FDM_Detail1.isOpen() || FDM_Detail1.isEmpty()) return;
    cxGrid2->finishEditing();
    if (!ShowQuestion(QStringLiteral("是否确定删除数据？"))) return;
    try {
        if (FDM_Detail1.state() != TableState::Browse) FDM_Detail1.cancel();
        if (!FDM_Detail1.isEmpty()) FDM_Detail1.remove();
    } catch (const std::exception& e) {
        ShowHint(QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- save

bool TFrm_AA_HouseEdit1::CheckRecord() {
    // The fixed items read at show time must be there before anything is compared or sent.
    if (detailsLoading_) return false;
    cxGrid2->finishEditing();
    try {
        // A row still being edited must be posted before the check, so that the check and the save
        // both see its latest values.
        if (FDM_Detail1.isOpen() && FDM_Detail1.state() != TableState::Browse) FDM_Detail1.post();
    } catch (const std::exception& e) {
        ShowHint(QString::fromUtf8(e.what()));
        return false;
    }
    // SaveAction 2 is the case that requires a house number; for the other actions an empty one
    // passes, because the server numbers a new owner.
    const OwnerCheck c = CheckOwner(SaveAction == 2, Edit1->text(), Edit3->text(), Edit4->text(), Edit5->text(),
                                    Edit6->text(), FDM_Detail1);
    // The repaired texts go back into the controls because PrepareSave reads them again through
    // Form. An area of "12abc", for example, shows and is sent as "0". This happens even when an
    // item row then stops the save.
    if (c.repaired) {
        SetIfDifferent(Edit4, c.marea);
        SetIfDifferent(Edit5, c.units);
        SetIfDifferent(Edit6, c.floors);
    }
    switch (c.stop) {
        case OwnerCheck::Stop::None: return true;
        case OwnerCheck::Stop::Name:
            ShowHint(c.message);
            activateWindow();  // back from the box
            FocusNameEdit();
            return false;
        case OwnerCheck::Stop::HouseNo:
            ShowHint(c.message);
            activateWindow();
            Edit3->setFocus();
            return false;
        case OwnerCheck::Stop::Item: ShowHint(c.message); return false;
    }
    // No enumerator gets here; a value outside the enum would refuse the save.
    return false;
}

std::function<QString()> TFrm_AA_HouseEdit1::PrepareSave() {
    // The form is read now, and the returned function holds the finished request by value. It
    // therefore needs no control when it runs later.
    const MasterDetailRequest request =
        BuildOwnerSave(SaveAction, Form(), LoadedOwner(FDM_Edit1), EditId, CurrentOwnerStamp());
    // Taken now for the same reason: the function must follow the action this save was started
    // with.
    const bool next = SaveAction == 0;
    return [this, request, next] {
        // SaveHouse works on a local id, which is stored in EditId afterwards whatever the
        // outcome. An empty message means the save succeeded.
        int id = EditId;
        const QString msg = SaveHouse(request, FDM_Detail1, FDM_Edit1, NHP_Edit1, id);
        EditId = id;
        // Saved and cleared for the next owner: his item list starts empty, with an empty change log.
        if (msg.isEmpty() && next) ReadDetails(0);
        return msg;
    };
}

}  // namespace qv
