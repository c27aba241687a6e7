/*
 * Holds the list of known papers and matches page sizes against it. PageLayoutOf uses that match
 * to name the sheet it builds for Qt.
 */
#include "client/platform/report/Papers.h"

#include <algorithm>
#include <cmath>

namespace qv::report {

namespace {

bool Same(double a, double b) { return std::abs(a - b) < 0.05; }

}  // namespace

const std::vector<Paper>& KnownPapers() {
    static const std::vector<Paper> papers = {
        {QStringLiteral("A4"), 210, 297},         {QStringLiteral("A5"), 148, 210},
        {QStringLiteral("B5"), 176, 250},         {QStringLiteral("16开"), 184, 260},
        {QStringLiteral("Letter"), 215.9, 279.4}, {QStringLiteral("收据二等分"), 140, 241},
        {QStringLiteral("收据三等分"), 93, 241},
    };
    return papers;
}

QString CustomPaperName() { return QStringLiteral("自定义"); }

QString PaperNameOf(double width, double height) {
    // Sorting the sides first lets 297 x 210 match the portrait entry for A4.
    const double w = std::min(width, height), h = std::max(width, height);
    for (const Paper& p : KnownPapers())
        if (Same(p.width, w) && Same(p.height, h)) return p.name;
    return CustomPaperName();
}

QPageLayout PageLayoutOf(const PageSettings& s, QPageSize::SizeMatchPolicy match) {
    // The size goes in as portrait and the orientation separately. A 297 x 210 page becomes 210 x
    // 297 with Landscape; passing the wide size together with Landscape would turn it twice. A
    // square page counts as portrait. The margins are zero so that drawing starts at the sheet's
    // corner.
    const bool landscape = s.width > s.height;
    const QSizeF portrait = landscape ? QSizeF(s.height, s.width) : QSizeF(s.width, s.height);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, PaperNameOf(s.width, s.height), match),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

}  // namespace qv::report
