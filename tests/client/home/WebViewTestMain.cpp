// gtest main of the home page's web view tests: a QApplication on the
// offscreen platform, prepared as Qt WebEngine asks before it exists.
#include <gtest/gtest.h>

#include <QApplication>

#include "Globals.h"
#include "HttpClient.h"
#include "XT_Welcome.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    qv::PrepareWebEngineEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qv::HttpClient::GlobalInit();
    QApplication app(argc, argv);
    qv::InitGlobalTexts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
