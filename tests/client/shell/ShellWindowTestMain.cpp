// gtest main of the shell's window tests: a QApplication on the offscreen
// platform, private configuration and runtime folders (the protected-text
// key, the single-instance locks), and an end of the run that only records.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "Globals.h"
#include "HttpClient.h"
#include "ShellExit.h"
#include "ShellFixture.h"

int gTerminateCalls = 0;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config, runtime;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qv::HttpClient::GlobalInit();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    qv::SetStartupDefaults();
    qv::InitGlobalTexts();
    qv::SetTerminateHook([] { ++gTerminateCalls; });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
