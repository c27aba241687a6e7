// Set-up of the tests with a web view: Chromium's environment and shared GL
// contexts and the heap's large blocks before the application object, as the program does.
#include <QCoreApplication>

#include "client/core/http/HttpClient.h"
#include "client/core/session/Globals.h"
#include "client/platform/system/HeapUse.h"
#include "client/shell/home/XT_Welcome.h"
#include "tests/support/main/TestMain.h"

void qv_test::BeforeApplication() {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    qv::PrepareWebEngineEnvironment();
    qv::UseOwnMappingsForLargeBlocks();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qv::HttpClient::GlobalInit();
}

void qv_test::AfterApplication() { qv::InitGlobalTexts(); }
