/*
 * Clips the page's window to the visible area, then cuts away each window above; any remainder
 * counts as seen.
 */
#include "client/shell/home/HomeVisibility.h"

#include <QRegion>

namespace qv {

bool HomePageSeen(const HomePagePlacement& p) {
    if (p.mainMinimised || !p.shown) return false;
    QRegion seen = QRegion(p.frame).intersected(p.area);
    for (const QRect& r : p.above) seen -= r;
    return !seen.isEmpty();
}

}  // namespace qv
