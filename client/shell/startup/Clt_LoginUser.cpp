/*
 * Builds the login dialog, sets it up for its LoginMode and runs the login as a job. The button
 * copies the inputs on the main thread, and the job works from those copies, sending its window
 * steps back through Synchronize. A successful login updates the session globals first, then the
 * remembered login, which is built from them, and closes the dialog last. A refused one shows its
 * message and leaves the dialog open. The two boxes keep the chosen ids as their tags, and those
 * ids, not the visible names, go into the request.
 */
#include "client/shell/startup/Clt_LoginUser.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/platform/widgets/ActivityIndicator.h"
#include "client/core/requests/BillRequests.h"
#include "client/shell/startup/ClientSettings.h"
#include "client/core/jobs/Closures.h"
#include "client/shell/startup/Clt_ConCfg.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/core/session/Clt_DM2.h"
#include "client/platform/widgets/grid/GridStyles.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/shell/startup/ShellExit.h"
#include "client/shell/startup/ShellPictures.h"
#include "client/shell/startup/ShellWidgets.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/jobs/WaitLoading1.h"

namespace qv {

namespace {

QLabel* BoldLabel(const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

}  // namespace

// With gLoginFirstShow set the dialog has no parent, whatever owner is passed; afterwards it
// belongs to the owner or the main window.
TFrm_Clt_LoginUser::TFrm_Clt_LoginUser(QWidget* owner)
    : FramelessDialog(gLoginFirstShow ? nullptr : (owner ? owner : Frm_Main.data())), steps_(this) {
    setObjectName(QStringLiteral("Frm_Clt_LoginUser"));
    setWindowTitle(QStringLiteral("系统登陆"));
    setStyleSheet(QStringLiteral("QDialog#Frm_Clt_LoginUser { background: white; }"));
    steps_.setUseDialogWaitForm(true);

    const SideDialogFrame frame = BuildSideDialogFrame(this);
    Image1 = frame.picture;
    GridPanel1 = frame.panel;
    Image2 = frame.logo;
    SpeedButton1 = frame.topButton;
    QVBoxLayout* col = frame.column;
    LB_Ver = new ClickLabel(QString(), Image1);
    LB_Ver->setObjectName(QStringLiteral("LB_Ver"));
    LB_Ver->setStyleSheet(QStringLiteral("color: white;"));
    LB_Ver->move(8, 6);
    connect(LB_Ver, &ClickLabel::clicked, this, &TFrm_Clt_LoginUser::LB_VerClick);
    SpeedButton1->setText(QStringLiteral("服务器配置"));
    SpeedButton1->setIcon(DrawnIcon(IconKind::ServerConfig));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Hidden by default; FormShow brings it back for the start-up login alone, so the server
    // cannot be changed from here in a running session.
    SpeedButton1->hide();

    QGridLayout* grid = AddFieldGrid(col, 14, 14);
    Label4 = BoldLabel(QStringLiteral("账   套："), "Label4", GridPanel1);
    Box_LoginAct = new PopupEdit(GridPanel1);
    Box_LoginAct->setObjectName(QStringLiteral("Box_LoginAct"));
    Box_LoginAct->setPlaceholderText(QStringLiteral("请选择账套"));
    Label1 = BoldLabel(QStringLiteral("操作员："), "Label1", GridPanel1);
    Box_LoginUser = new PopupEdit(GridPanel1);
    Box_LoginUser->setObjectName(QStringLiteral("Box_LoginUser"));
    Box_LoginUser->setPlaceholderText(QStringLiteral("请选择操作员"));
    Label2 = BoldLabel(QStringLiteral("密   码："), "Label2", GridPanel1);
    MaskEdit1 = new QLineEdit(GridPanel1);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MakePasswordBox(MaskEdit1);
    MaskEdit1->setPlaceholderText(QStringLiteral("请输入密码"));
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{Box_LoginAct, Box_LoginUser}) {
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
    }
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{Box_LoginAct, Box_LoginUser, MaskEdit1})
        e->setMinimumHeight(28);
    grid->addWidget(Label4, 0, 0);
    grid->addWidget(Box_LoginAct, 0, 1);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(Box_LoginUser, 1, 1);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(MaskEdit1, 2, 1);
    col->addSpacing(14);
    AddButtonRow(col, GridPanel1, QStringLiteral("登陆(&O)"), &BitBtn1, &BitBtn2);
    CheckBox1 = new QCheckBox(QStringLiteral("记住密码"), GridPanel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setStyleSheet(QStringLiteral("color: grey;"));
    col->addWidget(CheckBox1, 0, Qt::AlignRight);
    AddDialogFooter(col, GridPanel1, &LB_CopyRight_S, &LB_OfficialURL);

    BuildPickerPanel();

    for (QWidget* w : std::initializer_list<QWidget*>{Image1, GridPanel1, Image2, Label4, Label1, Label2})
        addDragHandle(w);
    // Enter in the password box reaches the default button 登陆: one login per key press.
    setEnterChain({Box_LoginAct, Box_LoginUser, MaskEdit1});

    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::BitBtn2Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_Clt_LoginUser::SpeedButton1Click);
    connect(Box_LoginAct, &PopupEdit::initPopup, this, &TFrm_Clt_LoginUser::Box_LoginActPropertiesInitPopup);
    connect(Box_LoginUser, &PopupEdit::initPopup, this, &TFrm_Clt_LoginUser::Box_LoginUserPropertiesInitPopup);
}

