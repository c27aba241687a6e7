#pragma once
#include <string>

#include <sqlite3.h>

#include "common/Status.h"

namespace qv::sql {

// Registers the functions that translated fragments call, on one connection:
//   qv_datediff(unit, x, y)   unit 'day' | 'week' | 'month' | 'year'; whole boundaries from x to y
//   qv_dateadd(unit, n, d)    d plus n units; the result keeps d's form (date or date with time)
//   qv_getdate()              server local time 'yyyy-mm-dd hh:mm:ss'
//   qv_datebound(unit, k)     first day 'yyyy-mm-dd' of the unit's period k periods after today's
//                             (kDateBelowAll / kDateAboveAll beyond years 1 to 9999)
//   qv_convert(x, style, len) date text of x in style 23 / 120 (and 20, 21, 121, 8, 108, 112),
//                             cut to len characters; a value that is no date is its text, cut
//   qv_exactsum(x)            aggregate: the exact decimal sum of the amounts (as sum(), NULL over
//                             no values), as the nearest double
// Dates are texts 'yyyy-mm-dd' or 'yyyy-mm-dd hh:mm:ss'; NULL or a text that is no date gives NULL
// (qv_convert: the text itself). Call once per connection, before preparing translated statements.
// now: the clock of qv_getdate (tests pass a fixed one); nullptr = the server's local time.
using NowFunction = std::string (*)();
Status RegisterSqlFunctions(sqlite3* db, NowFunction now = nullptr);

// Texts below and above every stored date and date with time of years 1 to 9999.
inline constexpr const char kDateBelowAll[] = "0001-01-01";
inline constexpr const char kDateAboveAll[] = "9999-12-32";

// Names of the functions above, for the authorizer's list.
inline constexpr const char* kSqlFunctionNames[] = {"qv_datediff", "qv_dateadd", "qv_getdate",
                                                    "qv_convert", "qv_datebound", "qv_exactsum"};

}  // namespace qv::sql
