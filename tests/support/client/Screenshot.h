#pragma once
// Pictures of the windows under test, for looking at them: saved only when
// QV_SCREENSHOT_DIR names a folder.
#include <QString>

class QWidget;

namespace qv::test {

enum class ShotOf {
    Window,  // the widget's own painting (also on the offscreen platform)
    Screen,  // the whole screen, for windows that paint on their own (a web view); real displays only
};

// Saves a picture into $QV_SCREENSHOT_DIR/<name>.png when that variable is set.
void SaveShot(QWidget* w, const QString& name, ShotOf what = ShotOf::Window);

}  // namespace qv::test
