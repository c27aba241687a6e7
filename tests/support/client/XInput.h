#pragma once
// The real X display of a window test (tests/support/run-on-display): where
// the X server has a window, and the mouse and keyboard driven through the X
// server's XTest extension (xdotool), as the window manager and the program
// see a person's hands. The program's event loop waits while xdotool runs:
// its events are queued before the program reads the first of them, as on a
// loaded machine.
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace qv::test {

// The X tool by its path, found once: a case's stand-in desktop puts a folder
// of its own in place of the path.
QString XTool(const char* name);
// True on the xcb platform with a window manager running on the display.
bool UnderAWindowManager();

// Where the X server has the window's top-left corner (its client area), as xwininfo reports it.
std::optional<QPoint> XPlacedAt(const QWidget& w);
// The same once the window manager has done placing it: equal in two readings a tenth of a second apart.
std::optional<QPoint> XSettledAt(const QWidget& w);

bool XMovePointerTo(const QPoint& global);
// The left button clicked `count` times at the point of the screen.
bool XClickAt(const QPoint& global, int count = 1);
// The left button pressed at `from`, the pointer moved to `to` in two steps and released there.
bool XDrag(const QPoint& from, const QPoint& to);
// A click at a point of the widget, in its own coordinates (its centre when none is given).
bool XClick(const QWidget& w, std::optional<QPoint> at = std::nullopt);
// Types the text key by key into the window that has the input focus.
bool XType(const QString& text);
// Presses and releases keys named as X key symbols ("Tab", "ctrl+a", "Delete").
bool XKey(const QString& keys);

// For a program of its own process, seen from outside it:
// the ids of the visible windows whose name matches the pattern (an extended regular expression);
QStringList XVisibleWindows(const QString& namePattern);
// the window made the active one, as a click on its title does, once the window manager has done so;
bool XActivate(const QString& windowId);
// the whole screen as the X server holds it (null when it could not be read);
QImage XScreen();
// how many of its pixels are of exactly this colour.
int XPixelsOf(const QImage& screen, QRgb colour);

}  // namespace qv::test