TFrm_Clt_LoginUser::~TFrm_Clt_LoginUser() {
    // The model is a child object and is deleted by the base class, after the member FDM_Pop is
    // gone. It has to let go of the table here, while both still exist.
    if (popModel_) popModel_->detach();
}

void TFrm_Clt_LoginUser::showEvent(QShowEvent* e) {
    FramelessDialog::showEvent(e);
    // Only shows made by the program set the dialog up. That includes the show() at the end of
    // SpeedButton1Click, so the version line and the remembered login are read again after a visit
    // to the server settings.
    if (e->spontaneous()) return;
    centreOnScreen();
    FormShow();
}

void TFrm_Clt_LoginUser::FormShow() {
    if (LoginMode == kLoginStartup) SpeedButton1->show();
    LB_Ver->setText(QStringLiteral("V") + VersionText() + QStringLiteral("(Build") + QString::number(gClientBuild) +
                    QStringLiteral(")[A") + QString::number(gServerActDbVersion) + QStringLiteral("-S") +
                    QString::number(gServerSysDbVersion) + u']');
    LB_Ver->adjustSize();
    // A lock accepts only the operator of the running session: both choices come from the globals
    // and are disabled, leaving the password to type. The return keeps the clearing below from
    // wiping them.
    if (LoginMode == kLoginLock) {
        setWindowTitle(QStringLiteral("离开锁定"));
        Box_LoginAct->setChoice(gAccountName, gAccountId);
        Box_LoginUser->setChoice(gOperatorName, gOperatorId);
        Box_LoginAct->setEnabled(false);
        Box_LoginUser->setEnabled(false);
        MaskEdit1->clear();
        CheckBox1->setEnabled(false);
        MaskEdit1->setFocus();
        return;
    }
    Box_LoginAct->clearChoice();
    Box_LoginUser->clearChoice();
    MaskEdit1->clear();
    if (LoginMode == kLoginChangeOperator) {
        Box_LoginAct->setChoice(gAccountName, gAccountId);
        Box_LoginUser->setFocus();
    } else if (LoginMode == kLoginStartup) {
        const RememberedLogin r = ReadRememberedLogin(ConfigIniPath());
        // The ids decide, not the names. With dbid 3 and myid 0 the account set is filled in and
        // the focus waits in the operator box; with dbid 0 everything stays blank even if names
        // are stored. With both ids present the focus is on the login button.
        if (r.dbid > 0) {
            Box_LoginAct->setChoice(r.dbname, r.dbid);
            if (r.myid >= 1) {
                Box_LoginUser->setChoice(r.myname, r.myid);
                MaskEdit1->setText(r.password);
                CheckBox1->setChecked(true);
                BitBtn1->setFocus();
            } else {
                Box_LoginUser->setFocus();
            }
        } else {
            Box_LoginAct->setFocus();
        }
    } else {
        Box_LoginAct->setFocus();
    }
}

// Checks only that both boxes show a choice; the password is passed on as typed, even when empty.
void TFrm_Clt_LoginUser::BitBtn1Click() {
    if (Box_LoginAct->text().isEmpty()) {
        ShowHint(QStringLiteral("账套不能为空，请重新选择！"));
        return;
    }
    if (Box_LoginUser->text().isEmpty()) {
        ShowHint(QStringLiteral("操作员不能为空，请重新选择！"));
        return;
    }
    StartLoginThread();
}

// Everything the job needs is copied here on the main thread, so it never reads a widget.
// handingOverId is the operator of the session so far, taken before a successful login replaces
// gOperatorId.
void TFrm_Clt_LoginUser::StartLoginThread() {
    request_.mode = LoginMode;
    request_.accountId = Box_LoginAct->tag();
    request_.operatorId = Box_LoginUser->tag();
    request_.handingOverId = gOperatorId;
    request_.password = MaskEdit1->text();
    accountName_ = Box_LoginAct->text();
    operatorName_ = Box_LoginUser->text();
    remember_ = CheckBox1->isChecked();
    StartJob(this, [this] { LoginThread(); });
}

