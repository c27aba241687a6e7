#pragma once
// The program's start-up after its application object exists: the steps in
// their order, each replaceable (tests), and the run that leads from one to
// the next: the single copy, the local files, the data module, the
// connection, the build comparison, then the login and the main window or the
// online upgrade. The run returns the program's exit code: 0, or
// kExitAnotherCopyRuns when it ended at once because this version already runs
// for the user (silently, so that a start script can say why).
#include <QString>
#include <functional>

namespace qv {

struct StartupSteps {
    // Fonts, session defaults, program folder, shared texts, the application's names.
    std::function<void()> prepare;
    // False when this version already runs: the run ends silently with kExitAnotherCopyRuns.
    std::function<bool()> singleCopy;
    // The text of the first missing local database, "" when all are there.
    std::function<QString()> localFiles;
    // The module windows, the HTTP layer and the data module; "" or the text to show.
    std::function<QString()> dataModule;
    // The connection dialog in its start-up mode (sets gConnected, gServerBuild).
    std::function<void()> connect;
    // The login dialog in its start-up mode (sets gLoggedIn).
    std::function<void()> login;
    // The main window and the event loop until the exit job ends it.
    std::function<void()> runMain;
    // The online upgrade window and the event loop (a server newer than the client).
    std::function<void()> runUpgrade;
};

inline constexpr int kExitAnotherCopyRuns = 3;

// The program's own steps.
StartupSteps ProgramStartupSteps();

// Runs the steps in order; the exit code. An exception escaping a step is shown as
// "系统启动失败！详细信息：" + its text ("未知错误" when it has none) and ends the run.
int RunStartup(const StartupSteps& steps);

}  // namespace qv
