/*
 * Writes numbers, dates, times and booleans as text and reads them back. Number writers go through
 * std::to_chars into stack buffers; DigitsOf splits the scientific form into sign, digits and
 * exponent, and FormatGeneral lays those out again. The parsers trim first, then return nullopt
 * unless the whole remaining text fits the form. Date and time parsing share digitsAt and
 * parseClock. No state is kept between calls.
 */
#include "common/TextForms.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qv {

// The result is a view into the caller's text, so it must not outlive that text. A text of blanks
// only gives an empty view.
std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string ToLowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string FormatInt(int64_t v) {
    // The longest int64_t takes 20 characters with its sign, so the conversion cannot run out of
    // room and ec needs no check.
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, p);
}

std::string FormatRoundTrip(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, p);
}

// Reads the parts back out of the scientific text. For 1234.5 with 3 significant digits the buffer
// holds 1.23e+03, giving digits "123" and exponent 3; with 0 it holds 1.2345e+03, giving "12345"
// and 3.
DecimalDigits DigitsOf(double value, int significant) {
    DecimalDigits out;
    char buf[64];
    // The precision of to_chars counts the digits after the point, hence one less than the
    // significant digits.
    const std::to_chars_result written =
        significant > 0 ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                                        std::min(significant, 17) - 1)
                        : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (written.ec != std::errc()) return out;
    // buf: [-]d[.ddd]e(+|-)xx, not terminated.
    const char* const end = written.ptr;
    const char* s = buf;
    if (*s == '-') {
        out.negative = true;
        ++s;
    }
    const char* e = std::find(s, end, 'e');
    for (const char* q = s; q < e; ++q)
        if (*q != '.') out.digits.push_back(*q);
    const char* x = e + 1;
    // from_chars takes a minus sign but refuses a plus, so the plus is stepped over first.
    if (x < end && *x == '+') ++x;
    if (x < end) std::from_chars(x, end, out.exponent);
    return out;
}

std::string FormatGeneral(double value) { return FormatGeneral(value, 15); }

std::string FormatGeneral(double value, int precision) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;
    // Negative zero compares equal to 0 as well, so "-0" is not written.
    if (value == 0) return "0";
    // Digits and decimal exponent of the value rounded to `precision` significant digits.
    DecimalDigits rounded = DigitsOf(value, precision);
    std::string& digits = rounded.digits;
    const bool neg = rounded.negative;
    // This exponent belongs to the first digit, so dropping trailing zeros below does not change
    // it.
    const int exp10 = rounded.exponent;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (digits == "0") return "0";
    std::string out;
    if (neg) out.push_back('-');
    const double mag = std::fabs(value);
    // Fixed notation when the integer part fits the precision and the value is not tiny.
    // The rounded exponent decides (9.999999999999999e14 rounds to 1E15).
    const bool fixed = exp10 < precision && (mag >= 0.00001 || exp10 >= -5);
    if (fixed) {
        // 0.00123 has digits "123" and exponent -3: two zeros follow "0." and the result is
        // "0.00123".
        if (exp10 < 0) {
            out += "0.";
            out.append(static_cast<size_t>(-exp10 - 1), '0');
            out += digits;
        } else {
            const size_t intDigits = static_cast<size_t>(exp10) + 1;
            // 1200 has digits "12" and four integer places, so two zeros are put back. 1234.5 has
            // five digits for four places and is split into "1234" and "5".
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
            } else {
                out.append(digits, 0, intDigits);
                out.push_back('.');
                out.append(digits, intDigits, std::string::npos);
            }
        }
    } else {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        // to_string adds the minus of a negative exponent and no plus for a positive one:
        // "1.5E20", "1E-6".
        out.push_back('E');
        out += std::to_string(exp10);
    }
    return out;
}

