/*
 * Two routes lead to the same hint box: a direct call also reports the refusal through its return
 * value, while the installed callback gets only a URL and derives kind and place from it.
 */
#include "client/core/jobs/DesktopOpenBoxes.h"

#include <QUrl>

#include "client/core/jobs/WindowHelpers.h"
#include "client/platform/system/DesktopOpener.h"

namespace qv {

bool OpenOnDesktop(DesktopItem kind, const QString& where, QWidget* owner) {
    if (OpenDesktopItem(kind, where)) return true;
    ShowCopyableHint(CannotOpenText(kind, where), owner);
    return false;
}

void InstallDesktopOpenBoxes() {
    InstallDesktopOpener([](const QUrl& url) {
        const auto [kind, where] = DesktopItemOf(url);
        ShowCopyableHint(CannotOpenText(kind, where));
    });
}

void RemoveDesktopOpenBoxes() { RemoveDesktopOpener(); }

}  // namespace qv
