/*
 * Supplies one style sheet for the whole ribbon and the two fonts of its texts. The sheet picks
 * widgets by object name, so the names set in the constructors of the ribbon, its tabs and its
 * groups must change together with the selectors here. A selector without a match is skipped
 * silently.
 */
#include "client/platform/widgets/RibbonStyle.h"

namespace qv {

// Hover, pressed and disabled rules weigh the same, so the later one wins: a button pressed under
// the mouse turns orange because its rule follows the hover rule. The QMenu rules have no name in
// front and reach the menus that have the ribbon as an ancestor.
QString RibbonStyleSheet() {
    // The stock menu indicator is blanked because RibbonButton paints its own arrow under the
    // caption.
    return QStringLiteral(
        "#Ribbon { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #e3edfa, stop:1 #c9dcf3); }"
        "#RibbonBody { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #fbfdff, stop:0.75 #dfeaf8,"
        " stop:1 #d0e1f6); border: 1px solid #8db2e3; border-radius: 3px; margin: 0px 2px 2px 2px; }"
        "#RibbonTab { background: transparent; }"
        "#RibbonGroup { background: transparent; border-right: 1px solid #aac4e8; }"
        "#RibbonGroupCaption { color: #3e6aaa; }"
        "#RibbonTabBar::tab { color: #15428b; background: transparent; padding: 3px 16px 4px 16px;"
        " margin-right: 1px; border: 1px solid transparent; border-bottom: none;"
        " border-top-left-radius: 3px; border-top-right-radius: 3px; }"
        "#RibbonTabBar::tab:selected { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #ffffff,"
        " stop:1 #f3f8fe); border-color: #8db2e3; }"
        "#RibbonTabBar::tab:hover:!selected { background: rgba(255,255,255,110); border-color: #b5cdee; }"
        "#RibbonApplicationButton { color: white; padding: 3px 14px; margin-left: 2px;"
        " border: 1px solid #1d4f91; border-radius: 3px;"
        " background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #4d8ad8, stop:0.5 #2b6cc4, stop:1 #1f58a8); }"
        "#RibbonApplicationButton:hover { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #6aa2e8,"
        " stop:0.5 #3a7ed6, stop:1 #2b6cc4); }"
        "#RibbonGroup QToolButton { color: #15428b; border: 1px solid transparent; border-radius: 3px;"
        " padding: 2px 3px 1px 3px; background: transparent; }"
        "#RibbonGroup QToolButton:hover { border-color: #dbce99; background: qlineargradient(x1:0,y1:0,x2:0,"
        "y2:1, stop:0 #fffbe6, stop:0.45 #ffe8a6, stop:0.5 #ffd86a, stop:1 #ffe9a0); }"
        "#RibbonGroup QToolButton:pressed { border-color: #c2a25a; background: qlineargradient(x1:0,y1:0,"
        "x2:0,y2:1, stop:0 #f8c87a, stop:0.5 #f5a945, stop:1 #f8c070); }"
        "#RibbonGroup QToolButton:disabled { color: #8d9db5; }"
        "#RibbonGroup QToolButton::menu-indicator { image: none; width: 0px; }"
        "QMenu { background: #fbfdff; border: 1px solid #8db2e3; }"
        "QMenu::item { padding: 5px 24px 5px 30px; color: #15428b; }"
        "QMenu::item:selected { background: #ffe8a6; border: 1px solid #dbce99; }");
}

QFont RibbonCaptionFont(bool bold) {
    QFont f(QStringLiteral("Microsoft YaHei UI"));
    // A size in pixels does not grow with the font resolution of the desktop, which suits the
    // fixed height of the ribbon's pages.
    f.setPixelSize(12);
    f.setBold(bold);
    return f;
}

QFont RibbonButtonFont() {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    f.setBold(true);
    return f;
}

}  // namespace qv
