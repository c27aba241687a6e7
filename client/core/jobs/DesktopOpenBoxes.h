#pragma once
// Files, folders and addresses handed to the desktop, and the program's answer
// when the desktop cannot open one: the information box naming its path or
// address, selectable to be copied, so that the user can open it another way.
#include <QString>

#include "client/platform/system/DesktopOpen.h"

class QWidget;

namespace qv {

// Hands the item to the desktop (OpenDesktopItem); when the desktop refuses it,
// the box over owner (the active window when none) says so. True when the
// desktop took it.
bool OpenOnDesktop(DesktopItem kind, const QString& where, QWidget* owner = nullptr);
// The desktop's opener (DesktopOpener.h) for the program's run: what it could
// not open is said in the same box over the active window once the opener ends.
void InstallDesktopOpenBoxes();
void RemoveDesktopOpenBoxes();

}  // namespace qv