// Job body. The wait window is closed before any message appears, and a failed login returns
// early, before the globals and the ini file are touched.
void TFrm_Clt_LoginUser::LoginThread() {
    _di_TThreadProcedure wait;
    Synchronize(MakeSyncProcedure2(wait, [this](bool on, QString t) { ShowLoginWait(on, t); }, true,
                                   QStringLiteral("正在登陆系统，请稍候......")));
    LoginOutcome out;
    // Stays in place when PostLogin throws, because the assignment to out is then skipped.
    out.message = QStringLiteral("登陆错误！");
    try {
        // Taken after the wait has started, so it names this login's wait. In a new dialog the
        // start makes the counter 1 and the end makes it 2; a queued notice carrying 1 that
        // arrives after the end no longer matches and is dropped.
        const int round = waitRound_;
        // Posted, not synchronised: the request goes on waiting for its reply meanwhile.
        const auto queued = [this, round] {
            QMetaObject::invokeMethod(this, [this, round] { ShowLoginQueued(round); }, Qt::QueuedConnection);
        };
        // PostLogin gets Synchronize as its way to run steps on the main thread, and a separate
        // callback for the queue notice.
        out = PostLogin(NHP_User, request_, [](const std::function<void()>& step) { Synchronize(step); }, queued);
    } catch (...) {
        Synchronize([] { gLoggedIn = false; });
    }
    Synchronize(MakeSyncProcedure2(wait, [this](bool on, QString t) { ShowLoginWait(on, t); }, false, QString()));
    _di_TThreadProcedure show;
    if (!out.loggedIn) {
        Synchronize(MakeSyncProcedure1Str(show, [this](QString t) { ShowResult(t); }, out.message));
        return;
    }
    // A successful login can bring a message too; it is shown before the session globals change.
    if (!out.message.isEmpty())
        Synchronize(MakeSyncProcedure1Str(show, [this](QString t) { ShowResult(t); }, out.message));
    // On the main thread, and only what changed: after a lock the session is the same, and the
    // jobs of the open windows go on reading it.
    Synchronize([this] {
        if (gAccountName != accountName_) gAccountName = accountName_;
        if (gAccountId != request_.accountId) gAccountId = request_.accountId;
        if (gOperatorName != operatorName_) gOperatorName = operatorName_;
        if (gOperatorId != request_.operatorId) gOperatorId = request_.operatorId;
    });
    // Unlocking leaves the ini file alone, since its check box is disabled and expresses no
    // choice. In the other modes an unticked box overwrites the remembered login with blanks.
    if (LoginMode != kLoginLock) {
        RememberedLogin r{gAccountId, gAccountName, gOperatorId, gOperatorName, request_.password};
        WriteRememberedLogin(ConfigIniPath(), r, remember_);
    }
    Synchronize([this] { CloseDialog(); });
}

// Runs once for the start and once for the end of a wait. The count changes on the main thread,
// where ShowLoginQueued compares it.
void TFrm_Clt_LoginUser::ShowLoginWait(bool on, const QString& text) {
    steps_.SetWaiting(on, text);
    ++waitRound_;
}

// The server said the login waits its turn for the password check (many log in at once): the
// wait window says so while its time counts on, as long as it is this login's wait.
void TFrm_Clt_LoginUser::ShowLoginQueued(int round) {
    if (round == waitRound_ && gDialogWaitForm)
        gDialogWaitForm->LB_Content->setText(QStringLiteral("正在排队等候登陆，请稍候......"));
}

void TFrm_Clt_LoginUser::ShowResult(const QString& text) { ShowHint(text); }

void TFrm_Clt_LoginUser::CloseDialog() { accept(); }

// At start-up and on a change of operator, cancelling just closes the dialog and the caller
// carries on. In the lock and after a logout there is no session to return to without a password,
// so leaving means ending the program, after a question. The lock still holds a session and logs
// it out first.
void TFrm_Clt_LoginUser::BitBtn2Click() {
    if (LoginMode == kLoginStartup || LoginMode == kLoginChangeOperator) {
        reject();
        return;
    }
    if (!ShowQuestion(QStringLiteral("是否确定退出？"))) return;
    if (LoginMode == kLoginLock) SendLogout(NHP_User);
    TerminateApplication();
}

void TFrm_Clt_LoginUser::SpeedButton1Click() {
    // Makes the settings dialog parentless, so it does not hang on this window, which is about to
    // be hidden.
    gConCfgFirstShow = true;
    gConnected = false;
    // Hidden without ending this dialog's own modal loop.
    QWidget::setVisible(false);
    {
        // The inner scope destroys the settings dialog before the login dialog shows itself again.
        TFrm_Clt_ConCfg dlg(this);
        dlg.ConCfgMode = 2;
        dlg.exec();
    }
    show();
    gConnected = true;
}

void TFrm_Clt_LoginUser::LB_VerClick() { ShowHint(LB_Ver->text()); }

void TFrm_Clt_LoginUser::done(int r) {
    // Cleared on acceptance and rejection alike, so a later login dialog gets a parent.
    gLoginFirstShow = false;
    FramelessDialog::done(r);
}

}  // namespace qv
