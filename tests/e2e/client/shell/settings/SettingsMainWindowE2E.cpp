// The shell's windows wired into the real main window as the program wires them, against
// the real server: the first load opens the home page, a title saved in 系统设置 becomes the
// main window's caption, a backup made from the ribbon downloads byte for byte, and
// 刷新电脑时间 asks a time server on loopback.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>

#include "client/shell/wiring/ModuleWiring.h"
#include "client/shell/settings/Clt_SysCfg.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/core/jobs/Jobs.h"
#include "client/shell/main/Main.h"
#include "client/shell/main/ModuleCommands.h"
#include "client/platform/widgets/PageStrip.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/settings/ServerToolRequests.h"
#include "client/shell/settings/ServerTools.h"
#include "client/shell/settings/SettingsCommands.h"
#include "tests/e2e/client/shell/settings/SettingsE2e.h"
#include "client/shell/wiring/ShellWiring.h"
#include "tests/support/client/SntpTestServers.h"
#include "client/core/jobs/WaitLoading1.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/MainWindowTest.h"

using namespace qv;
using namespace qv::test;

namespace {

// Adds the real main window and the shell's wiring to the logged-in server. A test begins only
// when the first load is over, so its commands do not run into that load.
class MainWindowCommands : public SettingsE2e {
protected:
    void SetUp() override {
        SettingsE2e::SetUp();
        // A fatal failure in the base SetUp ends only that function, so it has to be asked for
        // here before a window is built without a server.
        if (HasFatalFailure()) return;
        // The program folder is a temporary one, so a config.ini written by a test stays out of
        // the real folder.
        gExeDir = programDir.path();
        // The wiring is started before the window exists, so it is in place when the first load
        // runs.
        StartShell();
        main = std::make_unique<TFrm_Main>();
        Frm_Main = main.get();
        main->resize(1280, 800);
        main->show();
        ASSERT_TRUE(WaitFor([&] { return main->LockTM.isActive() && main->isEnabled(); }, 60000));
    }
    void TearDown() override {
        // Taken down in reverse order: the window first, then the wiring it uses, and the server
        // last.
        CloseMainWindow(main);
        StopShell();
        SettingsE2e::TearDown();
    }
    bool idle() { return RunningJobCount(main.get()) == 0 && main->isEnabled(); }

