#include "client/shell/wiring/Startup.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QScreen>
#include <exception>
#include <memory>

#include "client/core/errorlog/CrashLog.h"
#include "client/core/http/HttpClient.h"
#include "client/core/jobs/DesktopOpenBoxes.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WaitLoading1.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/session/ClientIdentity.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/platform/system/SingleInstance.h"
#include "client/platform/widgets/FontSubstitutes.h"
#include "client/platform/widgets/QtChinese.h"
#include "client/shell/home/HomeCommands.h"
#include "client/shell/main/Main.h"
#include "client/shell/startup/Clt_ConCfg.h"
#include "client/shell/startup/Clt_LoginUser.h"
#include "client/shell/startup/LoginLogic.h"
#include "client/shell/startup/ShellPictures.h"
#include "client/shell/startup/StartupLogic.h"
#include "client/shell/wiring/ShellWiring.h"
#include "client/core/jobs/ReadRefusalBoxes.h"

namespace qv {

namespace {

void Prepare() {
    // Before any window: the boxes of the start-up steps carry it too.
    QApplication::setWindowIcon(ProgramIcon());
    InstallFontSubstitutes();
    InstallQtChineseTexts();
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    // Dates and times everywhere go through the fixed forms yyyy-mm-dd and hh:mm:ss (TextForms.h).
    SetStartupDefaults();
    // The program folder comes before the shared texts: they read its config.ini.
    gExeDir = ProgramFolderOf(QCoreApplication::applicationFilePath());
    // From here on a crash leaves its line in the error log instead of vanishing without a word.
    InstallCrashLog(gExeDir, &gAccountId, &gOperatorId);
    InitGlobalTexts();
    // A read the server refuses says so in a box instead of leaving its list empty.
    InstallReadRefusalBoxes();
    // A file or an address the desktop's opener finds no program for is said so, with its path.
    InstallDesktopOpenBoxes();
    gAppTitle = QString::fromUtf8(kAppTitle);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvel"));
}

QString DataModule() {
    RegisterShellWindows();
    HttpClient::GlobalInit();
    QString failure;
    return StartDataModule(&failure) ? QString() : failure;
}

void Connect() {
    TFrm_Clt_ConCfg connect;
    connect.ConCfgMode = 0;
    connect.exec();
}

void Login() {
    gLoginClient = LoginClientText();
    gLoginMachine = QStringLiteral("PC") + GetMachineText();
    TFrm_Clt_LoginUser login;
    login.LoginMode = kLoginStartup;
    login.exec();
}

// The main window and the shared wait window go with the run, however it ends.
struct MainWindows {
    std::unique_ptr<TFrm_Main> main;
    ~MainWindows() {
        // The exit job has ended the loop from its last step; let it finish before its window goes.
        QDeadlineTimer deadline(5000);
        while (main && RunningJobCount(main.get()) > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        delete Frm_WaitLoading1.data();
        Frm_WaitLoading1 = nullptr;
        main.reset();
        Frm_Main = nullptr;
    }
};

void RunMain() {
    MainWindows windows;
    windows.main = std::make_unique<TFrm_Main>();
    Frm_Main = windows.main.get();
    Frm_WaitLoading1 = new TFrm_WaitLoading1;
    // Maximised; the geometry too, for desktops without a window manager that would do it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) windows.main->setGeometry(screen->availableGeometry());
    windows.main->showMaximized();
    QApplication::exec();
}

void RunUpgrade() {
    // The upgrade form ends the run itself: 退出系统, Esc, or its setup program started.
    std::unique_ptr<QWidget> upgrade(CreateUpgradeForm());
    QApplication::exec();
}

}  // namespace

StartupSteps ProgramStartupSteps() {
    StartupSteps s;
    s.prepare = Prepare;
    s.singleCopy = [] { return CheckSingleInstance(ApplicationTitle()); };
    s.localFiles = [] { return LocalFilesProblem(gExeDir); };
    s.dataModule = DataModule;
    s.connect = Connect;
    s.login = Login;
    s.runMain = RunMain;
    s.runUpgrade = RunUpgrade;
    return s;
}

namespace {

int RunSteps(const StartupSteps& steps) {
    steps.prepare();
    if (!steps.singleCopy()) return kExitAnotherCopyRuns;
    if (const QString missing = steps.localFiles(); !missing.isEmpty()) {
        ShowHint(missing);
        return 0;
    }
    gClientGuid = NewGuidString();
    if (const QString failure = steps.dataModule(); !failure.isEmpty()) {
        ShowHint(failure);
        return 0;
    }
    steps.connect();
    if (!gConnected) return 0;
    switch (CompareBuilds(gServerBuild, gClientBuild)) {
        case BuildComparison::Equal:
            steps.login();
            if (gLoggedIn) steps.runMain();
            return 0;
        case BuildComparison::ServerNewer:
            steps.runUpgrade();
            return 0;
        case BuildComparison::ClientNewer:
            ShowHint(ClientNewerText());
            return 0;
    }
    return 0;
}

QString StartupFailureText(const QString& detail) { return QStringLiteral("系统启动失败！详细信息：") + detail; }

}  // namespace

int RunStartup(const StartupSteps& steps) {
    // Whatever escapes a step (also from the event loops inside the dialogs and the main
    // window) is said once; the windows of the failed step have gone with it.
    try {
        return RunSteps(steps);
    } catch (const std::exception& e) {
        ShowHint(StartupFailureText(QString::fromUtf8(e.what())));
    } catch (...) {
        ShowHint(StartupFailureText(QStringLiteral("未知错误")));
    }
    return 0;
}

}  // namespace qv
