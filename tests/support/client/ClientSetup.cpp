// Set-up of the client's window tests: libcurl before any thread, the session's texts.
#include "client/core/http/HttpClient.h"
#include "client/core/session/Globals.h"
#include "tests/support/main/TestMain.h"

void qv_test::BeforeApplication() { qv::HttpClient::GlobalInit(); }

void qv_test::AfterApplication() { qv::InitGlobalTexts(); }
