#pragma once
// Rules of the main window that need no screen: the caption, the status bar
// texts and widths, and when a session command must refuse.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace qv {

inline constexpr const char* kHomePageCaption = "导航窗口";

// The software title as stored, or the built-in title when it is blank.
QString MainCaption(const QString& softwareTitle);

// Panels 0 to 4: "就绪", the program folder, today with weekday and lunar
// date, the account set, the operator with his role.
QStringList StatusPanelTexts(const QDate& today, const QString& programDir, const QString& accountName,
                             const QString& operatorName, const QString& roleName);
// 0.1, 0.3, 0.3, 0.15 and 0.15 of the window width, each truncated.
QVector<int> StatusPanelWidths(int windowWidth);

// The change of server, account set or operator needs the home page to be
// the only child window: "" when no other is open, else the text to show.
QString SessionCommandRefusal(const QStringList& childCaptions);

}  // namespace qv
