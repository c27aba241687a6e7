#include "server/sql/SqlFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/DateTime.h"
#include "common/TextForms.h"
#include "common/money/Decimal.h"

namespace qv::sql {
namespace {

struct DateArg {
    DateTime value;
    bool hasTime = false;
};

// A date argument: a text 'yyyy-mm-dd' or 'yyyy-mm-dd hh:mm:ss' (the stored forms). NULL, a
// number or a text that is no date gives nothing, and the function answers NULL.
std::optional<DateArg> ReadDate(sqlite3_value* v) {
    if (sqlite3_value_type(v) != SQLITE_TEXT) return std::nullopt;
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    std::string_view text(p, static_cast<std::size_t>(sqlite3_value_bytes(v)));
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::optional<DateTime> dt = ParseDateTime(text);
    if (!dt) return std::nullopt;
    return DateArg{*dt, text.find(':') != std::string_view::npos};
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::string_view TextArg(sqlite3_value* v) {
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

void ResultText(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text64(ctx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string LocalNow() { return FormatDateTime(DateTime::now()); }

// qv_datediff(unit, x, y): boundaries of unit crossed from x to y, as the dialect counts them.
void DateDiff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const std::string_view unit = TextArg(argv[0]);
    const auto x = ReadDate(argv[1]);
    const auto y = ReadDate(argv[2]);
    if (!x || !y) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::int64_t dx = x->value.dayNumber(), dy = y->value.dayNumber();
    std::int64_t r = 0;
    if (unit == "day") {
        r = dy - dx;  // the time of day does not count
    } else if (unit == "week") {
        // Weeks start on Sunday; 1970-01-04 (day 3) was one, so day 3 begins week 1.
        r = FloorDiv(dy + 4, 7) - FloorDiv(dx + 4, 7);
    } else if (unit == "month") {
        r = (static_cast<std::int64_t>(y->value.year()) - x->value.year()) * 12 + y->value.month() -
            x->value.month();
    } else if (unit == "year") {
        r = static_cast<std::int64_t>(y->value.year()) - x->value.year();
    } else {
        sqlite3_result_error(ctx, "qv_datediff: unknown unit", -1);
        return;
    }
    sqlite3_result_int64(ctx, r);
}

// The index of the unit's period that holds d, counted as qv_datediff counts boundaries.
std::int64_t PeriodOf(std::string_view unit, const DateTime& d) {
    if (unit == "day") return d.dayNumber();
    if (unit == "week") return FloorDiv(d.dayNumber() + 4, 7);
    if (unit == "month") return static_cast<std::int64_t>(d.year()) * 12 + d.month() - 1;
    return d.year();
}

// The first day of period p of the unit (the inverse of PeriodOf).
DateTime PeriodStart(std::string_view unit, std::int64_t p) {
    if (unit == "day") return DateTime{}.addDays(p);
    if (unit == "week") return DateTime{}.addDays(p * 7 - 4);
    if (unit == "month") return DateTime::fromParts(static_cast<int>(FloorDiv(p, 12)), static_cast<int>(p - FloorDiv(p, 12) * 12) + 1, 1);
    return DateTime::fromParts(static_cast<int>(p), 1, 1);
}

// qv_datebound(unit, k): the first day, 'yyyy-mm-dd', of the unit's period k periods after the
// one that holds qv_getdate(). A condition datediff(unit, column, getdate()) compared with a
// whole number is the column in a range between two of these, which the column's index answers.
// The period of 1 January of year 1 and those before give kDateBelowAll, those after 9999
// kDateAboveAll: every stored date compares with them as with the period's true start.
void DateBound(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const std::string_view unit = TextArg(argv[0]);
    if (unit != "day" && unit != "week" && unit != "month" && unit != "year") {
        sqlite3_result_error(ctx, "qv_datebound: unknown unit", -1);
        return;
    }
    auto now = reinterpret_cast<NowFunction>(sqlite3_user_data(ctx));
    const std::optional<DateTime> today = ParseDateTime(now ? now() : LocalNow());
    if (!today) {
        sqlite3_result_null(ctx);
        return;
    }
    // Far enough for every unit to leave years 1 to 9999, near enough for no sum to overflow.
    const std::int64_t k = std::clamp<std::int64_t>(sqlite3_value_int64(argv[1]), -8000000, 8000000);
    const std::int64_t p = PeriodOf(unit, *today) + k;
    if (p <= PeriodOf(unit, DateTime::fromParts(1, 1, 1))) return ResultText(ctx, kDateBelowAll);
    if (p > PeriodOf(unit, DateTime::fromParts(9999, 12, 31))) return ResultText(ctx, kDateAboveAll);
    ResultText(ctx, FormatDate(PeriodStart(unit, p)));
}

// qv_dateadd(unit, n, d): d moved by n units; 29 February plus a year is 28 February.
void DateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const std::string_view unit = TextArg(argv[0]);
    const auto d = ReadDate(argv[2]);
    const int nt = sqlite3_value_numeric_type(argv[1]);
    if (!d || (nt != SQLITE_INTEGER && nt != SQLITE_FLOAT)) {
        sqlite3_result_null(ctx);
        return;
    }
    // The dialect truncates a fractional count.
    const double nd = std::trunc(sqlite3_value_double(argv[1]));
    if (std::fabs(nd) > 4000000.0) {
        sqlite3_result_null(ctx);
        return;
    }
    const int n = static_cast<int>(nd);
    DateTime r;
    if (unit == "day") r = d->value.addDays(n);
    else if (unit == "week") r = d->value.addDays(static_cast<std::int64_t>(n) * 7);
    else if (unit == "month") r = d->value.addMonths(n);
    else if (unit == "year") r = d->value.addYears(n);
    else {
        sqlite3_result_error(ctx, "qv_dateadd: unknown unit", -1);
        return;
    }
    if (r.year() < 1 || r.year() > 9999) {
        sqlite3_result_null(ctx);
        return;
    }
    ResultText(ctx, d->hasTime ? FormatDateTime(r) : FormatDate(r));
}

void GetDate(sqlite3_context* ctx, int, sqlite3_value**) {
    auto now = reinterpret_cast<NowFunction>(sqlite3_user_data(ctx));
    ResultText(ctx, now ? now() : LocalNow());
}

// The first n characters (not bytes) of a UTF-8 text.
std::string CutChars(std::string_view s, std::int64_t n) {
    std::size_t i = 0;
    std::int64_t chars = 0;
    while (i < s.size()) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n) break;
            ++chars;
        }
        ++i;
    }
    return std::string(s.substr(0, i));
}

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

bool Digits(std::string_view s, std::size_t from, std::size_t n, int* out) {
    int v = 0;
    for (std::size_t i = from; i < from + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

// True when the text is exactly a stored form, 'yyyy-mm-dd' or 'yyyy-mm-dd hh:mm:ss', of a real
// date and time: then the styles below give its own characters, and a statement that converts
// every row of a month (the totals by month) reads them without parsing.
bool IsStoredForm(std::string_view s) {
    if (s.size() != 10 && s.size() != 19) return false;
    int y, m, d;
    if (!Digits(s, 0, 4, &y) || s[4] != '-' || !Digits(s, 5, 2, &m) || s[7] != '-' || !Digits(s, 8, 2, &d)) return false;
    if (y < 1000 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    if (s.size() == 10) return true;
    int hh, mm, ss;
    return s[10] == ' ' && Digits(s, 11, 2, &hh) && s[13] == ':' && Digits(s, 14, 2, &mm) && s[16] == ':' &&
           Digits(s, 17, 2, &ss) && hh < 24 && mm < 60 && ss < 60;
}

// qv_convert(x, style, len): a date in the dialect's style, cut to len characters. A value that
// is no date keeps its text (the style applies to dates only). Style 0: the stored text as is.
void Convert(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int style = sqlite3_value_int(argv[1]);
    const std::int64_t len = sqlite3_value_int64(argv[2]);
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && (style == 23 || style == 20 || style == 120)) {
        const std::string_view stored = TextArg(argv[0]);
        if (IsStoredForm(stored)) {
            // ASCII only: characters are bytes.
            const std::string whole = style == 23 ? std::string(stored.substr(0, 10))
                                      : stored.size() == 19 ? std::string(stored)
                                                            : std::string(stored) + " 00:00:00";
            ResultText(ctx, whole.substr(0, static_cast<std::size_t>(std::clamp<std::int64_t>(len, 0, 19))));
            return;
        }
    }
    std::string text;
    const auto d = style != 0 ? ReadDate(argv[0]) : std::nullopt;
    if (d) {
        const DateTime& v = d->value;
        char ms[8];
        std::snprintf(ms, sizeof ms, ".%03d", v.msec());
        switch (style) {
        case 23: text = FormatDate(v); break;
        case 20: case 120: text = FormatDateTime(v); break;
        case 21: case 121: text = FormatDateTime(v) + ms; break;
        case 8: case 108: text = FormatTime(v); break;
        case 112: text = FormatDate(v).substr(0, 4) + TwoDigits(v.month()) + TwoDigits(v.day()); break;
        default: text = FormatDateTime(v); break;
        }
    } else {
        text = std::string(TextArg(argv[0]));
    }
    ResultText(ctx, CutChars(text, len));
}

// qv_exactsum: the sum of amounts as the decimals they are written in (Decimal::OfAmount), so a
// group whose receipts cancel sums to 0 and not to binary noise. The aggregate's context holds a
// pointer to the running sum, made at the first value; SQLite finalizes every context it made,
// an interrupted statement's too.
AmountSum** SumSlot(sqlite3_context* ctx, int bytes) {
    return static_cast<AmountSum**>(sqlite3_aggregate_context(ctx, bytes));
}

void ExactSumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return;
    AmountSum** slot = SumSlot(ctx, sizeof(AmountSum*));
    if (!slot) return sqlite3_result_error_nomem(ctx);
    try {
        if (!*slot) *slot = new AmountSum;
        if (type == SQLITE_INTEGER) {
            (*slot)->add(Decimal(sqlite3_value_int64(argv[0])));
        } else if (type == SQLITE_FLOAT) {
            (*slot)->add(sqlite3_value_double(argv[0]));
        } else if (const auto d = Decimal::Parse(TextArg(argv[0]))) {
            (*slot)->add(*d);
        }
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

void ExactSumFinal(sqlite3_context* ctx) {
    AmountSum** slot = SumSlot(ctx, 0);
    if (!slot || !*slot) return sqlite3_result_null(ctx);  // as sum() of no values
    sqlite3_result_double(ctx, (*slot)->value().toDouble());
    delete *slot;
    *slot = nullptr;
}

}  // namespace

Status RegisterSqlFunctions(sqlite3* db, NowFunction now) {
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    struct Def {
        const char* name;
        int args;
        int flags;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        void* data;
    };
    const Def defs[] = {
        {"qv_datediff", 3, pure, DateDiff, nullptr},
        {"qv_dateadd", 3, pure, DateAdd, nullptr},
        {"qv_convert", 3, pure, Convert, nullptr},
        {"qv_getdate", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, GetDate, reinterpret_cast<void*>(now)},
        {"qv_datebound", 2, SQLITE_UTF8 | SQLITE_INNOCUOUS, DateBound, reinterpret_cast<void*>(now)},
    };
    for (const Def& d : defs) {
        const int rc = sqlite3_create_function_v2(db, d.name, d.args, d.flags, d.data, d.fn, nullptr,
                                                  nullptr, nullptr);
        if (rc != SQLITE_OK)
            return Status::Error(std::string("注册数据库函数失败：") + d.name + "（" +
                                 sqlite3_errmsg(db) + "）");
    }
    if (sqlite3_create_function_v2(db, "qv_exactsum", 1, pure, nullptr, nullptr, ExactSumStep, ExactSumFinal,
                                   nullptr) != SQLITE_OK)
        return Status::Error(std::string("注册数据库函数失败：qv_exactsum（") + sqlite3_errmsg(db) + "）");
    return Status::Ok();
}

}  // namespace qv::sql
