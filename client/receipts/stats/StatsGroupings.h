#pragma once
// The statistics types of the two windows: the detail window groups its lines
// in the grid by one report field; the total window has the server group the
// receipts by one expression, optionally split by the year-month of the
// receipt date, and names the request members that carry the grouping.
#include <QString>
#include <vector>

namespace qv {

struct DetailStatsType {
    QString caption;  // the radio item and the text above the grid
    QString field;    // the report field the grid groups by
};
// 收费编号统计 … 收款方式统计, in radio order.
const std::vector<DetailStatsType>& DetailStatsTypes();
// The detail report's sort.
QString DetailStatsSort();

struct TotalGrouping {
    QString caption;
    QString expr;  // SQL expression of the grouping value
};
// 门牌号统计 … 年月统计, in radio order.
const std::vector<TotalGrouping>& TotalGroupings();

// The month of the receipt date as "yyyy-mm".
QString MonthExpr();
// "… as by_date," / "…," with the month split, empty without.
QString YearMonthSelectPrefix(bool byMonth);
QString YearMonthGroupPrefix(bool byMonth);

struct TotalRequestParts {
    QString condition2;  // the grouping columns selected
    QString condition3;  // the group list
    QString sort;
};
TotalRequestParts TotalRequest(const QString& groupExpr, bool byMonth);

// The text above the total grid: the caption, with "【按年月分组统计】" for the month split.
QString TotalGroupingMessage(const QString& caption, bool byMonth);

}  // namespace qv
