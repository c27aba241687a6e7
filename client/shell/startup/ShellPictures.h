#pragma once
// The pictures of the connection and login dialogs, drawn by the program:
// the tall picture on the left (a residential quarter at dusk with the
// product name) and the small logo above the inputs.
#include <QPixmap>
#include <QSize>

namespace qv {

QPixmap DialogSidePicture(const QSize& size);
QPixmap DialogLogoPicture(const QSize& size);
// Every window's icon, also of the boxes shown before the main window.
QIcon ProgramIcon();

}  // namespace qv
