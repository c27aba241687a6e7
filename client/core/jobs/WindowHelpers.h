#pragma once
// Small helpers the windows share: the information and question boxes, the
// page-strip tab of a child window, the standard window sizes, ticking the
// boxes of a panel, a menu below a button, a grid's popup and the list windows'
// layouts, and the attachment size limit.
// Main thread only; a job reaches ShowHint through a synchronised step.
#include <QList>
#include <QString>

class QAction;
class QMenu;
class QVBoxLayout;
class QWidget;

namespace qv {

// Modal information box captioned "提示" with one OK button, centred over
// `owner` (the active window when none is given).
void ShowHint(const QString& text = QString(), QWidget* owner = nullptr);
// ShowHint with its text selectable, for a path or an address to be copied from it.
void ShowCopyableHint(const QString& text, QWidget* owner = nullptr);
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
// The menu at the pointer on a right click in the control.
void PopupOnRightClick(QWidget* control, QMenu* menu);
// "刷新" added to the menu under the object name, and on F5 anywhere in the window.
QAction* AddRefreshAction(QWidget* window, QMenu* menu, const char* objectName);
// The host's layout: top above the body, which takes the height left; no margins, no spacing.
QVBoxLayout* StackOverBody(QWidget* host, QWidget* top, QWidget* body);
// The frame of a dialog that can be maximised: title, system menu, close and maximise boxes.
Qt::WindowFlags SizableDialogFlags();
// A list window's body: left beside the top-over-grid column, in a splitter "Splitter1"
// whose right side takes the width; sizes are the splitter's first sizes. Returns the
// window's layout (no margins, no spacing), where a window may add what stands below.
QVBoxLayout* SplitBesideGrid(QWidget* window, QWidget* left, QWidget* top, QWidget* grid, const QList<int>& sizes);
// True for a size below 51201 KB (at most 50 MB).
bool IsFileSizeAllowed(int sizeKb);

}  // namespace qv
