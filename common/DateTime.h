#pragma once
// A calendar date and time of day without a time zone, as the client and the
// server store them ("yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss"). Held as milliseconds
// since 1970-01-01 00:00:00 on the proleptic Gregorian calendar.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct DateTime {
    int64_t msecs = 0;

    static DateTime fromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              int msec = 0);
    static std::optional<DateTime> fromValidParts(int year, int month, int day, int hour = 0, int minute = 0,
                                                  int second = 0, int msec = 0);
    static DateTime now();  // local wall-clock time
    static DateTime today();

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int msec() const;
    int dayOfWeek() const;  // 1 = Monday … 7 = Sunday
    int64_t dayNumber() const;  // days since 1970-01-01
    int64_t timeOfDayMsecs() const;
    DateTime datePart() const;
    DateTime addDays(int64_t days) const { return DateTime{msecs + days * 86400000LL}; }
    DateTime addMonths(int months) const;  // clamps the day to the month's end
    DateTime addYears(int years) const { return addMonths(years * 12); }

    auto operator<=>(const DateTime&) const = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);

}  // namespace qv
