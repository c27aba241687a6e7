#pragma once
// The real main window against the real server, logged in as the administrator: a program
// folder of its own, the shell's windows registered, the wait window made, and the main window
// opened at 1280×800 until it is ready (its lock timer runs and it is enabled), its command
// states updated. A test that prepares the server first, or logs in as another operator,
// clears openMainAtSetUp in its constructor and calls openMain() itself.
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "client/shell/main/Main.h"
#include "tests/support/e2e/RealServer.h"

class QAction;

namespace qv::test {

// The steps of the fixture below, for a test whose fixture is another one: the shell's windows
// registered and the wait window made (StartShell), undone by StopShell; the main window opened
// until it is ready, and closed without its question (nothing happens when none is open).
void StartShell();
void StopShell();
void OpenMainWindow(std::unique_ptr<TFrm_Main>& main);
void CloseMainWindow(std::unique_ptr<TFrm_Main>& main);

class MainWindowTest : public LoggedInServerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void openMain();
    // After the main window has gone, before the server stops: what a test set up besides.
    virtual void beforeServerStops() {}
    // The ribbon's command of this component ("B_B_HouseList"); nullptr when there is none.
    QAction* command(const char* component) const;

    bool openMainAtSetUp = true;
    QTemporaryDir programDir;
    std::unique_ptr<TFrm_Main> main;
};

}  // namespace qv::test
