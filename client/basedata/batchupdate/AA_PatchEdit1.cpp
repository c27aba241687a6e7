/*
 * Asks for one value to write into a column, either from a fixed set of entries or from a lookup
 * table read when the dialog first shows. FirstShow turns Mode into a label, entries and perhaps a
 * table; for a table it starts a job that fills FDM_Master1, and FillLookup moves those rows into
 * the combo box. BitBtn2Click stores the choice and sets Confirmed. ChoosePatchValue wraps the
 * whole run for callers and copies the result out before the dialog is destroyed.
 */
#include "client/basedata/batchupdate/AA_PatchEdit1.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "client/basedata/batchupdate/BatchUpdate.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

TFrm_AA_PatchEdit1::TFrm_AA_PatchEdit1(QWidget* owner)
    : JobDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      steps(this) {
    SetUpForm(this, QStringLiteral("Frm_AA_PatchEdit1"), QStringLiteral("批量更新"));
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Raised);
    Label4 = new QLabel(QStringLiteral("名称："), Panel1);
    Label4->setObjectName(QStringLiteral("Label4"));
    BoxGoodsFlag = new QComboBox(Panel1);
    BoxGoodsFlag->setObjectName(QStringLiteral("BoxGoodsFlag"));
    BoxGoodsFlag->setEditable(false);
    BoxGoodsFlag->setMaxVisibleItems(20);
    BoxGoodsFlag->setMinimumWidth(200);
    // Lets eventFilter see Enter before the combo box handles it.
    BoxGoodsFlag->installEventFilter(this);
    Label4->setBuddy(BoxGoodsFlag);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(14, 18, 14, 18);
    row->addWidget(Label4);
    row->addWidget(BoxGoodsFlag, 1);

    BitBtn2 = new QPushButton(DrawnIcon(IconKind::RecordSaveClose), QStringLiteral("确定(&O)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(DrawnIcon(IconKind::RecordCancel), QStringLiteral("取消(&C)"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    for (QPushButton* b : {BitBtn2, BitBtn3}) b->setMinimumSize(96, 30);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 10, 10, 10);
    lay->addWidget(Panel1);
    lay->addStretch(1);
    lay->addLayout(buttons);
    setFixedSize(347, 165);

    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_AA_PatchEdit1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

// Mode must be set before exec(), because it is read here and decides both the entries and whether
// a lookup runs.
void TFrm_AA_PatchEdit1::FirstShow() {
    CentreOnScreen();
    const PatchModeSpec spec = PatchModeOf(Mode, CycleFlagNames);
    Label4->setText(spec.label);
    BoxGoodsFlag->clear();
    for (const PatchEntry& e : spec.entries) BoxGoodsFlag->addItem(e.text, e.value);
    // An unknown mode has no entries, so the index becomes -1 and BitBtn2Click then does nothing.
    BoxGoodsFlag->setCurrentIndex(spec.entries.empty() ? -1 : spec.selected);
    BoxGoodsFlag->setFocus();
    // The caption's width is known only now; lay the row out before the first paint.
    Panel1->layout()->activate();
    // Modes with fixed entries, and unknown ones, are complete here; only the lookup modes name a
    // table.
    if (spec.table.isEmpty()) return;
    ChoiceTable = spec.table;
    ChoiceKeyField = spec.keyField;
    ChoiceShowField = spec.showField;
    ChoiceCondition = PatchLookupCondition(Mode, DepartmentCondition({gRoleName, gRightDetail, gDepartmentId}));
    // Table, key and condition are copied into the job, so it works on its own strings instead of
    // reading the dialog's members while it runs.
    StartJob(this, [this, table = ChoiceTable, key = ChoiceKeyField, condition = ChoiceCondition] {
        RunLoadJob(
            steps,
            [&] {
                GetPackData(FDM_Master1, NHP_Master1, 0, table, QStringLiteral("name,") + key, QStringLiteral(" name asc"), 1,
                            condition);
                // Filling the combo box touches widgets, so it goes through Synchronize rather
                // than running directly in the job.
                Synchronize([this] { FillLookup(); });
            },
            gTextLoading, 1);
    });
}

// Rebuilds the combo box from the rows read. The empty entry with value 0 comes first and stands
// for none, so three usable rows give four entries.
void TFrm_AA_PatchEdit1::FillLookup() {
    BoxGoodsFlag->clear();
    BoxGoodsFlag->addItem(QString(), 0);
    const int name = FDM_Master1.fieldIndex("name"), key = FDM_Master1.fieldIndex(ChoiceKeyField.toStdString());
    if (!FDM_Master1.isOpen() || name < 0 || key < 0) {
        // A failed read: the empty entry alone, not chosen.
        BoxGoodsFlag->setCurrentIndex(-1);
        return;
    }
    for (int r = 0; r < FDM_Master1.recordCount(); ++r) {
        const Value& v = FDM_Master1.valueAt(r, key);
        // A row whose key is null or not an integer is left out, as it has no id that could be
        // written.
        if (!std::holds_alternative<int64_t>(v)) continue;
        BoxGoodsFlag->addItem(QString::fromStdString(FDM_Master1.textAt(r, name)), static_cast<int>(std::get<int64_t>(v)));
    }
    // The entries hold their own text and ids now, so the table is no longer needed.
    FDM_Master1.close();
    BoxGoodsFlag->setCurrentIndex(0);
}

void TFrm_AA_PatchEdit1::BitBtn2Click() {
    // While the lookup is still running the box holds only the provisional empty entry; accepting
    // it then would clear the column by accident.
    if (RunningJobCount(this) > 0) return;
    // Nothing chosen (the lookup failed) is no choice.
    if (BoxGoodsFlag->currentIndex() < 0) return;
    ChosenId = BoxGoodsFlag->currentData().toInt();
    ChosenText = BoxGoodsFlag->currentText();
    Confirmed = true;
    accept();
}

// Enter in the combo box moves the focus to BitBtn2 and goes no further, so confirming takes a
// second key press.
bool TFrm_AA_PatchEdit1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == BoxGoodsFlag && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            BitBtn2->setFocus();
            return true;
        }
    }
    return JobDialog::eventFilter(watched, event);
}

// Writes to choice only when Confirmed was set, so a cancelled dialog leaves the caller's values
// alone. The dlg test covers a dialog destroyed together with its owner during exec().
bool ChoosePatchValue(QWidget* owner, int mode, PatchChoice& choice) {
    QPointer<TFrm_AA_PatchEdit1> dlg = new TFrm_AA_PatchEdit1(owner);
    dlg->Mode = mode;
    dlg->exec();
    const bool ok = dlg && dlg->Confirmed;
    if (ok) choice = {dlg->ChosenId, dlg->ChosenText, dlg->ChoiceShowField};
    delete dlg.data();
    return ok;
}

}  // namespace qv
