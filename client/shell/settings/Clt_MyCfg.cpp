/*
 * Lets the logged-in operator edit idle minutes and a print way, and saves both for that operator.
 * The first show fills the minutes from the session and starts a job that reads the print ways;
 * the combo box is filled once they have arrived. A save copies the inputs out of the widgets
 * first, and its job then works only with those copies. The session globals are both the source of
 * the initial choice and the target of the save, and both jobs report through the same steps
 * object.
 */
#include "client/shell/settings/Clt_MyCfg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>

#include "client/core/session/Globals.h"
#include "client/core/jobs/Jobs.h"
#include "client/shell/settings/MyCfgRequests.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

TFrm_Clt_MyCfg::TFrm_Clt_MyCfg(QWidget* owner)
    : JobDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      steps(this) {
    SetUpForm(this, QStringLiteral("Frm_Clt_MyCfg"), QStringLiteral("我的设置"));
    setFixedSize(330, 150);

    auto* l1 = new QLabel(QStringLiteral("离开锁定时间："), this);
    l1->setGeometry(16, 20, 96, 22);
    l1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(116, 20, 190, 22);
    auto* l2 = new QLabel(QStringLiteral("打印通道："), this);
    l2->setGeometry(16, 54, 96, 22);
    l2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(116, 54, 190, 22);
    ComboBox1->setEditable(false);
    ComboBox1->setMaxVisibleItems(20);

    BitBtn1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(116, 100, 90, 30);
    BitBtn2 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(216, 100, 90, 30);
    // Without this, Enter could press a button of the dialog; eventFilter gives Enter its own
    // meaning in each input.
    for (QPushButton* b : {BitBtn1, BitBtn2}) b->setAutoDefault(false);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_MyCfg::StartSaveJob);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Edit1, &QLineEdit::editingFinished, this, &TFrm_Clt_MyCfg::Edit1Exit);
    Edit1->installEventFilter(this);
    ComboBox1->installEventFilter(this);

    steps.setFirstEdit(Edit1);
}

TFrm_Clt_MyCfg::~TFrm_Clt_MyCfg() = default;

void TFrm_Clt_MyCfg::FirstShow() {
    CentreOnScreen();
    // The minutes come from the session, so they are shown without waiting for the load job.
    Edit1->setText(QString::number(gIdleLockMinutes));
    StartLoadJob();
}

bool TFrm_Clt_MyCfg::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Edit1) {
                // The key is consumed here and never reaches the edit, so the text is normalised
                // by a direct call before the focus moves on.
                Edit1Exit();
                ComboBox1->setFocus();
                return true;
            }
            if (watched == ComboBox1) {
                // Enter in the last input saves, just as the save button does.
                StartSaveJob();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TFrm_Clt_MyCfg::Edit1Exit() {
    const QString fixed = NormalizeIdleMinutesText(Edit1->text());
    // Text is set only when it differs, because setText moves the cursor and clears the undo
    // history.
    if (fixed != Edit1->text()) Edit1->setText(fixed);
}

int TFrm_Clt_MyCfg::ChosenPrintWayId() const {
    // With nothing selected the index is -1 and the id is 0, the same as for the empty entry. This
    // happens when the session's print way is missing from the list: findData then returns -1.
    return ComboBox1->currentIndex() < 0 ? 0 : ComboBox1->currentData().toInt();
}

QString TFrm_Clt_MyCfg::ChosenPrintWayName() const {
    return ComboBox1->currentIndex() < 0 ? QString() : ComboBox1->currentText();
}

void TFrm_Clt_MyCfg::FillPrintWayList() {
    ComboBox1->clear();
    // The empty entry carries the id 0, so findData(0) selects it when the session has no print
    // way.
    ComboBox1->addItem(QString(), 0);
    const int id = FDM_Master1.fieldIndex("printwayid"), name = FDM_Master1.fieldIndex("name");
    if (FDM_Master1.isOpen() && id >= 0 && name >= 0) {
        for (int r = 0; r < FDM_Master1.recordCount(); ++r) {
            const Value& v = FDM_Master1.valueAt(r, id);
            // A row whose id is not an integer, such as a null, is left out, since the id is what
            // a save sends.
            if (!std::holds_alternative<int64_t>(v)) continue;
            ComboBox1->addItem(QString::fromStdString(FDM_Master1.textAt(r, name)),
                               static_cast<int>(std::get<int64_t>(v)));
        }
    }
    // A print way no longer in use leaves nothing selected.
    ComboBox1->setCurrentIndex(ComboBox1->findData(gPrintWayId > 0 ? gPrintWayId : 0));
}

void TFrm_Clt_MyCfg::StartLoadJob() {
    // The request runs inside the job; only the filling of the combo box goes through Synchronize,
    // because widgets belong to the main thread.
    StartJob(this, [this] {
        RunLoadJob(steps, [this] {
            LoadPrintWays(FDM_Master1, NHP_Master1);
            Synchronize([this] { FillPrintWayList(); });
        });
    });
}

void TFrm_Clt_MyCfg::StartSaveJob() {
    // Normalises the minutes here too, so the text is corrected before it is read, whichever way
    // the save was started.
    Edit1Exit();
    // What the job sends is taken from the dialog here, on the main thread.
    const int minutes = IdleMinutesOf(Edit1->text());
    const int wayId = ChosenPrintWayId();
    // The name is dropped when the id is 0, so the session's id and name always describe the same
    // choice.
    const QString wayName = wayId > 0 ? ChosenPrintWayName() : QString();
    const int op = gOperatorId;
    StartJob(this, [this, minutes, wayId, wayName, op] {
        SaveJobSteps s;
        s.save = [this, minutes, wayId, op] { return SaveOwnSettings(NHP_Edit1, FDM_Edit1, op, minutes, wayId); };
        // Takes the copied values, not the widgets, so the session receives exactly what was sent.
        s.carryIntoList = [minutes, wayId, wayName] {
            gIdleLockMinutes = minutes;
            gPrintWayId = wayId;
            gPrintWayName = wayName;
        };
        s.closeEditor = [this] { accept(); };
        RunSaveJob(steps, SaveEnd::Close, s);
    });
}

}  // namespace qv
