#include "client/platform/widgets/FontSubstitutes.h"
#include "tests/support/main/TestMain.h"

// The templates name Windows fonts (宋体, Tahoma); the client maps them the same way at start-up.
void qv_test::AfterApplication() { qv::InstallFontSubstitutes(); }
