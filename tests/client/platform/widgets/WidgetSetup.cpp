// Set-up of the widget tests: the font names the windows use map to installed fonts.
#include "client/platform/widgets/FontSubstitutes.h"
#include "tests/support/main/TestMain.h"

void qv_test::AfterApplication() { qv::InstallFontSubstitutes(); }
