// Set-up of the shell's window tests: the program's start-up defaults, and a
// terminate hook that counts instead of ending the test program.
#include <QApplication>

#include "client/core/http/HttpClient.h"
#include "client/core/session/Globals.h"
#include "client/shell/startup/ShellExit.h"
#include "tests/support/client/ShellFixture.h"
#include "tests/support/main/TestMain.h"

int gTerminateCalls = 0;

void qv_test::BeforeApplication() { qv::HttpClient::GlobalInit(); }

void qv_test::AfterApplication() {
    qApp->setQuitOnLastWindowClosed(false);
    qv::SetStartupDefaults();
    qv::InitGlobalTexts();
    qv::SetTerminateHook([] { ++gTerminateCalls; });
}
