/*
 * Runs the dialog that adds or edits one charge item. The constructor builds the controls and then
 * ties the pickers, key filters and tree signals to them. At show time PrepareShow starts the tree
 * and caption jobs, while ShowChargeItem moves a ChargeItemForm into the controls and Form reads
 * one back out. On a save CheckRecord puts repaired numbers into the edits and BuildSaveRequest
 * reads the controls afresh, so the check has to come before the request.
 */
#include "client/charging/items/Clt_ChargeitemEdit1.h"

#include <QEvent>

#include "client/basedata/patterns/EditorLayout.h"
#include "client/basedata/patterns/EditorParts.h"
#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/core/session/Globals.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/TreeView.h"

namespace qv {

namespace {

// The active and inactive looks only: the disabled look stays the style's own.
void Colour(QWidget* w, QPalette::ColorRole role, const QColor& c) {
    QPalette p = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) p.setColor(g, role, c);
    w->setPalette(p);
}

// Needed because Edit6 and Edit10 are locked as read-only, not disabled, and a read-only edit
// keeps its normal text colour.
const QColor kLockedGrey(128, 128, 128);

}  // namespace

TFrm_Clt_ChargeitemEdit1::TFrm_Clt_ChargeitemEdit1(QWidget* owner) : RecordEditor(owner) {
    setObjectName(QStringLiteral("Frm_Clt_ChargeitemEdit1"));
    setWindowTitle(QStringLiteral("收费资料"));
    // Controls before drop-downs: BuildDropDowns hangs the category tree on Box_Goodstype, and the
    // wiring below needs both.
    BuildControls();
    BuildDropDowns();
    setFixedSize(640, 420);

    // One picker serves both boxes; each attachment gives it that box's table and key.
    AttachOneQuery(Frm_AA_OneQuery1, Box_Formula, QStringLiteral("aa_calcformula"), QStringLiteral("calcformulaid"));
    AttachOneQuery(Frm_AA_OneQuery1, Box_Steptype, QStringLiteral("aa_step"), QStringLiteral("stepid"));

    // The Enter chain ends at Edit10. Memo1 and CheckBox1 join the tab order only, since Enter in
    // the remark has to stay a line break.
    const std::vector<QWidget*> order = {Edit1,           Edit2,       Edit3,        Edit4,        Box_Goodstype,
                                         Box_ChargeFlag,  Box_ChargeCycle, Box_Formula, Box_Steptype, Box_Chargegt,
                                         Edit6,           Edit10};
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    setTabOrder(Edit10, Memo1);
    setTabOrder(Memo1, CheckBox1);
    SetNameEdit(Edit1);
    SetEnterChain(order);
    SetNameCodeEdits(Edit1, Edit2);
    // After the chain's own filter, so that this runs first.
    Edit4->installEventFilter(this);
    Memo1->installEventFilter(this);

    connect(TreeView1, &TreeView::nodeDoubleClicked, this, [this](QTreeWidgetItem*) { TreeView1Pick(); });
    connect(TreeView1, &TreeView::enterPressed, this, [this](QTreeWidgetItem*) { TreeView1Pick(); });
    connect(SpBtClear, &QToolButton::clicked, this, &TFrm_Clt_ChargeitemEdit1::SpBtClearClick);
    connect(SpBtClose, &QToolButton::clicked, this, &TFrm_Clt_ChargeitemEdit1::SpBtCloseClick);
    LimitRemark(Memo1, 255);
}

// A destructor body runs before the QWidget base deletes the child controls, so the wait has to
// stand here.
TFrm_Clt_ChargeitemEdit1::~TFrm_Clt_ChargeitemEdit1() {
    // The show-time jobs reach the tree and the labels: they end before the controls go.
    WaitForEditorJobs(this);
}

RecordEditor::Record TFrm_Clt_ChargeitemEdit1::RecordInfo() const {
    // The values are positional: the add right comes before the edit right, and as both are
    // strings a swap would still compile. The last list names the picture fields kept out of the
    // opener's grid.
    return {QString::fromLatin1(chargeitem::kAddRight), QString::fromLatin1(chargeitem::kEditRight),
            QString::fromLatin1(chargeitem::kView), QString::fromLatin1(chargeitem::kKey),
            {QStringLiteral("picfile"), QStringLiteral("by_filename")}};
}

// ---------------------------------------------------------------- show

void TFrm_Clt_ChargeitemEdit1::PrepareShow() {
    StartCategoryTreeJob(this, AID_Tree, QStringLiteral("aa_chargeitemtype"), TreeView1,
                         QStringLiteral("chargeitemtypeid"));
    // Both panels are passed because the labels are spread over the top edits and the page. The
    // grid name is Chinese text and needs fromUtf8, unlike the ASCII names.
    StartLabelCaptionsJob(this, AID_Label, QString::fromUtf8(chargeitem::kGrid), {GridPanel1, GridPanel2});
}

// A new item starts with price 0, cycle index 1 and both rates 1. A loaded item without a row gets
// empty texts and index 0 instead, so loaded alone does not prove that a record is there; found
// does.
void TFrm_Clt_ChargeitemEdit1::ShowChargeItem(bool loaded) {
    const ChargeItemForm f = loaded ? LoadedChargeItem(FDM_Edit1) : NewChargeItemForm(PresetTypeId, PresetTypeName);
    Edit1->setText(f.name);
    Edit2->setText(f.namecode);
    Edit3->setText(f.tablecode);
    Edit4->setText(f.price);
    // Name and id go in together; Form takes the id back from tag(), not from the text.
    Box_Goodstype->setChoice(f.typeName, f.typeId);
    Box_ChargeFlag->setCurrentIndex(f.chargeflag);
    Box_ChargeCycle->setCurrentIndex(f.cycleflag);
    Box_Formula->setChoice(f.formulaText, f.formulaId);
    Box_Steptype->setChoice(f.stepName, f.stepId);
    Box_Chargegt->setCurrentIndex(f.gtflag);
    Edit6->setText(f.gtrate);
    Edit10->setText(f.dfrate);
    Memo1->setPlainText(f.remark);
    CheckBox1->setChecked(f.disabled);
    // A failed read of an edited item shows it empty and unlocked.
    const bool found = loaded && FDM_Edit1.isOpen() && FDM_Edit1.recNo() >= 0;
    LB_UpdateLog->setText(found ? UpdateLogText(FDM_Edit1) : QString());
    LB_UpdateLog->setVisible(found);
    LockFixedParts(found);
}

