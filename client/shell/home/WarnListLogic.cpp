/*
 * Holds the rules of the four reminder lists apart from their window. WarnKindOf says which table,
 * key and sort a kind uses, and WarnListCondition writes the matching SQL filter from values the
 * window has collected. For a new receipt, WarnHandOverOf picks the ids that fit the kind and
 * ApplyWarnHandOver puts them into the session globals. The alias "a" ties the parts together:
 * tables, sorts and conditions all rely on it.
 */
#include "client/shell/home/WarnListLogic.h"

#include "client/core/session/Globals.h"

namespace qv {

bool IsWarnKind(int kind) { return kind >= 5 && kind <= 8; }

WarnKindInfo WarnKindOf(int kind) {
    const QString houses = QStringLiteral("v_aa_houselist a");
    switch (kind) {
        case 5:
            return {5, QStringLiteral("收费提醒"), QStringLiteral("收费提醒明细"), QStringLiteral("housechargeitemid"),
                    true, QStringLiteral("v_xt_warnlist a"), QStringLiteral("a.by_chargeitemno asc")};
        case 6:
            return {6, QStringLiteral("合同提醒"), QStringLiteral("合同提醒明细"), QStringLiteral("houseid"), true, houses,
                    QStringLiteral("a.htenddate asc")};
        case 7:
            return {7, QStringLiteral("生日提醒"), QStringLiteral("生日提醒明细"), QStringLiteral("houseid"), false, houses,
                    QStringLiteral("a.by_birthday asc")};
        case 8:
            return {8, QStringLiteral("业主提醒"), QStringLiteral("业主提醒明细"), QStringLiteral("houseid"), true, houses,
                    QStringLiteral("a.tablecode asc")};
        default:
            // Kind 0 with empty texts and canOpenReceipt false; callers test IsWarnKind before
            // they query.
            return {};
    }
}

// For 17 May this gives 1 May.
QDate WarnListDefaultCutoff(const QDate& today) { return QDate(today.year(), today.month(), 1); }

QString WarnListCondition(const WarnListInputs& in) {
    const auto day = [](const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    QString c;
    switch (in.kind) {
        case 5:
            // Everything up to the limit counts, overdue included. With 7 days ahead, an end date
            // 7 days off matches, 8 days off does not, and yesterday (-1) does. The brackets hold
            // the "or" together, so the area condition added below limits both halves.
            c = QStringLiteral(
                    "(a.by_chargeflag=0 or a.by_chargeflag=1 or a.by_chargeflag=5) and a.useflag=0 and a.enddate is "
                    "not null and (datediff(d,convert(nvarchar,getdate(),23),a.enddate) between 0 and ") +
                QString::number(in.chargeAheadDays) +
                QStringLiteral(" or datediff(d,convert(nvarchar,getdate(),23),a.enddate)<0)");
            break;
        case 6:
            c = QStringLiteral(
                    "a.useflag=0 and a.htenddate is not null and ((datediff(d,convert(nvarchar,getdate(),23),"
                    "a.htenddate) between 0 and ") +
                QString::number(in.contractAheadDays) +
                QStringLiteral(") or datediff(d,convert(nvarchar,getdate(),23),a.htenddate)<0)");
            break;
        case 7: {
            // Each birthday is moved into the year of the first day and into that of the last,
            // because the span may cross New Year. From 2024-12-28 with 7 days, a birthday on 2
            // January becomes 2024-01-02, which misses, and 2025-01-02, which falls in the span.
            // Both dates come from in.today, not from the server's clock.
            const QString t = day(in.today), e = day(in.today.addDays(in.birthdayAheadDays));
            c = QStringLiteral("a.useflag=0 and a.birthday is not null and ((dateadd(year,datediff(year,a.birthday,'") +
                t + QStringLiteral("'),birthday) between '") + t + QStringLiteral("' and '") + e +
                QStringLiteral("') or (dateadd(year,datediff(year,a.birthday,'") + e +
                QStringLiteral("'),a.birthday) between '") + t + QStringLiteral("' and '") + e + QStringLiteral("'))");
            break;
        }
        case 8: {
            const QString d = day(in.cutoff);
            // Status 1 asks for charge dates after the cutoff; any other value asks for dates up
            // to and including it, plus owners with no charge date.
            c = in.chargeStatus == 1
                    ? QStringLiteral(" a.useflag=0 and (a.newchargedate>'") + d + QStringLiteral("')")
                    : QStringLiteral(" a.useflag=0 and (a.newchargedate<='") + d +
                          QStringLiteral("' or a.newchargedate is null)");
            break;
        }
        default:
            return QString();
    }
    // Added without brackets, so a condition containing "or" has to bring its own.
    if (!in.departmentCondition.isEmpty()) c += QStringLiteral(" and ") + in.departmentCondition;
    return c;
}

WarnHandOver WarnHandOverOf(int kind, int64_t houseId, int64_t houseChargeItemId) {
    WarnHandOver h;
    // The hand-over fields are int, so the 64-bit keys are narrowed here and must fit.
    const int house = static_cast<int>(houseId);
    switch (kind) {
        case 5:
            h.chargeHouseId = house;
            h.chargeItemId = static_cast<int>(houseChargeItemId);
            break;
        case 6:
            h.contractHouseId = h.contractLinesHouseId = house;
            break;
        case 8:
            h.ownerHouseId = h.ownerLinesHouseId = house;
            break;
        // Kind 7 hands over nothing: all fields stay 0.
        default:
            break;
    }
    return h;
}

void ApplyWarnHandOver(const WarnHandOver& h) {
    // All six globals are written, zeros included, so values from an earlier hand-over of another
    // kind do not linger. For kind 6 and house 42, both contract values become 42 and the other
    // four 0.
    gChargeWarnHouseId = h.chargeHouseId;
    gChargeWarnItemId = h.chargeItemId;
    gContractWarnHouseId = h.contractHouseId;
    gContractWarnLinesHouseId = h.contractLinesHouseId;
    gOwnerWarnHouseId = h.ownerHouseId;
    gOwnerWarnLinesHouseId = h.ownerLinesHouseId;
}

}  // namespace qv
