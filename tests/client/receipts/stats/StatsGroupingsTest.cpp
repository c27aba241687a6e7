// The statistics types: the detail window's group fields, and the total
// window's request members for each grouping with and without the month split.
#include <gtest/gtest.h>

#include "client/receipts/stats/StatsGroupings.h"

using namespace qv;

namespace {
// Pins the tables of statistics types and the request parts made from them. The detail types each
// name a field to group by, while the total groupings hold an SQL expression that TotalRequest
// turns into condition2, condition3 and sort. With the month split on, the month expression goes
// in front of the grouping in both conditions, and the sort changes to match. The expected lists
// are compared by position, so a reordered entry fails as well as a changed one.
QString Q(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TEST(StatsGroupings, TheDetailTypesGroupByTheirFieldsInRadioOrder) {
    const std::pair<const char*, const char*> expected[] = {
        {"收费编号统计", "by_chargeitemno"}, {"收费名称统计", "by_chargeitemname"}, {"门牌号统计", "by_houseno"},
        {"主管统计", "by_zg"},               {"会计统计", "by_kj"},                 {"收款人统计", "by_skr"},
        {"业务员统计", "by_ywy"},             {"所属小区统计", "by_department"},      {"收款方式统计", "by_chargetype"}};
    // The lengths must agree before the loop indexes both lists.
    ASSERT_EQ(DetailStatsTypes().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(DetailStatsTypes()[i].caption, Q(expected[i].first));
        EXPECT_EQ(DetailStatsTypes()[i].field, Q(expected[i].second));
    }
    EXPECT_EQ(DetailStatsSort(), Q("b.billcode,a.by_chargeitemno asc"));
}

TEST(StatsGroupings, EachTotalGroupingSendsItsExpressionWithAndWithoutTheMonth) {
    // Style 120 writes yyyy-mm-dd hh:mi:ss, and nvarchar(7) keeps the first seven characters, so
    // 2026-12-16 becomes 2026-12.
    const QString month = Q("convert(nvarchar(7),b.billdate,120)");
    const std::pair<const char*, QString> expected[] = {
        {"门牌号统计", Q("b.by_houseno")},     {"主管统计", Q("b.by_zg")},        {"会计统计", Q("b.by_kj")},
        {"收款人统计", Q("b.by_skr")},         {"业务员统计", Q("b.by_ywy")},      {"所属小区统计", Q("b.by_department")},
        {"收款方式统计", Q("b.by_chargetype")}, {"年月统计", month}};
    ASSERT_EQ(TotalGroupings().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TotalGrouping& g = TotalGroupings()[i];
        EXPECT_EQ(g.caption, Q(expected[i].first));
        EXPECT_EQ(g.expr, expected[i].second);
        const TotalRequestParts plain = TotalRequest(g.expr, false);
        EXPECT_EQ(plain.condition2, expected[i].second) << expected[i].first;
        EXPECT_EQ(plain.condition3, expected[i].second);
        EXPECT_EQ(plain.sort, Q("by_name asc"));
        const TotalRequestParts split = TotalRequest(g.expr, true);
        // Only condition2 names the month by_date, the name the sort then refers to. condition3
        // repeats the bare expression, because a T-SQL group by list takes no alias.
        EXPECT_EQ(split.condition2, month + Q(" as by_date,") + expected[i].second) << expected[i].first;
        EXPECT_EQ(split.condition3, month + Q(",") + expected[i].second);
        // The split puts the newest month first and orders the names within each month.
        EXPECT_EQ(split.sort, Q("by_date desc,by_name asc"));
    }
}

TEST(StatsGroupings, TheNamedEdgeCasesOfTheTotalRequest) {
    const TotalRequestParts house = TotalRequest(Q("b.by_houseno"), false);
    EXPECT_EQ(house.condition2, Q("b.by_houseno"));
    EXPECT_EQ(house.condition3, Q("b.by_houseno"));
    EXPECT_EQ(house.sort, Q("by_name asc"));
    const TotalRequestParts cashier = TotalRequest(Q("b.by_skr"), true);
    EXPECT_EQ(cashier.condition2, Q("convert(nvarchar(7),b.billdate,120) as by_date,b.by_skr"));
    EXPECT_EQ(cashier.condition3, Q("convert(nvarchar(7),b.billdate,120),b.by_skr"));
    // Grouping by month with the split on gives the month expression twice; the request does not
    // fold the two into one.
    const TotalRequestParts months = TotalRequest(MonthExpr(), true);
    EXPECT_EQ(months.condition2,
              Q("convert(nvarchar(7),b.billdate,120) as by_date,convert(nvarchar(7),b.billdate,120)"));
    EXPECT_EQ(months.condition3, Q("convert(nvarchar(7),b.billdate,120),convert(nvarchar(7),b.billdate,120)"));
    // Without the split both prefixes are empty, which leaves the plain request with the grouping
    // expression alone.
    EXPECT_EQ(YearMonthSelectPrefix(false), QString());
    EXPECT_EQ(YearMonthGroupPrefix(false), QString());
}

// The suffix in brackets appears only with the split; otherwise the caption is passed through.
TEST(StatsGroupings, TheMessageNamesTheMonthSplit) {
    EXPECT_EQ(TotalGroupingMessage(Q("收款人统计"), true), Q("收款人统计【按年月分组统计】"));
    EXPECT_EQ(TotalGroupingMessage(Q("门牌号统计"), false), Q("门牌号统计"));
}