std::optional<int64_t> ParseInt(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    if (text[0] == '+') text.remove_prefix(1);
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // ec covers text without digits and values outside int64_t; the pointer check refuses trailing
    // characters, as in "12a".
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<double> ParseFloat(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    if (text[0] == '+') text.remove_prefix(1);
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    // from_chars also accepts "inf" and "nan", so those are refused here.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

namespace {
void put2(std::string& s, int v) {
    s.push_back(static_cast<char>('0' + v / 10 % 10));
    s.push_back(static_cast<char>('0' + v % 10));
}
void put4(std::string& s, int v) {
    if (v < 0) { s.push_back('-'); v = -v; }
    put2(s, v / 100);
    put2(s, v % 100);
}
// Reads exactly n digits and refuses signs and blanks. On failure out is left untouched, so
// callers must test the result before using it.
bool digitsAt(std::string_view s, size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}
// Parses hh:mm[:ss[.zzz]] starting at pos; the whole rest must be consumed.
bool parseClock(std::string_view s, size_t pos, int& h, int& n, int& sec, int& ms) {
    // The text may end after the minutes or the seconds, so both parts start at zero. Only the
    // layout is checked here, not the ranges: "99:99" passes.
    sec = 0;
    ms = 0;
    if (!digitsAt(s, pos, 2, h) || pos + 2 >= s.size() || s[pos + 2] != ':' || !digitsAt(s, pos + 3, 2, n))
        return false;
    pos += 5;
    if (pos == s.size()) return true;
    if (s[pos] != ':' || !digitsAt(s, pos + 1, 2, sec)) return false;
    pos += 3;
    if (pos == s.size()) return true;
    if (s[pos] != '.') return false;
    ++pos;
    size_t nd = s.size() - pos;
    if (nd < 1 || nd > 3 || !digitsAt(s, pos, nd, ms)) return false;
    // Scales a short fraction to milliseconds: ".5" reads as 5 and becomes 500, ".25" becomes 250.
    for (size_t i = nd; i < 3; ++i) ms *= 10;
    return true;
}
}  // namespace

std::string FormatDate(const DateTime& dt) {
    int y, m, d;
    CivilFromDays(dt.dayNumber(), y, m, d);
    std::string s;
    s.reserve(10);
    put4(s, y);
    s.push_back('-');
    put2(s, m);
    s.push_back('-');
    put2(s, d);
    return s;
}

// Milliseconds are not written, so a time with a fraction does not survive a trip through this
// text.
std::string FormatTime(const DateTime& dt) {
    std::string s;
    s.reserve(8);
    put2(s, dt.hour());
    s.push_back(':');
    put2(s, dt.minute());
    s.push_back(':');
    put2(s, dt.second());
    return s;
}

std::string FormatDateTime(const DateTime& dt) { return FormatDate(dt) + " " + FormatTime(dt); }

std::optional<DateTime> ParseDateTime(std::string_view text) {
    text = Trim(text);
    int y, m, d;
    // The length test must come before text[7] is read, since digitsAt vouches only for the first
    // four characters.
    if (!digitsAt(text, 0, 4, y) || text.size() < 10) return std::nullopt;
    const char sep = text[4];
    // Both separators must be the same character, so "2024-01/05" is refused.
    if ((sep != '-' && sep != '/') || text[7] != sep) return std::nullopt;
    if (!digitsAt(text, 5, 2, m) || !digitsAt(text, 8, 2, d)) return std::nullopt;
    int h = 0, n = 0, s = 0, ms = 0;
    if (text.size() > 10) {
        if ((text[10] != ' ' && text[10] != 'T') || !parseClock(text, 11, h, n, s, ms)) return std::nullopt;
    }
    // Up to here only the layout is checked: "2024-13-40" gets this far and is left to
    // fromValidParts. A date without a clock passes zeros, meaning midnight.
    return DateTime::fromValidParts(y, m, d, h, n, s, ms);
}

std::optional<DateTime> ParseTime(std::string_view text) {
    text = Trim(text);
    int h, n, s, ms;
    if (!parseClock(text, 0, h, n, s, ms)) return std::nullopt;
    if (h > 23 || n > 59 || s > 59) return std::nullopt;
    // Milliseconds since midnight: 01:02:03.5 gives 3723 seconds and so 3723500.
    return DateTime{((h * 60LL + n) * 60LL + s) * 1000LL + ms};
}

// Unrecognised text, including other numbers such as "2", gives nullopt rather than false, so
// callers can tell the two apart.
std::optional<bool> ParseBool(std::string_view text) {
    text = Trim(text);
    if (EqualsIgnoreCase(text, "true") || text == "1" || text == "-1") return true;
    if (EqualsIgnoreCase(text, "false") || text == "0") return false;
    return std::nullopt;
}

}  // namespace qv
