#pragma once
// The real X display of a window test (tests/support/run-on-display): where
// the X server has a window, and the mouse and keyboard driven through the X
// server's XTest extension (xdotool), as the window manager and the program
// see a person's hands. The program's event loop waits while xdotool runs:
// its events are queued before the program reads the first of them, as on a
// loaded machine.
#include <QPoint>
#include <QString>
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
bool XClickAt(const QPoint& global);
// A click at a point of the widget, in its own coordinates (its centre when none is given).
bool XClick(const QWidget& w, std::optional<QPoint> at = std::nullopt);
// Types the text key by key into the window that has the input focus.
bool XType(const QString& text);
// Presses and releases keys named as X key symbols ("Tab", "ctrl+a", "Delete").
bool XKey(const QString& keys);

}  // namespace qv::test
