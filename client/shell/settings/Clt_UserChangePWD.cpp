/*
 * Builds a fixed-size password dialog and sends its request from a background job. Both action
 * buttons end in StartSaveJob: saving first passes the local check and sets PwdEditFlag to 2,
 * while resetting asks for confirmation and sets it to 0. The job works on copies of the texts and
 * returns to the window through Synchronize. An empty result closes the dialog as accepted; any
 * other result is shown and the dialog stays open for another try.
 */
#include "client/shell/settings/Clt_UserChangePWD.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>

#include "client/core/requests/BillRequests.h"
#include "client/core/session/Globals.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

namespace {
// Shared by the edits' own limit and the check below, so the two cannot drift apart. QString
// counts UTF-16 units, so a character outside the basic plane uses two of the 50.
constexpr int kMaxPasswordLength = 50;
}

// Two empty texts are equal and short enough, so they pass: an empty new password is not refused
// here.
QString CheckNewPassword(const QString& newPwd, const QString& repeat) {
    if (newPwd != repeat) return QStringLiteral("两次新密码不一致，请重新输入！");
    // Equality is settled by now, so measuring one text covers both. 50 units pass and 51 are
    // refused; the edits already cut their input at 50, so this matters to callers that pass other
    // strings.
    if (newPwd.size() > kMaxPasswordLength) return QStringLiteral("新密码内容太长，请重新输入！");
    return QString();
}

TFrm_Clt_UserChangePWD::TFrm_Clt_UserChangePWD(QWidget* owner)
    : JobDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      steps(this) {
    SetUpForm(this, QStringLiteral("Frm_Clt_UserChangePWD"), QStringLiteral("更改登陆密码"));
    setFixedSize(400, 210);
    AskQuestion = [](const QString& q) { return ShowQuestion(q); };

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(10, 10, 270, 150);
    struct Row {
        const char* caption;
        // The address of the member, so that the loop can store each new edit in it; the code
        // after the loop relies on all four being set.
        QLineEdit** edit;
        const char* name;
    };
    const Row rows[] = {{"操作员：", &ComboBox1, "ComboBox1"},
                        {"旧密码：", &MaskEdit1, "MaskEdit1"},
                        {"新密码：", &MaskEdit2, "MaskEdit2"},
                        {"重复新密码：", &MaskEdit3, "MaskEdit3"}};
    // The rows start at 14, 46, 78 and 110; the last one ends at 132, inside the panel's height of
    // 150.
    int y = 14;
    for (const Row& r : rows) {
        auto* l = new QLabel(QString::fromUtf8(r.caption), panel);
        l->setGeometry(8, y, 84, 22);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* e = new QLineEdit(panel);
        e->setObjectName(QString::fromLatin1(r.name));
        e->setGeometry(96, y, 160, 22);
        e->setMaxLength(kMaxPasswordLength);
        e->installEventFilter(this);
        *r.edit = e;
        y += 32;
    }
    ComboBox1->setReadOnly(true);
    for (QLineEdit* e : {MaskEdit1, MaskEdit2, MaskEdit3}) {
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));  // "*"
    }

    SpeedButton1 = new QPushButton(QStringLiteral("重置密码为空"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(288, 10, 104, 24);
    SpeedButton1->setFlat(true);
    SpeedButton1->setAutoDefault(false);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setStyleSheet(QStringLiteral("QPushButton { color: #0000ff; border: 1px solid transparent; }"
                                               "QPushButton:hover { border: 1px solid #8ca0d0; background: #eef2fb; }"));
    BitBtn1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(200, 170, 90, 30);
    BitBtn2 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(300, 170, 90, 30);
    // Push buttons in a dialog are auto-default unless told otherwise, and QDialog would then
    // click one of them on Enter.
    for (QPushButton* b : {BitBtn1, BitBtn2}) b->setAutoDefault(false);
    BitBtn1->installEventFilter(this);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_UserChangePWD::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrm_Clt_UserChangePWD::SpeedButton1Click);
}

// The name is read from the session here and not in the constructor. The focus is set explicitly
// because the read-only name field comes first and could take it.
void TFrm_Clt_UserChangePWD::FirstShow() {
    CentreOnScreen();
    ComboBox1->setText(gOperatorName);
    MaskEdit1->setFocus();
}

// Watches the four edits and the save button, the objects that got this filter in the constructor.
// Returning true consumes the key, so QDialog does not handle the same Enter again; other keys and
// events go on to the base class.
bool TFrm_Clt_UserChangePWD::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Qt reports the main key as Key_Return and the keypad's as Key_Enter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter walks down the fields; from the last one it only focuses 保存.
            QWidget* next = watched == ComboBox1   ? static_cast<QWidget*>(MaskEdit1)
                            : watched == MaskEdit1 ? static_cast<QWidget*>(MaskEdit2)
                            : watched == MaskEdit2 ? static_cast<QWidget*>(MaskEdit3)
                            : watched == MaskEdit3 ? static_cast<QWidget*>(BitBtn1)
                                                   : nullptr;
            if (next) {
                next->setFocus();
                return true;
            }
            // The focused 保存 takes Enter; no button is the dialog's default, so Enter never saves elsewhere.
            if (watched == BitBtn1) {
                BitBtn1->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TFrm_Clt_UserChangePWD::BitBtn1Click() {
    const QString refusal = CheckNewPassword(MaskEdit2->text(), MaskEdit3->text());
    if (!refusal.isEmpty()) {
        ShowHint(refusal);
        MaskEdit2->setFocus();
        return;
    }
    // Must be set before StartSaveJob, which copies the flag for the job. Setting it on each path
    // also undoes the 0 left by an earlier reset that failed.
    PwdEditFlag = 2;
    StartSaveJob();
}

// Skips CheckNewPassword, since the new-password fields play no part in the decision to reset.
// Declining the question leaves the flag and the dialog as they were.
void TFrm_Clt_UserChangePWD::SpeedButton1Click() {
    if (!AskQuestion(QStringLiteral("是否确定重置登陆密码为空？"))) return;
    PwdEditFlag = 0;
    StartSaveJob();
}

void TFrm_Clt_UserChangePWD::StartSaveJob() {
    // The texts are taken here, on the main thread; they never leave this dialog but in the request.
    const int flag = PwdEditFlag;
    const QString oldPwd = MaskEdit1->text(), newPwd = MaskEdit2->text();
    const int op = gOperatorId;
    StartJob(this, [this, flag, oldPwd, newPwd, op] {
        // Starts as the failure text, so an exception from the request leaves a message to show.
        // With flag 0 a throw ends in "重置密码失败！".
        QString result = flag == 0 ? QStringLiteral("重置密码失败！") : QStringLiteral("修改密码失败！");
        try {
            // If this call throws, the request is skipped and the outer catch carries on to the
            // closing steps with the failure text still in place.
            Synchronize([this] { steps.SetWaiting(true, gTextSaving); });
            try {
                result = ChangeLoginPwd(NHP_Edit1, flag, oldPwd, newPwd, op);
            } catch (...) {
            }
        } catch (...) {
        }
        try {
            // The wait state ends before the hint or accept(), so neither happens behind the wait
            // window.
            Synchronize([this] { steps.SetWaiting(false, QString()); });
            if (!result.isEmpty()) Synchronize([result] { ShowHint(result); });
            else Synchronize([this] { accept(); });
        } catch (...) {
        }
    });
}

}  // namespace qv
