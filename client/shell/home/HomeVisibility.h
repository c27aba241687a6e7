#pragma once
// Whether any of the home page can be seen. Its web view draws a new frame of the whole
// page for every change it shows; while nothing of it is on the screen it draws nothing.
#include <QRect>
#include <vector>

namespace qv {

// What decides it, read from the main window and its child area.
struct HomePagePlacement {
    bool mainMinimised = false;  // the main window is minimised or hidden
    bool shown = true;           // the home page's own child window is shown and not minimised
    QRect frame;                 // its child window, in the child area's coordinates
    QRect area;                  // the part of the child area on the screen
    std::vector<QRect> above;    // the shown child windows stacked above it
};

// False when the main window is minimised, the page's window is not shown, or the other
// child windows and the edges of the child area hide all of it.
bool HomePageSeen(const HomePagePlacement& placement);

}  // namespace qv
