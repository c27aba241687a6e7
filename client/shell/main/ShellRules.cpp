/*
 * Works out what the main window shows in its caption and status bar, and whether open child
 * windows block a session command. Results come from the arguments plus the built-in title,
 * version and calendar texts, so no window is needed.
 */
#include "client/shell/main/ShellRules.h"

#include "client/core/text/CalendarTexts.h"
#include "client/shell/startup/StartupLogic.h"
#include "client/core/session/Globals.h"

namespace qv {

QString MainCaption(const QString& softwareTitle) {
    // A title of only blanks counts as missing. A stored title is returned untrimmed and without
    // the version text.
    if (softwareTitle.trimmed().isEmpty()) return QString::fromUtf8(kAppTitle) + VersionText();
    return softwareTitle;
}

QStringList StatusPanelTexts(const QDate& today, const QString& programDir, const QString& accountName,
                             const QString& operatorName, const QString& roleName) {
    return {QStringLiteral("就绪"), QStringLiteral("安装目录：") + programDir,
            QStringLiteral("今天是：") + today.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + WeekdayText(today) + u' ' +
                LunarDateText(today),
            accountName, operatorName + u'(' + roleName + u')'};
}

QVector<int> StatusPanelWidths(int windowWidth) {
    const double share[] = {0.1, 0.3, 0.3, 0.15, 0.15};
    QVector<int> out;
    // A width of 1366 gives 136, 409, 409, 204 and 204: truncation leaves 4 pixels over.
    for (double s : share) out.append(static_cast<int>(windowWidth * s));
    return out;
}

QString SessionCommandRefusal(const QStringList& childCaptions) {
    // Windows are told apart by caption alone; an empty list passes.
    for (const QString& c : childCaptions)
        if (c != QString::fromUtf8(kHomePageCaption)) return QStringLiteral("请先关闭除【导航窗口】外的所有子窗口！");
    return QString();
}

}  // namespace qv
