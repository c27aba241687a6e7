#pragma once
// Date computations of lists and receipt lines.
#include <string>
#include <string_view>

#include "common/DateTime.h"

namespace qv {

// The condition for a node of a query window's date/state tree ("今日",
// "本月", "已审核" …) on the given date field, in the server's SQL dialect;
// "1=1" for any other caption. Captions are compared exactly.
std::string DateRangeCondition(std::string_view caption, std::string_view dateField);

// End date ("yyyy-mm-dd") of a charging period of `count` months (byMonth) or
// days from `start`, moved by the account set's end-date offset in days. A
// month fraction adds fraction × 30 days. Empty when the date is out of range.
std::string PeriodEndDate(bool byMonth, double count, const DateTime& start, int endDateOffsetDays);

}  // namespace qv
