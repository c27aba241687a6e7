#pragma once
// A child window of the main window selects its page-strip tab whenever it
// becomes the active child window.
class QWidget;

namespace qv {

// Call once the window sits in its child-area frame (from its first show).
void SelectTabOnActivation(QWidget* child);

}  // namespace qv
