/*
 * Builds the where text of the statistics queries from single clauses. The clause helpers return
 * either nothing or text that starts with " and ", so BuildStatsCondition can append them in any
 * combination after "1=1". Typed text passes through QuoteSql before it enters a literal; the
 * field names are constants of this code.
 */
#include "client/receipts/stats/StatsCondition.h"

#include "client/core/text/TextUtils.h"

namespace qv {

namespace {

QString Day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The field's text form "yyyy-mm-dd", so the whole end day counts.
QString DayRange(const StatsFilter::Range& r, const char* field) {
    // Years, months and days have fixed widths in this form, so comparing the texts gives the same
    // order as comparing the dates.
    if (!r.on) return {};
    const QString f = QStringLiteral("convert(nvarchar,%1,23)").arg(QLatin1String(field));
    return QStringLiteral(" and %1>='%2' and %1<='%3'").arg(f, Day(r.from), Day(r.to));
}

QString Like(const StatsFilter::Text& t, const char* field) {
    if (!t.on || t.text.isEmpty()) return {};
    // The text "12" for b.phone gives " and b.phone like '%12%'". Both arguments are filled in one
    // pass, so a "%1" inside the typed text is not replaced.
    return QStringLiteral(" and %1 like '%%2%'").arg(QLatin1String(field), QuoteSql(t.text));
}

QString Equal(const StatsFilter::Text& t, const char* field) {
    if (!t.on || t.text.isEmpty()) return {};
    return QStringLiteral(" and %1='%2'").arg(QLatin1String(field), QuoteSql(t.text));
}

// A line criterion: on the line itself in the detail, on any line of the receipt in the total.
QString LineLike(const StatsFilter::Text& t, const char* field, StatsForm form) {
    // In the total each line criterion has its own sub-query, so two of them may be met by
    // different lines of one receipt; in the detail the same line must meet both.
    if (!t.on || t.text.isEmpty()) return {};
    if (form == StatsForm::Detail) return Like(t, (QByteArray("a.") + field).constData());
    return QStringLiteral(" and exists (select 1 from v_ss_saledetail x where b.saleid=x.saleid and x.%1 like '%%2%')")
        .arg(QLatin1String(field), QuoteSql(t.text));
}

// The list index is one above the stored state: index 2, 已审核, gives billstate=1. Index 0 or no
// selection adds no clause.
QString State(const StatsFilter& f) {
    if (!f.stateOn) return {};
    switch (f.state) {
        case 1: return QStringLiteral(" and b.billstate=0");
        case 2: return QStringLiteral(" and b.billstate=1");
        case 3: return QStringLiteral(" and b.billstate=2");
        default: return {};  // 全部
    }
}

}  // namespace

QStringList StatsBillStateNames() {
    return {QStringLiteral("全部"), QStringLiteral("待审核"), QStringLiteral("已审核"), QStringLiteral("已作废")};
}

QDate FirstDayOfMonth(const QDate& day) { return QDate(day.year(), day.month(), 1); }

QString InitialStatsCondition(const QDate& from, const QDate& to) {
    return QStringLiteral(" b.billdate>='%1' and b.billdate<='%2' and b.billstate=1").arg(Day(from), Day(to));
}

QString BuildStatsCondition(const StatsFilter& f, StatsForm form) {
    QString c = QStringLiteral("1=1");
    c += DayRange(f.billDate, "b.billdate");
    c += DayRange(f.auditDate, "b.empdate");
    c += DayRange(f.voidDate, "b.zfdate");
    c += Like(f.billCode, "b.billcode");
    c += Equal(f.op, "b.by_op");
    c += Equal(f.houseNo, "b.by_houseno");
    c += State(f);
    c += Like(f.linkman, "b.linkman");
    c += Like(f.phone, "b.phone");
    c += Like(f.ownerName, "b.by_housename");
    c += Equal(f.cashier, "b.by_skr");
    c += Equal(f.area, "b.by_department");
    c += Equal(f.payment, "b.by_chargetype");
    c += Like(f.remark, "b.m_remark");
    c += LineLike(f.itemNo, "by_chargeitemno", form);
    c += LineLike(f.itemName, "by_chargeitemname", form);
    c += LineLike(f.lineRemark, "d_remark", form);
    return c;
}

QString RestrictToArea(const QString& condition, const QString& areaCondition) {
    if (areaCondition.isEmpty()) return condition;
    // The restriction is appended as it is, so one that contains an "or" needs its own brackets.
    return condition + QStringLiteral(" and ") + areaCondition;
}

}  // namespace qv
