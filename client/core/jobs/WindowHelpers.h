#pragma once
// Small helpers the windows share: the information and question boxes, the
// page-strip tab of a child window, the standard window sizes, ticking the
// boxes of a panel, a menu below a button and the attachment size limit.
// Main thread only; a job reaches ShowHint through a synchronised step.
#include <QString>

class QMenu;
class QWidget;

namespace qv {

// Modal information box captioned "提示" with one OK button.
void ShowHint(const QString& text = QString());
// Modal Yes/No box captioned "询问" with the question icon; true on Yes.
bool ShowQuestion(const QString& text);

// Selects (true) or removes (false) the first page-strip tab of the main
// window whose caption is exactly `caption`; nothing when none matches. The
// page strip is any QTabWidget or QTabBar inside Frm_Main.
void SelectOrCloseTab(bool select, const QString& caption);

// Width at least 835, height at least 500.
void EnsureMinFormSize(QWidget* w);
// Three quarters of the main window's client area (gMainClientWidth/Height).
void SetChildFormSize(QWidget* w);
// The minimum of EnsureMinFormSize for a window of the main window's child area, from
// its resize handler: applied to the window's frame there (the frame's layout sizes the
// window inside it), to the window itself elsewhere; a maximised or minimised one keeps
// its size.
void EnsureMinChildSize(QWidget* window);
// Checks or clears every enabled plain check box placed directly on the panel.
void SetPanelCheckBoxes(QWidget* panel, bool checked);
// Opens the menu below the control's left edge.
void PopupUnder(QWidget* control, QMenu* menu);
// True for a size below 51201 KB (at most 50 MB).
bool IsFileSizeAllowed(int sizeKb);

}  // namespace qv
