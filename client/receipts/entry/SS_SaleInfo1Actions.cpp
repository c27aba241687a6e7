// The receipt entry's commands: the buttons, the lines menu, the pickers of
// the header, the Enter walk, the amount edits, and the check and save of
// the receipt on a job.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QResizeEvent>

#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/charging/batchpicker/Clt_GoodsSel1.h"
#include "client/charging/printing/ReceiptPrinting.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/messages/SmsTemplates.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/DateBox.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridExport.h"
#include "client/receipts/entry/SS_SaleInfo1.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/receipts/logic/BillSaveRequest.h"
#include "client/receipts/logic/ReceiptFields.h"
#include "client/receipts/logic/ReceiptReads.h"
#include "common/protocol/RightCodes.h"
#include "common/text/NumberText.h"

namespace qv {

// Turns input on the receipt form into changes of the lines table, the totals and finally a saved
// receipt. ConnectPickers and ConnectAmounts wire the finished controls, and eventFilter handles
// the clicks, double-clicks and Enter keys that no signal here covers. Commands that change lines
// first check LinesEditable, and those that add lines also post a line still being edited before
// they touch FDM_Detail1. Saving copies the controls into plain values, checks them and hands them
// to a job, which comes back through Synchronize to work on the form. A saved edit closes the host
// window, while a saved new receipt ends with a fresh form.
RightsSession EntrySession();  // SS_SaleInfo1.cpp

namespace {

// Enter on the number pad arrives with KeypadModifier set, so that flag is masked out before the
// comparison: both Enter keys pass, while Shift+Enter or Ctrl+Enter is refused and keeps its
// normal handling.
bool IsPlainEnter(const QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<const QKeyEvent*>(e);
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
           (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

const QString kStaffList = QStringLiteral("v_aa_stafflist");
const QString kStaffFields = QStringLiteral("staffid,tablecode,name,namecode,by_department");

}  // namespace

// ---------------------------------------------------------------- wiring

void TFrm_SS_SaleInfo1::ConnectPickers() {
    // Five edits share one two-grid panel and three share the one-grid panel, so a panel holds no
    // fixed target. Each edit's initPopup handler below must therefore name its own target, table
    // and key every time the panel opens.
    for (PopupEdit* b : {Box_House, Box_ZG, Box_KJ, Box_SKR, Box_YWY}) b->setPopupControl(PL_TwoQuery);
    for (PopupEdit* b : {Box_Department, Box_SKFS, Box_Section}) b->setPopupControl(PL_OneQuery);
    // Box_HousePropertiesInitPopup: an owner pick also fills his name, contact, area and
    // house information, and replaces the lines with his fixed charge items.
    connect(Box_House, &PopupEdit::initPopup, this, [this] {
        // These are the edits that take the house information and balances of the picked owner.
        // They are handed over before ShowTwoQuery opens the picker; the staff pickers on the same
        // panel do not set them.
        Frm_AA_TwoQuery1->SetHouseInfoEdits(Edit9, Edit8, Edit17, Edit6, Edit18, Edit4, Edit7, 0);
        ShowTwoQuery(Frm_AA_TwoQuery1, {.mode = 0,
                                        .lines = &FDM_Detail1,
                                        .popupPanel = PL_TwoQuery,
                                        .target = Box_House,
                                        .linkman = Edit5,
                                        .phone = Edit3,
                                        .name = Edit_Company,
                                        .area = Box_Department,
                                        .table = QStringLiteral("v_aa_houselist"),
                                        .keyField = QStringLiteral("houseid"),
                                        .sortField = QStringLiteral("houseid")});
    });
    // The lines the pick left: a house without fixed items leaves none, which posts nothing.
    connect(Box_House, &PopupEdit::popupClosed, this, [this] { RecalcTotals(); });
    // The four staff pickers read the same list with the same fields and differ only in target box
    // and condition. For example, Box_KJ lists just the rows with kj_flag=1.
    const std::pair<PopupEdit*, const char*> staff[] = {
        {Box_ZG, "zg_flag=1"}, {Box_KJ, "kj_flag=1"}, {Box_SKR, "sk_flag=1"}, {Box_YWY, "ywy_flag=1"}};
    for (const auto& [box, flag] : staff) {
        // The lambda runs long after this loop has ended, so it keeps its own copies of the box
        // pointer and of the condition, the latter already converted to a QString.
        connect(box, &PopupEdit::initPopup, this, [this, box = box, flag = QString::fromLatin1(flag)] {
            ShowTwoQuery(Frm_AA_TwoQuery1, {.mode = 0,
                                            .popupPanel = PL_TwoQuery,
                                            .target = box,
                                            .linkman = Edit5,
                                            .phone = Edit3,
                                            .name = Edit_Company,
                                            .area = Box_Department,
                                            .table = kStaffList,
                                            .keyField = QStringLiteral("staffid"),
                                            .fieldList = kStaffFields,
                                            .sortField = QStringLiteral("staffid"),
                                            .extraCondition = flag});
        });
    }
    // Each entry gives the box, its table and the key column. The key is also passed as the sort
    // field, so the aa_section list, for example, is both keyed and sorted by sectionid.
    const std::tuple<PopupEdit*, const char*, const char*> lists[] = {
        {Box_Department, "aa_department", "departmentid"},
        {Box_SKFS, "aa_chargetype", "chargetypeid"},
        {Box_Section, "aa_section", "sectionid"}};
    for (const auto& [box, table, key] : lists) {
        connect(box, &PopupEdit::initPopup, this,
                [this, box = box, table = QString::fromLatin1(table), key = QString::fromLatin1(key)] {
                    ShowOneQuery(Frm_AA_OneQuery1, {.mode = 0,
                                                    .popupPanel = PL_OneQuery,
                                                    .target = box,
                                                    .table = table,
                                                    .keyField = key,
                                                    .sortField = key});
                });
    }
    // ItemCodeColumnInitPopup: the charge item of a line.
    AttachTwoQueryToColumn(Frm_AA_TwoQuery1, cxGrid2, 1, QStringLiteral("by_chargeitemno"),
                           QStringLiteral("v_aa_chargeitemlist"), QStringLiteral("chargeitemid"));

    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_SS_SaleInfo1::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_SS_SaleInfo1::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrm_SS_SaleInfo1::BitBtn3Click);
    // In a QDialog host an auto-default button would be clicked by Enter pressed in an edit.
    // Turning both flags off leaves Enter to the walk in eventFilter, so that moving between
    // fields cannot start a save or close the window.
    for (QPushButton* b : {BitBtn4, BitBtn1, BitBtn3}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(SpBtAdd, &QToolButton::clicked, this, &TFrm_SS_SaleInfo1::SpBtAddClick);
    // Escape took a line just added away again.
    connect(cxGrid2, &DataGrid::newRowCancelled, this, [this] { RecalcTotals(); });
    connect(SpBtDelete, &QToolButton::clicked, this, &TFrm_SS_SaleInfo1::SpBtDeleteClick);
    connect(SpdOperator, &QToolButton::clicked, this, [this] { PopupUnder(SpdOperator, DetailPop1); });
    connect(SpdBillCnt, &QToolButton::clicked, this, &TFrm_SS_SaleInfo1::SpdBillCntClick);
    // The menu entries lead to the same methods as the tool buttons, so the checks inside those
    // methods cover both ways in. A new condition belongs in the method, not in the wiring.
    connect(N3, &QAction::triggered, this, &TFrm_SS_SaleInfo1::SpBtAddClick);
    connect(N4, &QAction::triggered, this, &TFrm_SS_SaleInfo1::InsertLineClick);
    connect(N5, &QAction::triggered, this, &TFrm_SS_SaleInfo1::SpBtDeleteClick);
    connect(N13, &QAction::triggered, this, &TFrm_SS_SaleInfo1::DeleteAllLinesClick);
    connect(N11, &QAction::triggered, this, &TFrm_SS_SaleInfo1::BatchSelectClick);
    connect(N7, &QAction::triggered, this, &TFrm_SS_SaleInfo1::ExportLinesClick);
    connect(N8, &QAction::triggered, this, &TFrm_SS_SaleInfo1::N8Click);
    cxGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { DetailPop1->popup(cxGrid2->mapToGlobal(at)); });
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release on it.
    Label28->installEventFilter(this);

    // The Enter walk over the header and the totals.
    for (QWidget* w : std::initializer_list<QWidget*>{
             DateTimePicker1, Edit1, EditOP, Box_House, Edit_Company, Edit5, Edit3, Edit9, Edit8, Edit17, Edit6,
             Box_ZG, Box_KJ, Box_SKR, Box_YWY, Box_Department, Box_SKFS, Box_Section, Edit2, Edit2->lineEdit(),
             Edit18, Edit4, Edit7, Edit20, Edit19, Edit10, Edit11, Edit12, Edit13, Edit14, Edit15})
        w->installEventFilter(this);
}

// textChanged also fires when code calls setText, unlike textEdited. That is how the amounts
// filled in by the double-clicks in eventFilter reach AmountEditChanged as if they had been typed.
// Only these five amounts are wired; Edit20, Edit11 and Edit14 are not.
void TFrm_SS_SaleInfo1::ConnectAmounts() {
    const std::pair<QLineEdit*, AmountEdit> edits[] = {{Edit19, AmountEdit::ArrearsPaid},
                                                       {Edit10, AmountEdit::LateFee},
                                                       {Edit12, AmountEdit::PrepaidUsed},
                                                       {Edit13, AmountEdit::Discount},
                                                       {Edit15, AmountEdit::Received}};
    for (const auto& [edit, which] : edits)
        connect(edit, &QLineEdit::textChanged, this,
                [this, which = which](const QString& text) { AmountEditChanged(which, text); });
}

// ---------------------------------------------------------------- keys

QWidget* TFrm_SS_SaleInfo1::NextInEnterWalk(QWidget* from) const {
    // The array order is the walk order, independent of Qt's tab order. A control added to the
    // form needs a place here and also the event filter installed in ConnectPickers, otherwise
    // Enter does not move on from it.
    const QWidget* walk[] = {DateTimePicker1, Edit1,  EditOP, Box_House, Edit_Company, Edit5,
                             Edit3,           Edit9,  Edit8,   Edit17,        Edit6,     Box_ZG,       Box_KJ,
                             Box_SKR,         Box_YWY, Box_Department, Box_SKFS, Box_Section, Edit2,   Edit18,
                             Edit4,           Edit7,  Edit20,  Edit19,        Edit10,    Edit11,       Edit12,
                             Edit13,          Edit14, Edit15,  BitBtn1,       BitBtn3};
    const int n = static_cast<int>(std::size(walk));
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (walk[i] == from) at = i;
    // The buttons end the walk: Enter on them presses them.
    if (at < 0 || walk[at] == BitBtn1 || walk[at] == BitBtn3) return nullptr;
    // Disabled or hidden controls are passed over. From Edit15, for example, the walk goes to
    // BitBtn1, but when that button is disabled it goes on to BitBtn3. It does not wrap round to
    // the start.
    for (int i = at + 1; i < n; ++i) {
        auto* w = const_cast<QWidget*>(walk[i]);
        if (w->isEnabled() && !w->isHidden()) return w;
    }
    return nullptr;
}

// Returning true swallows the event and false lets the control handle it. Only input fully dealt
// with here is swallowed; the rest goes to QFrame::eventFilter at the end.
bool TFrm_SS_SaleInfo1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label28 && event->type() == QEvent::MouseButtonRelease) {
        Label28Click();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Edit18) {
            // The setText already triggers AmountEditChanged through the textChanged connection.
            // RecalcTotals is an extra step, run only when DoubleClickArrears asks for it.
            const DoubleClickEffect e = DoubleClickArrears(Edit18->text());
            Edit19->setText(e.text);
            if (e.recalculate) RecalcTotals();
            return true;
        }
        if (watched == Edit15) {
            // The received amount is derived from the amount due in Edit14, and setting it runs
            // AmountEditChanged for AmountEdit::Received.
            Edit15->setText(DoubleClickReceived(Edit14->text()).text);
            return true;
        }
    }
    // There is no return in this branch on purpose: the edit must still get its own FocusOut, for
    // instance to stop its cursor.
    if (event->type() == QEvent::FocusOut) {
        for (QLineEdit* e : {Edit19, Edit10, Edit12, Edit13, Edit15})
            if (watched == e) AmountEditExit(e);
    }
    if (IsPlainEnter(event)) {
        // With an editable combo box the keys arrive at its inner line edit, which is not in the
        // walk. It is mapped to Edit2 here, because NextInEnterWalk would otherwise not find it
        // and would return nullptr.
        QWidget* from = watched == Edit2->lineEdit() ? Edit2 : qobject_cast<QWidget*>(watched);
        if (from && from != Edit2->lineEdit()) {
            // A drop-down shown in a popup edit takes its own Enter.
            if (auto* p = qobject_cast<PopupEdit*>(from); p && p->isPopupOpen()) return false;
            if (QWidget* next = NextInEnterWalk(from)) {
                next->setFocus(Qt::TabFocusReason);
                // Selecting the whole text lets the next keystroke replace the old value. It
                // applies only where the next control is itself a QLineEdit.
                if (auto* line = qobject_cast<QLineEdit*>(next)) line->selectAll();
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TFrm_SS_SaleInfo1::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    // Once the header's layout has placed 门牌号 at the new size.
    QMetaObject::invokeMethod(
        this, [this] { BoxPrintStyle->setFixedWidth(Box_House->width()); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- buttons

void TFrm_SS_SaleInfo1::BitBtn4Click() {
    if (ShowQuestion(QStringLiteral("是否重新开单？"))) InitBillForm();
}

void TFrm_SS_SaleInfo1::BitBtn1Click() {
    // The right depends on the mode: EditMode 0 needs the insert right, any other value the update
    // right. The check comes before CheckAndSaveBill, so a user without the right is not asked any
    // of its questions.
    const QString right = qv::RightCode(rights::kReceiptEntry, EditMode != 0 ? rights::kUpdate : rights::kInsert);
    if (!HasRight(EntrySession(), right)) {
        ShowHint(RightRefusalText(right));
        return;
    }
    CheckAndSaveBill();
}

void TFrm_SS_SaleInfo1::BitBtn3Click() { CloseHostWindow(); }

// The host may be shown in three ways. A dialog is ended with Accepted, so its exec returns that
// value. A host inside an MDI area sits in a QMdiSubWindow, and it is this frame that must be
// closed, or it would stay behind empty. Any other host is closed directly, and without a parent
// nothing happens.
void TFrm_SS_SaleInfo1::CloseHostWindow() {
    QWidget* host = parentWidget();
    if (!host) return;
    if (auto* dialog = qobject_cast<QDialog*>(host)) {
        dialog->done(QDialog::Accepted);
        return;
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(host->parentWidget()))
        sub->close();
    else
        host->close();
}

// The cell editor is finished before the table's state is read, so that the state reflects the end
// of the edit. A closed table or one already in Browse has nothing to post and counts as success.
// On false the message has been shown, and callers just stop.
bool TFrm_SS_SaleInfo1::PostPendingLine() {
    cxGrid2->finishEditing();
    try {
        if (FDM_Detail1.isOpen() && FDM_Detail1.state() != TableState::Browse) FDM_Detail1.post();
    } catch (const std::exception& e) {
        ShowHint(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TFrm_SS_SaleInfo1::SpBtAddClick() {
    if (!LinesEditable() || !PostPendingLine()) return;
    if (!cxGrid2->appendRow()) return;
    // A layout without columns leaves no cell to open, so the new row then stays without an
    // editor.
    if (cxGrid2->columnCount() > 0) {
        cxGrid2->setFocus();
        cxGrid2->editCell(cxGrid2->focusedRow(), 0);
    }
}

// Unlike SpBtAddClick, this inserts in the table itself and posts at once, with quantity 1 and
// price 0 as starting values. The cell editor therefore opens on a line that is already posted.
void TFrm_SS_SaleInfo1::InsertLineClick() {
    if (!LinesEditable() || !PostPendingLine()) return;
    try {
        FDM_Detail1.insert();
        FDM_Detail1.field("qty").setFloat(1);
        FDM_Detail1.field("price").setFloat(0);
        FDM_Detail1.post();
    } catch (const std::exception& e) {
        // If a field or the post fails, the table is still in the middle of the insert. Cancelling
        // returns it to Browse, so the half-made line does not block the next command.
        if (FDM_Detail1.state() != TableState::Browse) FDM_Detail1.cancel();
        ShowHint(QString::fromUtf8(e.what()));
        return;
    }
    cxGrid2->markNewRow();
    cxGrid2->setFocus();
    // recNo is a position in the table while editCell expects a row of the view, so the number is
    // translated first.
    if (cxGrid2->columnCount() > 0) cxGrid2->editCell(cxGrid2->viewRowOfSource(FDM_Detail1.recNo()), 0);
}

void TFrm_SS_SaleInfo1::SpBtDeleteClick() {
    if (!LinesEditable() || FDM_Detail1.isEmpty()) return;
    cxGrid2->finishEditing();
    if (!ShowQuestion(QStringLiteral("是否确定删除数据？"))) return;
    try {
        if (FDM_Detail1.state() != TableState::Browse) FDM_Detail1.cancel();
        // CurrentTotalsInputs is an argument, so the amounts are read before the line is deleted.
        // The totals returned for the remaining lines are then written to the panel.
        ApplyTotals(DeleteCurrentLine(FDM_Detail1, CurrentTotalsInputs()));
    } catch (const std::exception& e) {
        ShowHint(QString::fromUtf8(e.what()));
    }
}

void TFrm_SS_SaleInfo1::DeleteAllLinesClick() {
    if (!LinesEditable() || FDM_Detail1.isEmpty()) return;
    cxGrid2->finishEditing();
    if (!ShowQuestion(QStringLiteral("是否确定删除数据？"))) return;
    // The grid is held while the lines go, so it need not follow each deletion. Every beginUpdate
    // needs its endUpdate, which is why the catch branch calls it too before it shows the message.
    cxGrid2->beginUpdate();
    try {
        ApplyTotals(DeleteAllLines(FDM_Detail1, CurrentTotalsInputs()));
    } catch (const std::exception& e) {
        cxGrid2->endUpdate();
        ShowHint(QString::fromUtf8(e.what()));
        return;
    }
    cxGrid2->endUpdate();
}

void TFrm_SS_SaleInfo1::BatchSelectClick() {
    // The dialog works directly on FDM_Detail1 and the grid through pointers, so no line may still
    // be in edit when it opens. Since exec returns only after the dialog has closed, both outlive
    // its use of them.
    if (!LinesEditable() || !PostPendingLine()) return;
    TFrm_Clt_GoodsSel1 dlg(this);
    dlg.Mode = 0;
    dlg.LinesGrid = cxGrid2;
    dlg.LinesTable = &FDM_Detail1;
    dlg.exec();
}

void TFrm_SS_SaleInfo1::ExportLinesClick() {
    cxGrid2->finishEditing();
    ExportGridData(parentWidget() ? parentWidget() : this, cxGrid2);
}

void TFrm_SS_SaleInfo1::SpdBillCntClick() {
    if (Box_House->text().isEmpty()) {
        ShowHint(CaptionWithoutColon(Label1->text()) + QStringLiteral("不能为空，请重新选择！"));
        return;
    }
    // The box shows the house as text, but its tag carries the key that the save also sends as
    // houseId. The history condition is built from the tag, and the text serves only for the
    // window title.
    OpenOwnerHistory(this, OwnerConditionOf(Box_House->tag()),
                     Box_House->text() + QStringLiteral("历史收据"));
}

void TFrm_SS_SaleInfo1::Label28Click() {
    const QString n = QStringLiteral("\r\n");
    ShowHint(QStringLiteral("新客户收费步骤提示：") + n + n + QStringLiteral("方式一：") + n +
             QStringLiteral("1、房间目录添加房间信息；") + n + QStringLiteral("2、客户目录添加客户信息并关联好租住房间；") + n +
             QStringLiteral("3、收据开单中直接选择租住房间即可！") + n + n + QStringLiteral("方式二：") + n +
             QStringLiteral("1、房间目录添加房间信息；") + n +
             QStringLiteral("2、收据开单中选择租住房间点击新增，添加客户信息并关联好租住房间！") + n);
}

// ---------------------------------------------------------------- check and save

BillCheckValues TFrm_SS_SaleInfo1::CheckValues() const {
    // Everything is copied out as plain values, so CheckBillValues needs no access to the controls
    // or the table. Amounts stay as the text shown.
    BillCheckValues v;
    v.houseText = Box_House->text();
    v.departmentText = Box_Department->text();
    v.chargeTypeText = Box_SKFS->text();
    v.sectionText = Box_Section->text();
    v.houseCaption = Label1->text();
    v.departmentCaption = Label18->text();
    v.chargeTypeCaption = Label8->text();
    v.sectionCaption = Label17->text();
    v.limitDepartment = gLimitDepartment;
    v.limitChargeType = gLimitChargeType;
    v.limitSection = gLimitSection;
    v.allowNegative = gAllowNegativeAmount;
    if (FDM_Detail1.isOpen()) {
        const int f = FDM_Detail1.fieldIndex("chargeitemid");
        // One entry is added per line even when the field is missing, so the list length still
        // equals the number of lines: three lines without that field give three empty strings. A
        // closed table gives an empty list.
        for (int r = 0; r < FDM_Detail1.recordCount(); ++r)
            v.lineChargeItemIds.push_back(f < 0 ? QString() : QString::fromStdString(FDM_Detail1.textAt(r, f)));
    }
    v.arrearsPaid = Edit19->text();
    v.received = Edit15->text();
    v.prepaidUsed = Edit12->text();
    v.prepaidBalance = Edit7->text();
    v.amountDue = Edit14->text();
    return v;
}

void TFrm_SS_SaleInfo1::CheckAndSaveBill() {
    // While the lines are loading the table may hold only part of the receipt, so the save stops
    // silently. A refused post also stops it, because the last line would otherwise be left out or
    // sent unfinished.
    if (linesLoading_ || !PostPendingLine()) return;
    // An amount edit that still has the focus has had no FocusOut yet. Running the exit step for
    // all five here settles their texts before CheckValues reads them.
    for (QLineEdit* e : {Edit19, Edit10, Edit12, Edit13, Edit15}) AmountEditExit(e);
    const BillCheckResult check = CheckBillValues(CheckValues());
    if (check.kind == BillCheckResult::Kind::Refuse) {
        ShowHint(check.message);
        return;
    }
    // A refusal has already returned above. A doubtful case goes on only if the user agrees, and
    // any other result goes on without a question.
    if (check.kind == BillCheckResult::Kind::Ask && !ShowQuestion(check.message)) return;
    // Text that is not a plain number counts as 0, while a text such as 120.50 gives 120.5.
    ActualAmount = ParsePlainNumber(Edit15->text().trimmed().toStdString()).value_or(0.0);
    // The flag is a member, so it is cleared first: a yes from an earlier attempt must not carry
    // over when the user no longer has the right and is not asked again.
    AuditOnSave = 0;
    if (HasRight(EntrySession(), QStringLiteral("0101406"))) AuditOnSave = ShowQuestion(AuditQuestionText()) ? 1 : 0;

    BillSaveInput in;
    // From here the controls are read into a value that the job copies, since widgets may be used
    // only on the main thread. Picked entries are sent by the key in their tag, typed fields and
    // amounts by their text.
    BillHeaderValues& h = in.header;
    h.billCode = Edit1->text();
    h.billDate = DateTimePicker1->dateText();
    h.houseId = Box_House->tag();
    h.linkman = Edit5->text();
    h.phone = Edit3->text();
    h.supervisorId = Box_ZG->tag();
    h.accountantId = Box_KJ->tag();
    h.cashierId = Box_SKR->tag();
    h.salespersonId = Box_YWY->tag();
    h.departmentId = Box_Department->tag();
    h.chargeTypeId = Box_SKFS->tag();
    h.sectionId = Box_Section->tag();
    h.remark = Edit2->currentText();
    h.itemAmount = Edit20->text();
    h.arrearsPaid = Edit19->text();
    h.lateFee = Edit10->text();
    h.total = Edit11->text();
    h.prepaidUsed = Edit12->text();
    h.discount = Edit13->text();
    h.amountDue = Edit14->text();
    h.received = Edit15->text();
    // This stays a pointer: the job's copy of the input still refers to the frame's own table, so
    // FDM_Master1 must remain open and unchanged until the request has been built.
    in.master = &FDM_Master1;
    in.editMode = EditMode;
    in.saleId = SaleId;
    in.auditOnSave = AuditOnSave;
    in.actualAmount = ActualAmount;
    FillSessionValues(in);
    in.saveKey = SaveKey;

    // SaveBillJob. The message settings as they are now: a reload may write the session's meanwhile.
    StartJob(JobWindow(), [this, in, sms = SmsSettings::FromSession()] {
        // The frame is disabled before the request is built, because BuildBillSaveRequest gets
        // FDM_Detail1 itself, not a copy, and the user must not change lines meanwhile.
        Synchronize([this] { SetLinesBusy(true, gTextSaving); });
        const BillSaveOutcome out = BuildBillSaveRequest(NHP_Edit1, in, FDM_Detail1);
        // The frame is released before the outcome is looked at, so the hint, the closing and the
        // restart all meet an enabled form.
        Synchronize([this] { SetLinesBusy(false, QString()); });
        try {
            // An empty result means success, and kNothingToSave is treated the same way. Any other
            // text is a message: it is shown and the form keeps its contents, so the user can
            // correct them and save again.
            if (!out.result.isEmpty() && out.result != QString::fromUtf16(kNothingToSave)) {
                Synchronize([this, msg = out.result] { ShowHintSync(msg); });
                return;
            }
            // The mode is taken from the copied input, as it was when the save began. Saved is set
            // before the window closes, so the host can read it afterwards. An edited receipt is
            // neither messaged nor printed here.
            if (in.editMode != 0) {
                Synchronize([this] {
                    Saved = 1;
                    CloseHostWindow();
                });
                return;
            }
            const int saleId = out.saleId;
            // The key must be in SaleId before the print step, because PrintSavedBill reads the
            // member and takes no argument.
            Synchronize([this, saleId] { SaleId = saleId; });
            // A reply without a usable key counts as saved, but there is no receipt to print or message.
            if (saleId > 0 && sms.sendType == 1) SM_AddBillSmsQueue(1, saleId, sms);
            Synchronize([this, saleId] {
                // The count and index checks make sure a print style is selected, as
                // PrintSavedBill reads its number from the current entry's data.
                if (saleId > 0 && CheckBox1->isChecked() && BoxPrintStyle->count() > 0 &&
                    BoxPrintStyle->currentIndex() >= 0)
                    PrintSavedBill();
            });
            // The restart comes last, since printing still needs the SaleId and the print style of
            // the receipt just saved.
            Synchronize([this] { InitBillForm(); });
        } catch (...) {
            // Ends the job without a message.
        }
    });
}

void TFrm_SS_SaleInfo1::ShowHintSync(const QString& text) { ShowHint(text); }

// Expects SaleId to hold a stored receipt and a print style to be selected; its caller checks
// both. The parent window is set first, so that it is in place when printing starts.
void TFrm_SS_SaleInfo1::PrintSavedBill() {
    SetPrintParentWindow(window());
    PR_PrintBill(0, SaleId, QString(), QString(), nullptr, 0, BoxPrintStyle->currentData().toInt());
}

}  // namespace qv
