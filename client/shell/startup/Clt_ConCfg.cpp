/*
 * Builds the server dialog and runs its connection test as a job. Widgets are touched on the main
 * thread only: the job body posts its steps there through Synchronize and reads the inputs back
 * the same way. An attempt opens the local database, fills the fields from the stored server if
 * this is the automatic first try, tests what the fields hold, stores it, and only then takes it
 * into the connection globals and closes the dialog. On failure the dialog stays open with a
 * message and the focus in the address, ready for another try.
 */
#include "client/shell/startup/Clt_ConCfg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/core/session/ClientIdentity.h"
#include "client/core/jobs/Closures.h"
#include "client/core/session/Globals.h"
#include "client/shell/startup/IniFile.h"
#include "client/platform/localdb/LocalDb.h"
#include "client/shell/startup/ShellPictures.h"
#include "client/shell/startup/ShellWidgets.h"
#include "client/shell/startup/StartupLogic.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

namespace {
QLabel* FieldLabel(const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLineEdit* FieldEdit(const char* name, const QString& hint, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(hint);
    e->setPlaceholderText(hint);
    e->setMinimumHeight(26);
    return e;
}
}  // namespace

// While gConCfgFirstShow is set the dialog gets no parent, even if an owner was passed; later ones
// belong to the owner or, without one, to the main window.
TFrm_Clt_ConCfg::TFrm_Clt_ConCfg(QWidget* owner)
    : FramelessDialog(gConCfgFirstShow ? nullptr : (owner ? owner : Frm_Main.data())), steps_(this) {
    setObjectName(QStringLiteral("Frm_Clt_ConCfg"));
    setWindowTitle(QStringLiteral("服务器配置"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QDialog#Frm_Clt_ConCfg { background: white; }"));
    steps_.setUseDialogWaitForm(true);

    const SideDialogFrame frame = BuildSideDialogFrame(this);
    Image1 = frame.picture;
    GridPanel1 = frame.panel;
    Image2 = frame.logo;
    SpeedButton1 = frame.topButton;
    QVBoxLayout* col = frame.column;
    SpeedButton1->setText(QStringLiteral("点击试用"));
    SpeedButton1->setStyleSheet(
        QStringLiteral("QToolButton { color: red; font-weight: bold; } QToolButton:disabled { color: grey; }"));
    // The demonstration server is found through the maker's web service: without it there is none to try.
    SpeedButton1->setVisible(!gMakerWebUrl.isEmpty());

    QGridLayout* grid = AddFieldGrid(col, 10, 12);
    Label12 = FieldLabel(QStringLiteral("连接方式："), "Label12", GridPanel1);
    ComboBox1 = new QComboBox(GridPanel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setToolTip(QStringLiteral("*选择一种连接到服务器的方式"));
    ComboBox1->setMinimumHeight(26);
    Label5 = FieldLabel(QStringLiteral("连接地址："), "Label5", GridPanel1);
    Edit1 = FieldEdit("Edit1", QStringLiteral("*服务器IP或域名或解析帐号"), GridPanel1);
    Label9 = FieldLabel(QStringLiteral("端口号："), "Label9", GridPanel1);
    Edit2 = FieldEdit("Edit2", QString(), GridPanel1);
    Label13 = FieldLabel(QStringLiteral("验证码："), "Label13", GridPanel1);
    Edit3 = FieldEdit("Edit3", QStringLiteral("*在服务器中设置，默认为空"), GridPanel1);
    MakePasswordBox(Edit3);
    grid->addWidget(Label12, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(Label5, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(Label9, 2, 0);
    grid->addWidget(Edit2, 2, 1);
    grid->addWidget(Label13, 3, 0);
    grid->addWidget(Edit3, 3, 1);
    col->addSpacing(16);
    AddButtonRow(col, GridPanel1, QStringLiteral("连接服务器(&O)"), &BitBtn1, &BitBtn2);
    AddDialogFooter(col, GridPanel1, &LB_CopyRight_S, &LB_OfficialURL);

    for (QWidget* w : std::initializer_list<QWidget*>{Image1, GridPanel1, Image2, Label12, Label5, Label9, Label13})
        addDragHandle(w);
    setEnterChain({ComboBox1, Edit1, Edit2, Edit3, BitBtn1});

    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_ConCfg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_ConCfg::BitBtn2Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_Clt_ConCfg::SpeedButton1Click);
}

TFrm_Clt_ConCfg::~TFrm_Clt_ConCfg() = default;

void TFrm_Clt_ConCfg::showEvent(QShowEvent* e) {
    FramelessDialog::showEvent(e);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window. They must not reset the fields or start another connect job.
    if (e->spontaneous()) return;
    centreOnScreen();
    FormShow();
}

// Mode 0 leaves the fields empty here, because the job fills them from the stored row. The other
// modes show the server in use and wait for the button.
void TFrm_Clt_ConCfg::FormShow() {
    ComboBox1->clear();
    ComboBox1->addItems({QStringLiteral("IP地址"), QStringLiteral("域名"), QStringLiteral("帐号")});
    const QString portHint = QStringLiteral("*在服务器中设置，默认") + QString::number(gServerPort);
    Edit2->setToolTip(portHint);
    Edit2->setPlaceholderText(portHint);
    if (ConCfgMode == 0) {
        StartConnectJob();
        return;
    }
    ComboBox1->setCurrentIndex(gConnectMode);
    Edit1->setText(gServerHost);
    Edit2->setText(QString::number(gServerPort));
    Edit3->setText(gServerAccessCode);
    // Once shown: the dialog hands its focus widget a focus-in as if tabbed to, which selects the
    // whole address.
    QMetaObject::invokeMethod(this, [this] { FocusAddress(0); }, Qt::QueuedConnection);
}

// Reads widgets, so it belongs on the main thread; the job calls it inside Synchronize.
ConnectInputs TFrm_Clt_ConCfg::CurrentInputs() const {
    return ConnectInputs{ComboBox1->currentIndex(), Edit1->text(), Edit2->text(), Edit3->text()};
}

void TFrm_Clt_ConCfg::BitBtn1Click() {
    // Preset to the address, so the focus goes to the port only when the check reports field 2.
    int field = 1;
    const QString problem = ConnectInputsProblem(CurrentInputs(), &field);
    if (!problem.isEmpty()) {
        ShowHint(problem);
        (field == 2 ? Edit2 : Edit1)->setFocus();
        return;
    }
    StartConnectJob();
}

void TFrm_Clt_ConCfg::BitBtn2Click() { reject(); }

void TFrm_Clt_ConCfg::SpeedButton1Click() {
    if (!ShowQuestion(QStringLiteral("是否确定连接到官方试用服务器？"))) return;
    // Index 0 is the IP entry that FormShow adds first. The filled fields then take the same check
    // and job as typed ones.
    ComboBox1->setCurrentIndex(0);
    Edit1->setText(GetDemoServerIp());
    Edit2->setText(QString::number(gServerPort));
    Edit3->clear();
    BitBtn1Click();
}

void TFrm_Clt_ConCfg::StartConnectJob() {
    StartJob(this, [this] { ConnectThread(); });
}

// Job body. Every way out of the attempt, exceptions included, ends at the code after the try
// block, so the wait window is closed and the user gets either a message or a closed dialog.
void TFrm_Clt_ConCfg::ConnectThread() {
    Synchronize([this] { ShowConnectWait(true); });
    ConnectAttempt attempt;
    // Preset because a database that fails to open or read skips the attempt without throwing;
    // this text is then what the user sees.
    attempt.message = GeneralConnectFailureText();
    ConnectInputs in;
    try {
        LocalDbConnection conn(LocalDb::ConCfg);
        const Status opened = conn.open();
        std::optional<SrvCfgRow> row;
        // A failed open is carried on as the read status, so one test covers both.
        const Status read = opened ? ReadSrvCfg(conn, row) : opened;
        if (read) {
            // Only the first automatic try loads the stored server. On a retry in mode 0 the
            // fields hold what the user has typed since, and filling them again would overwrite
            // it.
            if (ConCfgMode == 0 && !ConnectTried) {
                const ConnectInputs stored = InputsFromStored(row);
                int port = 0;
                ParseWholeNumber(stored.port, &port);
                _di_TThreadProcedure fill;
                Synchronize(MakeSyncProcedure4(
                    fill, [this](int m, QString h, int p, QString c) { FillInputs(m, h, p, c); }, stored.mode,
                    stored.address, port, stored.accessCode));
            }
            // Read back from the widgets even after the fill, so what is tested and stored is what
            // the dialog shows. The step writes to a local by reference, which relies on
            // Synchronize returning only when the step has run.
            Synchronize([this, &in] { in = CurrentInputs(); });
            attempt = TryConnect(NHP_Conn, in, LoadConnectCredentials(ConfigIniPath()));
            // A server that answers but cannot be stored counts as a failure, and UseConnection
            // below is then not reached.
            if (attempt.ok && !StoreServer(conn, in)) {
                attempt.ok = false;
                attempt.message = GeneralConnectFailureText();
            }
        }
    } catch (...) {
        attempt.ok = false;
        attempt.message = GeneralConnectFailureText();
    }
    // Set after failures too, which is what lets a retry keep the typed fields.
    ConnectTried = true;
    Synchronize([this] { ShowConnectWait(false); });
    if (attempt.ok) {
        UseConnection(in, attempt.baseUrl);
        // After a change of server the login carries the new server's port.
        if (ConCfgMode != 0) gLoginClient = LoginClientText();
        Synchronize([this] { CloseDialog(); });
    } else {
        _di_TThreadProcedure show;
        Synchronize(MakeSyncProcedure1Str(show, [this](QString t) { ShowResult(t); }, attempt.message));
        Synchronize([this] { FocusAddress(0); });
    }
}

void TFrm_Clt_ConCfg::ShowConnectWait(bool on) { steps_.SetWaiting(on, on ? gTextConnecting : QString()); }

void TFrm_Clt_ConCfg::FillInputs(int mode, const QString& host, int port, const QString& accessCode) {
    // A stored mode outside the list falls back to the first entry: with three entries, 2 is kept
    // while 3 or -1 becomes 0.
    ComboBox1->setCurrentIndex(mode >= 0 && mode < ComboBox1->count() ? mode : 0);
    Edit1->setText(host);
    Edit2->setText(QString::number(port));
    Edit3->setText(accessCode);
}

// Over this dialog: at the first start it may not be the active window yet, and a box
// without an owner opens wherever the desktop puts it.
void TFrm_Clt_ConCfg::ShowResult(const QString& text) { ShowHint(text, this); }

// Puts the cursor behind the last character with nothing selected, so typing adds to the address
// instead of replacing it.
void TFrm_Clt_ConCfg::FocusAddress(int) {
    Edit1->setFocus();
    Edit1->setCursorPosition(Edit1->text().size());
}

void TFrm_Clt_ConCfg::CloseDialog() { accept(); }

// Accepting and rejecting both pass through here, so the first-show state ends however the dialog
// is closed.
void TFrm_Clt_ConCfg::done(int r) {
    gConCfgFirstShow = false;
    FramelessDialog::done(r);
}

}  // namespace qv