// The combo box is disabled, but the two edits turn read-only so that their text can still be
// selected and copied. Calling it with false undoes both the lock and the grey.
void TFrm_Clt_ChargeitemEdit1::LockFixedParts(bool locked) {
    Box_ChargeFlag->setEnabled(!locked);
    Edit6->setReadOnly(locked);
    Edit10->setReadOnly(locked);
    // The active window-text colour: at first show the dialog is still disabled behind the
    // wait window, and its current colour would be the disabled grey.
    const QColor text = locked ? kLockedGrey : palette().color(QPalette::Active, QPalette::WindowText);
    // Line edits draw their text with the Text role and labels with WindowText, hence the two
    // roles.
    Colour(Edit6, QPalette::Text, text);
    Colour(Edit10, QPalette::Text, text);
    for (QLabel* l : {LB_ChargeFlag, LB_Gtrate, LB_Dfrate}) Colour(l, QPalette::WindowText, text);
}

// Texts are taken as typed, neither trimmed nor repaired; CheckChargeItem does that on the result.
ChargeItemForm TFrm_Clt_ChargeitemEdit1::Form() const {
    ChargeItemForm f;
    f.name = Edit1->text();
    f.namecode = Edit2->text();
    f.tablecode = Edit3->text();
    f.price = Edit4->text();
    f.typeId = Box_Goodstype->tag();
    f.typeName = Box_Goodstype->text();
    f.chargeflag = Box_ChargeFlag->currentIndex();
    f.cycleflag = Box_ChargeCycle->currentIndex();
    f.formulaId = Box_Formula->tag();
    f.formulaText = Box_Formula->text();
    f.stepId = Box_Steptype->tag();
    f.stepName = Box_Steptype->text();
    f.gtflag = Box_Chargegt->currentIndex();
    f.gtrate = Edit6->text();
    f.dfrate = Edit10->text();
    f.remark = Memo1->toPlainText();
    f.disabled = CheckBox1->isChecked();
    return f;
}

// ---------------------------------------------------------------- keys and the category drop-down

bool TFrm_Clt_ChargeitemEdit1::eventFilter(QObject* watched, QEvent* event) {
    // The price is the last top edit, so Enter goes on to the page. The page is selected first
    // because a control on a hidden page cannot take the focus, and true keeps the key from the
    // chain's filter.
    if (watched == Edit4 && IsPlainEnter(event)) {
        PageControl1->setCurrentIndex(0);
        Box_Goodstype->setFocus(Qt::TabFocusReason);
        return true;
    }
    // False hands the key to the memo itself and leaves out the base class filter.
    if (watched == Memo1 && IsPlainEnter(event)) return false;  // a new line in the remark, never a save
    return RecordEditor::eventFilter(watched, event);
}

// Without an accepted node the focus stays put. Otherwise it goes to the next usable box: for an
// existing item the kind is locked, so the cycle box gets it.
void TFrm_Clt_ChargeitemEdit1::TreeView1Pick() {
    if (!PickCategoryNode(TreeView1, Box_Goodstype)) return;
    if (Box_ChargeFlag->isEnabled())
        Box_ChargeFlag->setFocus();
    else if (Box_ChargeCycle->isEnabled())
        Box_ChargeCycle->setFocus();
    else
        Box_Formula->setFocus();
}

void TFrm_Clt_ChargeitemEdit1::SpBtClearClick() {
    Box_Goodstype->clearChoice();
    SpBtCloseClick();
}

void TFrm_Clt_ChargeitemEdit1::SpBtCloseClick() { CloseDropDownToBox(Box_Goodstype); }

// ---------------------------------------------------------------- save

bool TFrm_Clt_ChargeitemEdit1::CheckRecord() {
    const ChargeItemCheck c = CheckChargeItem(SaveAction == 2, Form(), gAllowNegativeAmount);
    // The repaired texts must reach the edits, because the request is built from the controls and
    // not from c. A price typed as "abc" becomes "0" in Edit4 and is then saved as 0.
    if (c.repaired) {
        SetIfDifferent(Edit4, c.price);
        SetIfDifferent(Edit6, c.gtrate);
        SetIfDifferent(Edit10, c.dfrate);
    }
    switch (c.stop) {
        case ChargeItemCheck::Stop::None: return true;
        case ChargeItemCheck::Stop::Name:
            ShowHint(c.message);
            activateWindow();  // back from the box
            FocusNameEdit();
            return false;
        case ChargeItemCheck::Stop::Code:
            ShowHint(c.message);
            activateWindow();
            Edit3->setFocus();
            return false;
    }
    // Each enumerator returns above; a value outside the enum refuses the save.
    return false;
}

SaveRequest TFrm_Clt_ChargeitemEdit1::BuildSaveRequest() {
    // FDM_Edit1 still holds the row as it was read, which is what an update compares the controls
    // with to find the changed fields.
    return BuildChargeItemSave(SaveAction, Form(), LoadedChargeItem(FDM_Edit1), EditId, CurrentSaveStamp());
}

}  // namespace qv
