// quorvel: the desktop client. Start-up prepares the process, lets one copy
// run, checks the local databases, creates the data module, then leads
// through the connection and login dialogs to the main window.
#include <QApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QScreen>

#include "client/shell/startup/Clt_ConCfg.h"
#include "client/shell/startup/Clt_LoginUser.h"
#include "client/platform/widgets/FontSubstitutes.h"
#include "client/core/session/Globals.h"
#include "client/shell/home/HomeCommands.h"
#include "client/core/http/HttpClient.h"
#include "client/core/jobs/Jobs.h"
#include "client/shell/startup/LoginLogic.h"
#include "client/shell/main/Main.h"
#include "client/shell/wiring/ShellWiring.h"
#include "client/platform/system/SingleInstance.h"
#include "client/shell/startup/StartupLogic.h"
#include "client/core/text/TextUtils.h"
#include "client/core/session/ClientIdentity.h"
#include "client/core/jobs/WaitLoading1.h"
#include "client/core/jobs/WindowHelpers.h"

using namespace qv;

int main(int argc, char** argv) {
    // The home page's web view shares its GL context; Qt WebEngine asks for it before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The main window ends the run itself (after its exit job), never the last closed dialog.
    app.setQuitOnLastWindowClosed(false);
    InstallFontSubstitutes();
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    app.setFont(font);
    // Dates and times everywhere go through the fixed forms yyyy-mm-dd and hh:mm:ss (TextForms.h).

    SetStartupDefaults();
    // The program folder comes before the shared texts: they read its config.ini.
    gExeDir = ProgramFolderOf(QCoreApplication::applicationFilePath());
    InitGlobalTexts();
    gAppTitle = QString::fromUtf8(kAppTitle);
    app.setApplicationName(QStringLiteral("quorvel"));
    app.setApplicationDisplayName(ApplicationTitle());

    if (!CheckSingleInstance(ApplicationTitle())) return 0;
    if (const QString missing = LocalFilesProblem(gExeDir); !missing.isEmpty()) {
        ShowHint(missing);
        return 0;
    }
    gClientGuid = NewGuidString();
    RegisterShellWindows();
    HttpClient::GlobalInit();
    if (QString failure; !StartDataModule(&failure)) {
        ShowHint(failure);
        return 0;
    }

    {
        TFrm_Clt_ConCfg connect;
        connect.ConCfgMode = 0;
        connect.exec();
    }
    if (!gConnected) return 0;

    switch (CompareBuilds(gServerBuild, gClientBuild)) {
        case BuildComparison::Equal: {
            gLoginClient = LoginClientText();
            gLoginMachine = QStringLiteral("PC") + GetMachineText();
            {
                TFrm_Clt_LoginUser login;
                login.LoginMode = kLoginStartup;
                login.exec();
            }
            if (!gLoggedIn) return 0;
            auto* main = new TFrm_Main;
            Frm_Main = main;
            Frm_WaitLoading1 = new TFrm_WaitLoading1;
            // Maximised; the geometry too, for desktops without a window manager that would do it.
            if (QScreen* screen = QGuiApplication::primaryScreen()) main->setGeometry(screen->availableGeometry());
            main->showMaximized();
            app.exec();
            // The exit job has ended the loop from its last step; let it finish before its window goes.
            QDeadlineTimer deadline(5000);
            while (RunningJobCount(main) > 0 && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            delete Frm_WaitLoading1.data();
            delete main;
            return 0;
        }
        case BuildComparison::ServerNewer: {
            // The upgrade form ends the run itself: 退出系统, Esc, or its setup program started.
            QWidget* upgrade = CreateUpgradeForm();
            app.exec();
            delete upgrade;
            return 0;
        }
        case BuildComparison::ClientNewer:
            ShowHint(ClientNewerText());
            return 0;
    }
    return 0;
}
