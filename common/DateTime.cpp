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

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return (m == 2 && IsLeapYear(y)) ? 29 : kDays[m - 1];
}

// Howard Hinnant's days-from-civil algorithm.
int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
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
