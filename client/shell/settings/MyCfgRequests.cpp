/*
 * Supplies the own-settings dialog with its print ways and turns its input into an update of one
 * staff row. NonNegativeWhole is the one judge of the minutes text, so the text kept in the edit
 * and the number sent agree: where one becomes "0", the other is 0.
 */
#include "client/shell/settings/MyCfgRequests.h"

#include <QRegularExpression>
#include <optional>

#include "common/MemTable.h"
#include "client/core/requests/Requests.h"

namespace qv {

namespace {

// Optional blanks and a plus sign, then digits: a whole number that is not negative.
std::optional<int> NonNegativeWhole(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*\\+?([0-9]+)\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    // " +007 " captures "007" and gives 7. "3000000000" fits the pattern but not an int, so ok
    // turns false.
    const int v = m.captured(1).toInt(&ok);
    if (!ok) return std::nullopt;  // beyond the integer range
    return v;
}

}  // namespace

QString NormalizeIdleMinutesText(const QString& text) {
    return NonNegativeWhole(text) ? text : QStringLiteral("0");
}

int IdleMinutesOf(const QString& text) { return NonNegativeWhole(text).value_or(0); }

void LoadPrintWays(MemTable& dest, HttpClient& http) {
    GetPackData(dest, http, 0, QStringLiteral("aa_printway"), QStringLiteral("printwayid,name"),
                QStringLiteral("name asc"), 1, QStringLiteral("useflag=0"));
}

QString OwnSettingsSetList(int minutes, int printWayId) {
    return QStringLiteral("idlemin=") + QString::number(minutes) + QStringLiteral(",printwayid=") +
           (printWayId > 0 ? QString::number(printWayId) : QStringLiteral("null"));
}

QString SaveOwnSettings(HttpClient& http, MemTable& scratch, int operatorId, int minutes, int printWayId) {
    // Limits the update to the operator's own row; the same condition is passed twice below.
    const QString own = QStringLiteral("staffid=") + QString::number(operatorId);
    return UpdateData(0, scratch, http, QStringLiteral("aa_staff"), OwnSettingsSetList(minutes, printWayId), own,
                      QStringLiteral("staffid=0"), own, QString(), QString());
}

}  // namespace qv
