/*
 * Brings the client's shell up and down around a test. The free functions do the work on a window
 * the caller owns, and the fixture runs them between the login and the server's end.
 */
#include "tests/support/e2e/MainWindowTest.h"

#include "client/core/jobs/WaitLoading1.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/main/ModuleCommands.h"
#include "client/shell/wiring/ShellWiring.h"
#include "tests/support/client/WindowWaits.h"

namespace qv::test {

void StartShell() {
    RegisterShellWindows();
    Frm_WaitLoading1 = new TFrm_WaitLoading1;
}

void StopShell() {
    delete Frm_WaitLoading1.data();
    for (const ModuleCommand& c : ModuleCommands()) UnregisterModuleWindow(c.component);
    UnregisterModuleWindow(QString::fromLatin1(kHomePageWindow));
}

void OpenMainWindow(std::unique_ptr<TFrm_Main>& main) {
    main = std::make_unique<TFrm_Main>();
    // Set before the window is shown, so that code run by showing it can already reach it through
    // the global.
    Frm_Main = main.get();
    main->resize(1280, 800);
    main->show();
    // A failed wait returns from this function only; the caller goes on and still owns the window.
    ASSERT_TRUE(WaitFor([&] { return main->LockTM.isActive() && main->isEnabled(); }, 60000));
    main->UpdateCommandStates();
}

void CloseMainWindow(std::unique_ptr<TFrm_Main>& main) {
    if (main) {
        main->LockTM.stop();
        main->ExitWithoutQuestion = true;
    }
    // Cleared before the window is destroyed, so the global never points at a dead window.
    Frm_Main = nullptr;
    main.reset();
}

void MainWindowTest::SetUp() {
    LoggedInServerTest::SetUp();
    // A fatal failure in the base SetUp leaves only that function, so it has to be asked for here.
    if (HasFatalFailure()) return;
    gExeDir = programDir.path();
    StartShell();
    if (openMainAtSetUp) openMain();
}

void MainWindowTest::openMain() { OpenMainWindow(main); }

void MainWindowTest::TearDown() {
    CloseMainWindow(main);
    StopShell();
    beforeServerStops();
    LoggedInServerTest::TearDown();
}

QAction* MainWindowTest::command(const char* component) const {
    return main->dxRibbon1->action(QString::fromLatin1(component));
}

}  // namespace qv::test
