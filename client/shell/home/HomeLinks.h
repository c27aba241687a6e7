#pragma once
// The home page's links: every navigation of its web view is decided here
// before it happens. Only the page file itself may load; every "ShowForm_…"
// link is cancelled and turned into one of the home page's commands.
#include <QString>
#include <QUrl>

namespace qv {

enum class HomeLinkKind {
    Load,           // the page file: the navigation goes ahead
    Nothing,        // cancelled, no command (balances, "ShowForm_NBGG0", unknown names)
    RibbonCommand,  // cancelled; the main window runs the ribbon command `component`
    WarnList,       // cancelled; the reminder list of `warnKind`
    Notice,         // cancelled; the notice `noticeKey` in the read-only notice view
    SyncStyles,     // cancelled; the print-style synchronisation (when a style waits)
};

struct HomeLinkAction {
    HomeLinkKind kind = HomeLinkKind::Nothing;
    QString component;   // ribbon button name, "B_B_ChargeList"
    int warnKind = 0;    // 5 to 8
    QString noticeKey;   // the callboardid in decimal
};

// The last segment of a navigation target: the text after its last "/", "\"
// or drive colon.
QString HomeLinkName(const QString& target);

// What a link name asks for, by the page's table of names (case-sensitive,
// whole names; "ShowForm_NBGG" + key anywhere in the name). A notice key that
// is not a positive decimal number opens nothing.
HomeLinkAction HomeLinkActionOf(const QString& linkName);

// The decision for a navigation of the home page's view: Load only for a
// local file inside pageFolder whose name contains "html"; every other target
// is cancelled and read by its link name. A web address or a file elsewhere
// is never loaded, whatever its name.
HomeLinkAction DecideHomeNavigation(const QUrl& target, const QString& pageFolder);

// The ribbon component a link name runs, "" for other names.
QString HomeLinkComponent(const QString& linkName);

}  // namespace qv
