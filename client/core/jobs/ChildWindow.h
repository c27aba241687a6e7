#pragma once
// What every window of the main window's child area does with its frame and its page-strip
// tab: Esc closes it with its frame, activation selects its tab, closing removes the tab.
// Main thread only.
#include <functional>

class QEvent;
class QKeyEvent;
class QSize;
class QWidget;

namespace qv {

// Closes a window of the main window's child area together with its frame; any other
// window alone.
void CloseChildWindow(QWidget* window);
// A child window's activation (its WindowActivate) selects its page-strip tab, only when it is
// the window now active: in the child area, its frame the area's active one. The main window's
// own activation reaches every window of the area, and would otherwise give the page to
// whichever of them heard it last instead of the one that had it.
void ChildWindowActivated(QWidget* window);
// Esc without a modifier, the key a child window closes on.
bool IsPlainEscape(const QKeyEvent* e);
// The tab of a child window, from the window's event(): activation selects its page-strip
// tab (ChildWindowActivated); a close the window accepted (base, the window's own handling, decides) runs closed,
// then removes the tab. Returns what base returned.
bool ChildWindowEvent(QWidget* window, QEvent* e, const std::function<bool()>& base,
                      const std::function<void()>& closed = {});
// From a child window's keyPressEvent: Esc without a modifier closes it with its frame.
// True when the key was taken.
bool CloseOnPlainEscape(QWidget* window, const QKeyEvent* e);
// The size a child window opens at: the main window's whole client area, or fallback
// while the main window has not told it.
void ResizeToMainClient(QWidget* window, const QSize& fallback);

// A window opened over the main window, at its first show: three quarters of the main
// window's client area, never below the minimum size (EnsureMinFormSize).
void OpenAtChildSize(QWidget* window);
// A window over another window of the program: its area centred on its owner's area (inside
// the frames), so that one of the owner's size stands exactly over it.
void CentreOverOwner(QWidget* window);
// From its resize handler: back to the minimum size when it was made smaller.
void KeepMinFormSize(QWidget* window);
// Both for the window from now on: OpenAtChildSize at its first show (before its own
// showEvent), KeepMinFormSize at every resize.
void KeepChildSize(QWidget* window);

}  // namespace qv
