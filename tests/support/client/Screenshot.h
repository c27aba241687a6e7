#pragma once
// Pictures of the windows under test, for looking at them: saved only when
// QV_SCREENSHOT_DIR names a folder.
#include <QRect>
#include <QString>

class QWidget;

namespace qv::test {

enum class ShotOf {
    Window,  // the widget's own painting (also on the offscreen platform)
    Screen,  // the whole screen, for windows that paint on their own (a web view); real displays only
};

// Saves a picture into $QV_SCREENSHOT_DIR/<name>.png when that variable is set.
void SaveShot(QWidget* w, const QString& name, ShotOf what = ShotOf::Window);
// The same of one part of the widget (one cell of a view, say), in the widget's coordinates.
void SaveShotOfPart(QWidget* w, const QRect& part, const QString& name);
// The window with an open popup (a menu or a drop-down list) painted where it stands.
void SaveShotWithPopup(QWidget* window, QWidget* popup, const QString& name);

}  // namespace qv::test
