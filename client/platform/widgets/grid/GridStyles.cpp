/*
 * Builds the two style sets a grid can wear, both from the same font helper and the fixed system
 * colours. The coloured set is made once and shared by const reference, while the plain set is
 * made anew for each call and returned by value, so a caller may alter its copy freely.
 */
#include "client/platform/widgets/grid/GridStyles.h"

namespace qv {

QFont GridFont(bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPointSize(9);
    f.setBold(bold);
    return f;
}

const GridStyles& DataModuleGridStyles() {
    // Initialised at the first call, not at program start, because QFont relies on the application
    // object. Later calls return the same object, so a reference kept by a caller stays valid
    // until the program ends.
    static const GridStyles s = [] {
        using namespace syscolor;
        GridStyles g;
        g.content = {kInfoBk, kWindowText, GridFont()};
        g.contentEven = {QColor(), kWindowText, GridFont()};
        g.contentOdd = {kInfoBk, kWindowText, GridFont()};
        g.contentReadOnly = {QColor(), kGray, GridFont()};
        g.selection = {QColor(255, 255, 0), kMaroon, GridFont(true)};
        g.header = {QColor(), kWindowText, GridFont()};
        g.footer = {kWindow, QColor(255, 0, 0), GridFont(true)};
        g.indicator = {kBtnHighlight, kWindowText, GridFont(true)};
        g.group = {kWindow, QColor(0, 0, 255), GridFont(true)};
        g.groupSummary = {QColor(255, 255, 128), QColor(255, 0, 255), GridFont(true)};
        return g;
    }();
    return s;
}

GridStyles PlainGridStyles() {
    using namespace syscolor;
    const GridStyle plain{QColor(), kWindowText, GridFont()};
    GridStyles g;
    g.content = g.contentEven = g.contentOdd = g.header = plain;
    g.contentReadOnly = {QColor(), kGray, GridFont()};
    g.selection = {QColor(0, 120, 215), kWindow, GridFont()};
    g.footer = {kBtnFace, kWindowText, GridFont()};
    g.indicator = {kBtnFace, kWindowText, GridFont()};
    g.group = {kBtnFace, kWindowText, GridFont()};
    g.groupSummary = {kBtnFace, kWindowText, GridFont()};
    return g;
}

}  // namespace qv
