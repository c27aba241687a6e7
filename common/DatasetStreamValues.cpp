/*
 * Turns one JSON string or number into the typed Value of a column. FromString and FromNumber pick
 * the conversion from the field's type alone and assign `out` only once the input has been
 * accepted. Whatever does not fit ends in Fail, which throws a FormatError naming the field, so a
 * normal return means `out` holds the column's type. Nothing is kept between calls.
 */
#include "common/DatasetStreamValues.h"

#include "common/Base64.h"
#include "common/TextForms.h"

namespace qv::stream {

void Fail(std::string msg) { throw FormatError{std::move(msg)}; }

std::string Shown(std::string_view s) {
    constexpr size_t kMax = 40;
    if (s.size() <= kMax) return std::string(s);
    // Steps back while the first dropped byte is a UTF-8 continuation byte. With three-byte
    // characters, byte 40 lies inside the 14th, so n falls to 39 and 13 characters stay.
    size_t n = kMax;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // keep whole characters
    return std::string(s.substr(0, n)) + "…";
}

namespace {

int digit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

// Moves pos and sets out only when all n digits are there; on failure both keep their old values.
// Callers ask for four digits at most, so v cannot overflow.
bool readDigits(std::string_view s, size_t& pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        int d = digit(s[pos + i]);
        if (d < 0) return false;
        v = v * 10 + d;
    }
    pos += n;
    out = v;
    return true;
}

std::optional<DateTime> parseCompactDate(std::string_view s, FieldType t) {
    // Also accept the dashed text forms, which some writers produce.
    if (s.size() >= 10 && s[4] == '-') return ParseDateTime(s);
    size_t pos = 0;
    int y = 1970, m = 1, d = 1, h = 0, n = 0, sec = 0, ms = 0;
    // A leading T means a time alone, and the date keeps its 1970-01-01 defaults.
    if (!s.empty() && s[0] != 'T') {
        if (!readDigits(s, pos, 4, y) || !readDigits(s, pos, 2, m) || !readDigits(s, pos, 2, d)) return std::nullopt;
    }
    if (pos < s.size()) {
        if (s[pos] != 'T') return std::nullopt;
        ++pos;
        if (!readDigits(s, pos, 2, h) || !readDigits(s, pos, 2, n) || !readDigits(s, pos, 2, sec)) return std::nullopt;
        if (pos < s.size()) {
            if (s[pos] == '.') ++pos;
            size_t nd = s.size() - pos;
            if (nd < 1 || nd > 3 || !readDigits(s, pos, nd, ms)) return std::nullopt;
            // The digits are a decimal fraction, not a count: "5" becomes 500 and "05" becomes 50.
            for (size_t i = nd; i < 3; ++i) ms *= 10;
        }
    }
    // A time is held as milliseconds since midnight, and any date read before it is dropped. The
    // ranges are checked here because this branch never reaches fromValidParts.
    if (t == FieldType::Time) {
        if (h > 23 || n > 59 || sec > 59) return std::nullopt;
        return DateTime{((h * 60LL + n) * 60LL + sec) * 1000LL + ms};
    }
    return DateTime::fromValidParts(y, m, d, h, n, sec, ms);
}

}  // namespace

void BadType(const FieldDef& def) {
    Fail("字段“" + def.name + "”的值类型不符（" + FieldTypeName(def.type) + "）");
}

void FromString(const FieldDef& def, std::string_view s, Value& out) {
    const FieldType t = def.type;
    if (IsTextType(t)) {
        out.emplace<std::string>(s);
        return;
    }
    if (IsFloatType(t)) {  // BCD values may travel as decimal text
        if (auto f = ParseFloat(s)) {
            out = *f;
            return;
        }
        BadType(def);
    }
    if (IsDateType(t)) {
        auto d = parseCompactDate(s, t);
        if (!d) Fail("字段“" + def.name + "”的日期“" + Shown(s) + "”无效");
        out = t == FieldType::Date ? d->datePart() : *d;
        return;
    }
    if (t == FieldType::Blob) {
        auto bytes = Base64Decode(s);
        if (!bytes) Fail("字段“" + def.name + "”的二进制内容无效");
        out.emplace<Blob>(Blob{std::move(*bytes)});
        return;
    }
    BadType(def);
}

void FromNumber(const FieldDef& def, const json::Number& n, Value& out) {
    const FieldType t = def.type;
    if (IsIntegerType(t)) {
        // Must come before n.i is used: readNumber leaves i at 0 for this form.
        if (n.form == json::Number::BigUnsigned) Fail("字段“" + def.name + "”的整数超出范围");
        if (n.form != json::Number::Int) BadType(def);
        const int64_t i = n.i;
        if ((t == FieldType::Int16 && (i < -32768 || i > 32767)) ||
            (t == FieldType::Int32 && (i < INT32_MIN || i > INT32_MAX)))
            BadType(def);
        out = i;
        return;
    }
    if (!IsFloatType(t)) BadType(def);
    out = n.d;  // also a double written with all its digits, such as 9223372036854775808
}

}  // namespace qv::stream