    QTemporaryDir programDir;
    std::unique_ptr<TFrm_Main> main;
};

TEST_F(MainWindowCommands, TheFirstLoadOpensTheHomePageAndTheWiredCommandsAreEnabled) {
    // The home page is awaited on its own, because SetUp waits only for the lock timer and an
    // enabled window.
    ASSERT_TRUE(WaitFor([&] { return main->cxPageControl1->count() == 1; }, 60000));
    EXPECT_EQ(main->cxPageControl1->caption(0), QStringLiteral("导航窗口"));
    // The states are refreshed by hand before they are read, here and after each change of
    // registration below.
    main->UpdateCommandStates();
    for (const char* on : {"B_S_SysSet", "B_T_Wdsz", "B_S_EditMyPWD", "dxBarLargeButton11", "dxBarLargeButton7",
                           "dxBarLargeButton8", "dxBarLargeButton9", "dxBarLargeButton10", "B_M_About",
                           "dxBarLargeButton18", "B_M_Update", "dxBarLargeButton12", "dxBarLargeButton13"})
        EXPECT_TRUE(main->dxRibbon1->action(QString::fromLatin1(on))->isEnabled()) << on;
    // Every module command has its window in the program now; one whose window is gone is disabled.
    for (const ModuleCommand& c : ModuleCommands())
        EXPECT_TRUE(main->dxRibbon1->action(c.component)->isEnabled()) << c.component.toStdString();
    // One window is taken out and registered again to show that the command follows the
    // registration both ways: disabled without its window, enabled once it is back.
    UnregisterModuleWindow(QStringLiteral("B_Y_Input_Bill"));
    main->UpdateCommandStates();
    EXPECT_FALSE(main->dxRibbon1->action(QStringLiteral("B_Y_Input_Bill"))->isEnabled());
    RegisterImportWizard();
    main->UpdateCommandStates();
    EXPECT_TRUE(main->dxRibbon1->action(QStringLiteral("B_Y_Input_Bill"))->isEnabled());
    // A second load (as after saved settings) keeps the one home page.
    main->ReloadFlag = 1;
    main->StartLoadJob();
    ASSERT_TRUE(WaitFor([&] { return idle(); }, 60000));
    EXPECT_EQ(main->cxPageControl1->count(), 1);
}

TEST_F(MainWindowCommands, TheSavedTitleBecomesTheCaption) {
    QAction* command = main->dxRibbon1->action(QStringLiteral("B_S_SysSet"));
    ASSERT_NE(command, nullptr);
    main->UpdateCommandStates();
    EXPECT_TRUE(command->isEnabled()) << "registered: no longer shown disabled";
    const QString before = main->windowTitle();

    bool edited = false;
    // The handler is set before the command is triggered, because trigger returns only when the
    // modal dialog has closed. By then edited tells whether the cell was really changed.
    OnNextModal([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrm_Clt_SysCfg*>(w);
        if (!dlg) return;
        // If the rows do not arrive, the dialog is rejected so that trigger can return. The test
        // then fails on edited instead of hanging in the modal dialog.
        if (!WaitFor([&] { return dlg->FDM_Master1.recordCount() > 0 && dlg->isEnabled() && dlg->BitBtn4->isEnabled(); }))
            return dlg->reject();
        const int row = dlg->FDM_Master1.findRow({"cfgkey"}, {Value{std::string("softname")}});
        GridModel* m = dlg->cxGDBTV_M1->gridModel();
        // The model has one column in front of the grid's own, hence the added 1.
        const int col = dlg->cxGDBTV_M1->columnOfField(QStringLiteral("cfgvalues")) + 1;
        edited = row >= 0 && m->setData(m->index(row, col), QStringLiteral("金色家园物业收费系统"), Qt::EditRole);
        dlg->BitBtn4->click();
    });
    command->trigger();
    EXPECT_TRUE(edited);
    EXPECT_EQ(main->ReloadFlag, 1) << "a save reloads the session";
    // The save only starts the reload, so the new caption comes later and has to be awaited. The
    // old caption is printed on failure to show whether it changed at all.
    ASSERT_TRUE(WaitFor([&] { return main->windowTitle() == QStringLiteral("金色家园物业收费系统") && idle(); }, 60000))
        << main->windowTitle().toStdString() << " (before: " << before.toStdString() << ")";
    main->dxRibbon1->setCurrentIndex(4);  // 工具
    SaveShot(main.get(), QStringLiteral("main_tools"));
}

TEST_F(MainWindowCommands, BackupFromTheRibbonDownloadsByteForByte) {
    TServerTools* tools = TServerTools::Of(main.get());
    QStringList shown;
    QTemporaryDir dir;
    // The three functions take the place of the question, the save dialog and the message, and
    // must be set before the action is triggered. The tools object is the main window's own, so
    // the ribbon command uses them.
    tools->AskQuestion = [](const QString&) { return true; };
    tools->AskSavePath = [&dir](QWidget*, const QString& proposed) { return dir.filePath(proposed); };
    tools->Inform = [&shown](const QString& t) { shown << t; };
    main->dxRibbon1->action(QStringLiteral("dxBarLargeButton11"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 1 && idle(); }, 60000));
    const QString saved = dir.filePath(BackupFilePart(tools->BackupFileName));
    EXPECT_EQ(shown[0], DownloadDoneText(saved));
    const std::string onServer = FileBytes(backupDir() / BackupFilePart(tools->BackupFileName).toStdString());
    // An unreadable file gives an empty string, so this keeps two failed reads from passing as
    // equal content.
    ASSERT_FALSE(onServer.empty());
    EXPECT_EQ(FileBytes(saved.toStdString()), onServer);
}

TEST_F(MainWindowCommands, TheClockCommandAsksALocalTimeServer) {
    sntp::testing::ChronyServer chrony;
    // Start returns the reason when the time server cannot run on this machine. The test is then
    // skipped, since that says nothing about the command.
    if (const std::string why = chrony.Start(); !why.empty()) GTEST_SKIP() << why;
    QFile ini(gExeDir + QStringLiteral("/config.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The port is known only once the time server is running, so the file is written after the
    // start and before the command reads it.
    ini.write(QStringLiteral("[Other]\ntimeserver=127.0.0.1\ntimeserverport=%1\n").arg(chrony.port()).toUtf8());
    ini.close();
    TServerTools* tools = TServerTools::Of(main.get());
    QStringList shown;
    tools->Inform = [&shown](const QString& t) { shown << t; };
    // The clock of the machine is stood in for; the settings file and the query are the command's own.
    std::atomic<int> set{0};
    tools->SyncClock = [&set] {
        // The callback ignores the time difference it is given, counts the call and reports
        // success, so the command ends with its success message while the machine's clock stays as
        // it is.
        return SyncClockFromTimeServer(gExeDir + QStringLiteral("/config.ini"), [&set](std::chrono::nanoseconds) {
            ++set;
            return qv::Status::Ok();
        });
    };
    main->dxRibbon1->action(QStringLiteral("dxBarLargeButton10"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 1 && idle(); }, 60000));
    EXPECT_EQ(shown[0], QStringLiteral("刷新成功！"));
    // One call shows that the time server's answer was used, and used once.
    EXPECT_EQ(set, 1);
}

}  // namespace
