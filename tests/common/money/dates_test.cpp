/*
 * Pins the two date helpers of the money code: DateRangeCondition, which turns a caption into an
 * SQL condition, and PeriodEndDate, which turns a month or day count into an end date. The tests
 * are tables of inputs and exact texts, run row by row with non-fatal checks, so one failing row
 * does not hide the others. The period tests go from ordinary cases to fractions, then to the
 * edges of years 1 to 9999, and end with inputs that yield an empty text.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/money/DateHelpers.h"

namespace {

using qv::DateTime;

TEST(DateRangeCondition, Captions) {
    struct Case {
        const char* caption;
        const char* condition;
    } cases[] = {
        {"今日", "datediff(day,billdate,getdate())=0"},   {"昨日", "datediff(day,billdate,getdate())=1"},
        {"本周", "datediff(week,billdate,getdate())=0"},  {"上周", "datediff(week,billdate,getdate())=1"},
        {"本月", "datediff(month,billdate,getdate())=0"}, {"上月", "datediff(month,billdate,getdate())=1"},
        {"今年", "datediff(year,billdate,getdate())=0"},  {"去年", "datediff(year,billdate,getdate())=1"},
        {"待审核", "billstate=0"}, {"已审核", "billstate=1"}, {"已作废", "billstate=2"},
        {"待发货", "sndstatus=0"}, {"已发货", "sndstatus=1"},
        {"全部", "1=1"}, {"已作废 ", "1=1"}, {"", "1=1"},
    };
    // The caption is matched exactly: "已作废" gives billstate=2, but the same word with a trailing
    // blank falls through to 1=1, which filters nothing.
    for (const auto& c : cases) EXPECT_EQ(qv::DateRangeCondition(c.caption, "billdate"), c.condition) << c.caption;
    // The column argument goes into the date conditions only. The state captions name their own
    // column and ignore it, as the next check shows.
    EXPECT_EQ(qv::DateRangeCondition("今日", "createdate"), "datediff(day,createdate,getdate())=0");
    EXPECT_EQ(qv::DateRangeCondition("已作废", "createdate"), "billstate=2");
}

// In month mode the count splits into whole months, rounded down, and a fraction taken as days of
// a 30-day month; the offset in days comes last. Adding months keeps the day but clips it to the
// month's end, so 2021-01-31 plus 1.5 months goes to 02-28 and then to 03-15. A negative count
// also rounds down: -1.5 is two months back from 03-31, to 01-31, then 15 days forward to 02-15.
TEST(PeriodEndDate, Examples) {
    struct Case {
        bool byMonth;
        double count;
        DateTime start;
        int offset;
        const char* end;
    } cases[] = {
        {true, 1, DateTime::fromParts(2021, 3, 1), -1, "2021-03-31"},
        {true, 1, DateTime::fromParts(2021, 3, 1), 0, "2021-04-01"},
        {true, 1.5, DateTime::fromParts(2021, 1, 31), 0, "2021-03-15"},   // 02-28 plus 15 days
        {true, 0.1, DateTime::fromParts(2021, 1, 1), 0, "2021-01-04"},
        {true, 0.333, DateTime::fromParts(2021, 1, 1), 0, "2021-01-10"},  // 0.33: 9.9 days
        {true, 12, DateTime::fromParts(2020, 2, 29), 0, "2021-02-28"},
        {true, 3, DateTime::fromParts(2021, 11, 30), -1, "2022-02-27"},
        {false, 2.5, DateTime::fromParts(2021, 1, 1), -1, "2021-01-02"},  // the half day is dropped
        {false, 31, DateTime::fromParts(2021, 1, 1), 0, "2021-02-01"},
        {true, -1.5, DateTime::fromParts(2021, 3, 31), 0, "2021-02-15"},  // n = -2, plus 15 days
        {false, 0, DateTime::fromParts(2021, 5, 5), 2, "2021-05-07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::PeriodEndDate(c.byMonth, c.count, c.start, c.offset), c.end)
            << c.count << (c.byMonth ? " months" : " days");
}

TEST(PeriodEndDate, MonthFractionsAddWholeDaysWithoutFloatingPointNoise) {
    // k tenths of a month add 3 days per tenth; 2.9 months are 2 months and 27 days, not 26.
    EXPECT_EQ(qv::PeriodEndDate(true, 2.9, DateTime::fromParts(2021, 1, 1), 0), "2021-03-28");
    const DateTime start = DateTime::fromParts(2021, 1, 1);
    // The expected date adds the whole months first and then the days in day mode, so it never
    // multiplies a fraction. For k = 29 that is 2021-03-01 plus 27 days, 03-28. Multiples of ten
    // have no fraction and are passed over.
    for (int k = 1; k < 60; ++k) {
        if (k % 10 == 0) continue;
        const DateTime months = start.addMonths(k / 10);
        const std::string expected = qv::PeriodEndDate(false, (k % 10) * 3, months, 0);
        EXPECT_EQ(qv::PeriodEndDate(true, k / 10.0, start, 0), expected) << k / 10.0;
    }
}

// Only the final date has to lie in range, not the steps towards it. 95748 months are 7979 years,
// which lead from 2021-01-01 to 10000-01-01; an offset of -1 brings that back to 9999-12-31, while
// an offset of 0 leaves it outside and gives an empty text.
TEST(PeriodEndDate, LongCountsAreComputedWhileTheEndLiesInYearsOneTo9999) {
    struct Case {
        bool byMonth;
        double count;
        DateTime start;
        int offset;
        const char* end;
    } cases[] = {
        {false, 200001, DateTime::fromParts(2021, 1, 1), -1, "2568-08-01"},
        {false, 2914269, DateTime::fromParts(2021, 1, 1), -1, "9999-12-31"},  // the last day there is
        {false, 2914270, DateTime::fromParts(2021, 1, 1), -1, ""},
        {false, 3652058, DateTime::fromParts(1, 1, 1), 0, "9999-12-31"},
        {true, 95748, DateTime::fromParts(2021, 1, 1), -1, "9999-12-31"},
        {true, 95748, DateTime::fromParts(2021, 1, 1), 0, ""},
        {true, 119987, DateTime::fromParts(1, 1, 1), 0, "9999-12-01"},
        {true, 300000, DateTime::fromParts(2021, 1, 1), 0, ""},
        // A count beyond the range that the offset brings back into it.
        {false, 5000000, DateTime::fromParts(2021, 1, 1), -4000000, "4758-11-29"},
        {false, -200000, DateTime::fromParts(2568, 8, 1), 0, "2021-01-01"},
        {false, 1e15, DateTime::fromParts(2021, 1, 1), -1, ""},
        {true, -1e15, DateTime::fromParts(2021, 1, 1), 0, ""},
        // Past the year 32767 (70536-01-01), where a short year would wrap to 5000.
        {true, 822180, DateTime::fromParts(2021, 1, 1), 0, ""},
        {true, 822180, DateTime::fromParts(2021, 1, 1), -25024589 + 31, "2021-02-01"},
        {true, 393420, DateTime::fromParts(2021, 1, 1), 0, ""},  // 34806-01-01
        {true, -400000, DateTime::fromParts(2021, 1, 1), 0, ""},  // year -31313
        {true, -822180, DateTime::fromParts(2021, 1, 1), 0, ""},  // year -66494
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::PeriodEndDate(c.byMonth, c.count, c.start, c.offset), c.end)
            << c.count << (c.byMonth ? " months" : " days") << " offset " << c.offset;
}

// The failure result is an empty text, for a date past either end of the calendar as well as for a
// huge or NaN count.
TEST(PeriodEndDate, EmptyWhenTheDateCannotBeComputed) {
    EXPECT_EQ(qv::PeriodEndDate(true, 1, DateTime::fromParts(9999, 12, 31), 0), "");
    EXPECT_EQ(qv::PeriodEndDate(false, -1, DateTime::fromParts(1, 1, 1), 0), "");
    EXPECT_EQ(qv::PeriodEndDate(true, 1e12, DateTime::fromParts(2021, 1, 1), 0), "");
    EXPECT_EQ(qv::PeriodEndDate(true, std::numeric_limits<double>::quiet_NaN(), DateTime::fromParts(2021, 1, 1), 0),
              "");
}

}  // namespace
