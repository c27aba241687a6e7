/*
 * Turns a navigation target into an action for the caller to carry out; nothing is opened here.
 * DecideHomeNavigation cuts the target down to its last segment, settles page files itself and
 * passes other names to HomeLinkActionOf. That tries the table of exact names, then the notice
 * marker, then the print-style link. A fresh HomeLinkAction means Nothing, so a name that matches
 * nowhere is cancelled.
 */
#include "client/shell/home/HomeLinks.h"

#include <QDir>
#include <QFileInfo>

namespace qv {

namespace {

struct Named {
    const char* link;
    const char* component;  // ribbon button, or nullptr for a reminder list
    int warnKind;
};

// In the page's order; the first match acts.
const Named kNames[] = {
    {"ShowForm_SFXM", "B_B_ChargeList", 0},      // 收费项目
    {"ShowForm_YZML", "B_B_HouseList", 0},       // 业主目录
    {"ShowForm_SJKD", "B_Y_NewYmx", 0},          // 收据开单
    {"ShowForm_PLDRSJ", "B_Y_Input_Bill", 0},    // 批量导入收据
    {"ShowForm_SJCX", "dxBarLargeButton17", 0},  // 收据查询
    {"ShowForm_SJMXTJ", "B_Y_BillMxTj", 0},      // 收据明细统计
    {"ShowForm_SJHZTJ", "B_Y_BillHzTj", 0},      // 收据汇总统计
    {"ShowForm_XTSZ", "B_S_SysSet", 0},          // 系统设置
    {"ShowForm_WDSZ", "B_T_Wdsz", 0},            // 我的设置
    {"ShowForm_DYPZ", "B_T_Dypz", 0},            // 打印配置
    {"ShowForm_SFTX", nullptr, 5},
    {"ShowForm_HTTX", nullptr, 6},
    {"ShowForm_SRTX", nullptr, 7},
    {"ShowForm_YZTX", nullptr, 8},
};

bool IsPositiveDecimal(const QString& s) {
    // Eighteen digits fit a signed 64-bit number, so the conversion below cannot overflow. "000"
    // passes the digit check but fails the test for more than zero.
    if (s.isEmpty() || s.size() > 18) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return s.toLongLong() > 0;
}

}  // namespace

QString HomeLinkName(const QString& target) {
    // lastIndexOf gives -1 for a missing separator, so a bare name has cut -1 and is returned
    // whole. "C:\page\ShowForm_SFTX" is cut at 7, which leaves "ShowForm_SFTX".
    const int cut = std::max({target.lastIndexOf(u'/'), target.lastIndexOf(u'\\'), target.lastIndexOf(u':')});
    return target.mid(cut + 1);
}

HomeLinkAction HomeLinkActionOf(const QString& linkName) {
    HomeLinkAction a;
    for (const Named& n : kNames) {
        if (linkName != QLatin1String(n.link)) continue;
        // A null component marks a reminder list; only then does warnKind count.
        if (n.component) {
            a.kind = HomeLinkKind::RibbonCommand;
            a.component = QString::fromLatin1(n.component);
        } else {
            a.kind = HomeLinkKind::WarnList;
            a.warnKind = n.warnKind;
        }
        return a;
    }
    static const QString notice = QStringLiteral("ShowForm_NBGG");
    if (const int at = linkName.indexOf(notice); at >= 0) {
        // All text after the marker is the key: "ShowForm_NBGG12" gives "12", while
        // "ShowForm_NBGG12a" is refused and the action stays Nothing.
        const QString key = linkName.mid(at + notice.size());
        // The key goes into the notice view's condition: digits only.
        if (IsPositiveDecimal(key)) {
            a.kind = HomeLinkKind::Notice;
            // Going through a number drops leading zeros, so "007" becomes "7".
            a.noticeKey = QString::number(key.toLongLong());
        }
        return a;
    }
    if (linkName == QLatin1String("ShowForm_DYYS")) a.kind = HomeLinkKind::SyncStyles;
    return a;
}

HomeLinkAction DecideHomeNavigation(const QUrl& target, const QString& pageFolder) {
    const QString name = HomeLinkName(target.path());
    // This test comes first, so a name containing "html" is either loaded or cancelled and never
    // reaches the command table.
    if (name.contains(QLatin1String("html"))) {
        if (target.isLocalFile() && !pageFolder.isEmpty()) {
            // Both paths are made absolute and cleaned before they are compared, so ".." in a
            // target cannot make an outside file look as if it lay in the folder.
            const QString folder = QDir::cleanPath(QFileInfo(pageFolder).absoluteFilePath());
            const QString file = QDir::cleanPath(QFileInfo(target.toLocalFile()).absoluteFilePath());
            // The added slash keeps a sibling out: with the folder "/tmp/page", the file
            // "/tmp/page2/a.html" does not match.
            if (file.startsWith(folder + u'/')) return HomeLinkAction{HomeLinkKind::Load, {}, 0, {}};
        }
        return HomeLinkAction{};
    }
    return HomeLinkActionOf(name);
}

QString HomeLinkComponent(const QString& linkName) {
    const HomeLinkAction a = HomeLinkActionOf(linkName);
    return a.kind == HomeLinkKind::RibbonCommand ? a.component : QString();
}

}  // namespace qv
