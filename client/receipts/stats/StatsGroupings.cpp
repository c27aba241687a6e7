/*
 * Supplies the fixed grouping choices of the statistics windows and the SQL fragments that go with
 * them. The month expression is the shared piece: it serves as a grouping of its own and, through
 * the two prefix functions, as an extra leading column before another grouping. The functions keep
 * no state beyond the two constant tables.
 */
#include "client/receipts/stats/StatsGroupings.h"

namespace qv {

const std::vector<DetailStatsType>& DetailStatsTypes() {
    static const std::vector<DetailStatsType> types = {
        {QStringLiteral("收费编号统计"), QStringLiteral("by_chargeitemno")},
        {QStringLiteral("收费名称统计"), QStringLiteral("by_chargeitemname")},
        {QStringLiteral("门牌号统计"), QStringLiteral("by_houseno")},
        {QStringLiteral("主管统计"), QStringLiteral("by_zg")},
        {QStringLiteral("会计统计"), QStringLiteral("by_kj")},
        {QStringLiteral("收款人统计"), QStringLiteral("by_skr")},
        {QStringLiteral("业务员统计"), QStringLiteral("by_ywy")},
        {QStringLiteral("所属小区统计"), QStringLiteral("by_department")},
        {QStringLiteral("收款方式统计"), QStringLiteral("by_chargetype")},
    };
    return types;
}

QString DetailStatsSort() { return QStringLiteral("b.billcode,a.by_chargeitemno asc"); }

// Style 120 writes the date as yyyy-mm-dd with the time after it, and nvarchar(7) cuts that after
// the month, so 15 March 2024 becomes 2024-03.
QString MonthExpr() { return QStringLiteral("convert(nvarchar(7),b.billdate,120)"); }

const std::vector<TotalGrouping>& TotalGroupings() {
    static const std::vector<TotalGrouping> groupings = {
        {QStringLiteral("门牌号统计"), QStringLiteral("b.by_houseno")},
        {QStringLiteral("主管统计"), QStringLiteral("b.by_zg")},
        {QStringLiteral("会计统计"), QStringLiteral("b.by_kj")},
        {QStringLiteral("收款人统计"), QStringLiteral("b.by_skr")},
        {QStringLiteral("业务员统计"), QStringLiteral("b.by_ywy")},
        {QStringLiteral("所属小区统计"), QStringLiteral("b.by_department")},
        {QStringLiteral("收款方式统计"), QStringLiteral("b.by_chargetype")},
        {QStringLiteral("年月统计"), MonthExpr()},
    };
    return groupings;
}

// The select form carries the alias by_date and the group form does not, because SQL Server
// accepts no alias in a GROUP BY list. Both end in a comma, so a grouping expression must follow.
QString YearMonthSelectPrefix(bool byMonth) { return byMonth ? MonthExpr() + QStringLiteral(" as by_date,") : QString(); }

QString YearMonthGroupPrefix(bool byMonth) { return byMonth ? MonthExpr() + QStringLiteral(",") : QString(); }

// With b.by_kj and the month split, condition2 is the month expression as by_date, then b.by_kj,
// and condition3 is the same pair without the alias. The sort names by_date only in that case,
// since the column is not selected otherwise; newest months then come first.
TotalRequestParts TotalRequest(const QString& groupExpr, bool byMonth) {
    return {YearMonthSelectPrefix(byMonth) + groupExpr, YearMonthGroupPrefix(byMonth) + groupExpr,
            byMonth ? QStringLiteral("by_date desc,by_name asc") : QStringLiteral("by_name asc")};
}

QString TotalGroupingMessage(const QString& caption, bool byMonth) {
    return byMonth ? caption + QStringLiteral("【按年月分组统计】") : caption;
}

}  // namespace qv
