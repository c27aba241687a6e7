#include "common/money/DateHelpers.h"

#include <cmath>
#include <cstdint>

#include "common/money/Amounts.h"
#include "common/TextForms.h"

namespace qv {

std::string DateRangeCondition(std::string_view caption, std::string_view dateField) {
    struct Entry {
        std::string_view caption;
        std::string_view unit;  // datediff unit; empty for the state conditions
        std::string_view tail;
    };
    static constexpr Entry kEntries[] = {
        {"今日", "day", "=0"},   {"昨日", "day", "=1"},   {"本周", "week", "=0"},  {"上周", "week", "=1"},
        {"本月", "month", "=0"}, {"上月", "month", "=1"}, {"今年", "year", "=0"},  {"去年", "year", "=1"},
        {"待审核", "", "billstate=0"}, {"已审核", "", "billstate=1"}, {"已作废", "", "billstate=2"},
        {"待发货", "", "sndstatus=0"}, {"已发货", "", "sndstatus=1"},
    };
    for (const Entry& e : kEntries) {
        if (e.caption != caption) continue;
        if (e.unit.empty()) return std::string(e.tail);
        std::string out = "datediff(";
        out += e.unit;
        out += ',';
        out += dateField;
        out += ",getdate())";
        out += e.tail;
        return out;
    }
    return "1=1";
}

std::string PeriodEndDate(bool byMonth, double count, const DateTime& start, int endDateOffsetDays) {
    constexpr int64_t kMsPerDay = 86400000LL;
    // Years 1 to 9999 span fewer than 3.7 million days and 120 000 months; the
    // offset moves at most by an int of days (about 70.6 million months). A
    // count beyond these bounds cannot end inside the range, and keeping it
    // below them keeps every step within 64-bit milliseconds.
    constexpr double kMaxDays = 3.7e6 + 2147483648.0;
    constexpr double kMaxMonths = 1.2e5 + 7.1e7;
    // The count as a receipt shows it: two decimals.
    const auto shown = ParseFloat(FormatFixed(count, 2));
    if (!shown) return {};
    const double c = RoundAmount(0, *shown);
    const double whole = std::floor(c);
    if (!std::isfinite(whole) || std::fabs(whole) > (byMonth ? kMaxMonths : kMaxDays)) return {};
    const auto n = static_cast<int64_t>(whole);
    const double fraction = c - whole;

    DateTime d = start;
    if (byMonth) {
        d = d.addMonths(static_cast<int>(n));
        if (fraction > 0) {
            // Rounded to 9 decimals first, so that 0.9 × 30 counts as 27 days
            // and not as 26.999999999999996.
            const double days = std::round(fraction * 30.0 * 1e9) / 1e9;
            d = DateTime{d.msecs + static_cast<int64_t>(std::floor(days * kMsPerDay + 0.5))};
        }
    } else {
        d = d.addDays(n);
    }
    d = d.addDays(endDateOffsetDays);
    const int y = d.year();
    if (y < 1 || y > 9999) return {};
    return FormatDate(d);
}

}  // namespace qv
