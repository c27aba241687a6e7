#include "common/DateTime.h"

#include <chrono>
#include <ctime>

namespace qv {

namespace {
constexpr int64_t kMsPerDay = 86400000LL;

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
}  // namespace

// Leap years, month lengths and day numbers are plain arithmetic on 64-bit
// numbers, so that any int year counts right (std::chrono::year holds a short
// and would wrap past 32767). Day numbers far outside the years
// std::chrono::year holds have no civil date here and give year 0.
bool IsLeapYear(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

int64_t DaysFromCivil(int y, int m, int d) {
    // A month past December counts on into the next year; a day past the
    // month's end (or before its first) counts on from its first day.
    const int64_t months = static_cast<int64_t>(y) * 12 + (m - 1);
    int64_t year = floorDiv(months, 12);
    const int64_t month = months - year * 12 + 1;  // 1 … 12
    // Days from 1970-01-01 to the first of that month, in 400-year eras that
    // begin on 1 March.
    if (month <= 2) --year;
    const int64_t era = floorDiv(year, 400);
    const int64_t yoe = year - era * 400;                               // 0 … 399
    const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;  // 0 … 365
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;          // 0 … 146096
    return era * 146097 + doe - 719468 + (d - 1);
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    using namespace std::chrono;
    constexpr int64_t kFirst = -12687428, kLast = 11248737;  // the days of years -32767 and 32767
    if (z < kFirst || z > kLast) {
        y = 0;
        m = d = 1;
        return;
    }
    const year_month_day ymd{sys_days{days{z}}};
    y = static_cast<int>(ymd.year());
    m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    d = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

DateTime DateTime::fromParts(int year, int month, int day, int hour, int minute, int second, int msec) {
    const int64_t days = DaysFromCivil(year, month, day);
    return DateTime{days * kMsPerDay + ((hour * 60LL + minute) * 60LL + second) * 1000LL + msec};
}

std::optional<DateTime> DateTime::fromValidParts(int year, int month, int day, int hour, int minute, int second,
                                                 int msec) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return std::nullopt;
    return fromParts(year, month, day, hour, minute, second, msec);
}

DateTime DateTime::now() {
    using namespace std::chrono;
    const auto tp = system_clock::now();
    const std::time_t t = system_clock::to_time_t(tp);
    std::tm tmv{};
    localtime_r(&t, &tmv);
    const int ms = static_cast<int>(duration_cast<milliseconds>(tp.time_since_epoch()).count() % 1000);
    return fromParts(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec, ms);
}

DateTime DateTime::today() { return now().datePart(); }

int64_t DateTime::dayNumber() const { return floorDiv(msecs, kMsPerDay); }
int64_t DateTime::timeOfDayMsecs() const { return msecs - dayNumber() * kMsPerDay; }
DateTime DateTime::datePart() const { return DateTime{dayNumber() * kMsPerDay}; }

int DateTime::year() const { int y, m, d; CivilFromDays(dayNumber(), y, m, d); return y; }
int DateTime::month() const { int y, m, d; CivilFromDays(dayNumber(), y, m, d); return m; }
int DateTime::day() const { int y, m, d; CivilFromDays(dayNumber(), y, m, d); return d; }
int DateTime::hour() const { return static_cast<int>(timeOfDayMsecs() / 3600000); }
int DateTime::minute() const { return static_cast<int>(timeOfDayMsecs() / 60000 % 60); }
int DateTime::second() const { return static_cast<int>(timeOfDayMsecs() / 1000 % 60); }
int DateTime::msec() const { return static_cast<int>(timeOfDayMsecs() % 1000); }

int DateTime::dayOfWeek() const {
    // 1970-01-01 was a Thursday (4).
    const int64_t w = floorDiv(dayNumber() + 3, 7);
    return static_cast<int>(dayNumber() + 3 - w * 7) + 1;
}

DateTime DateTime::addMonths(int months) const {
    int y, m, d;
    CivilFromDays(dayNumber(), y, m, d);
    int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
    int ny = static_cast<int>(floorDiv(total, 12));
    int nm = static_cast<int>(total - static_cast<int64_t>(ny) * 12) + 1;
    int nd = d > DaysInMonth(ny, nm) ? DaysInMonth(ny, nm) : d;
    return DateTime{DaysFromCivil(ny, nm, nd) * kMsPerDay + timeOfDayMsecs()};
}

}  // namespace qv
