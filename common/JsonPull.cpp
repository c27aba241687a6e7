/*
 * Reads JSON by pull from windows of text that a Source hands out one after another. The caller
 * peeks at a value's kind, calls the matching read or skip, and steps through containers with
 * nextMember or nextElement until they return false. Tokens lying inside one window are returned
 * as views of it; those with escapes or split across windows are gathered in key_ or scratch_, so
 * a view must be used or copied before the next read. Every nesting level shares the single flag
 * first_, which is why values must be consumed strictly in order. Malformed text throws
 * JsonSyntaxError with its offset.
 */
#include "common/JsonPull.h"

#include "common/Utf8.h"

#include <simdjson.h>

#include <charconv>
#include <cstring>

namespace qv::json {

namespace {

// Bytes from 0x80 up count as plain, since the sources check UTF-8 before they hand out a window.
inline bool plain(unsigned char c) { return c != '"' && c != '\\' && c >= 0x20; }

// The end of the plain run of string bytes that starts at p.
inline const char* scanPlain(const char* p, const char* end) {
    // Eight bytes are tested at once, and memcpy makes the load legal at any alignment. The byte
    // loop after this one finds the exact stop and handles a tail shorter than eight.
    while (end - p >= 8) {
        uint64_t x;
        std::memcpy(&x, p, 8);
        if (EndsPlainRun(x)) break;
        p += 8;
    }
    while (p < end && plain(static_cast<unsigned char>(*p))) ++p;
    return p;
}

inline bool blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline bool numberChar(char c) { return digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Longer than any number a writer produces; a guard against megabytes of digits.
constexpr size_t kMaxNumber = 1100;

// For a number too far from zero or too close to it for a double: whether it
// is the former, from its decimal exponent.
bool tooLarge(std::string_view tok) {
    size_t i = tok[0] == '-' ? 1 : 0;
    // Estimates the position of the first nonzero digit and adds the exponent. "1e400" gives 1 +
    // 400, too large; "0.001e-400" gives -2 - 400, too close to zero. The token has already passed
    // the grammar in readNumber, so a digit surely follows the exponent's mark and sign.
    long long intDigits = 0, fracZeros = 0;
    bool nonzeroInt = false;
    for (; i < tok.size() && digit(tok[i]); ++i) {
        if (tok[i] != '0') nonzeroInt = true;
        if (nonzeroInt) ++intDigits;
    }
    if (i < tok.size() && tok[i] == '.') {
        ++i;
        bool counting = !nonzeroInt;
        for (; i < tok.size() && digit(tok[i]); ++i) {
            if (counting && tok[i] == '0') ++fracZeros;
            else counting = false;
        }
    }
    long long exp = 0;
    if (i < tok.size() && (tok[i] == 'e' || tok[i] == 'E')) {
        ++i;
        const bool neg = tok[i] == '-';
        if (tok[i] == '-' || tok[i] == '+') ++i;
        // Digits stop counting once exp reaches 1000000000, which prevents overflow. The sign of
        // the sum stays right, because a token of at most kMaxNumber characters has far fewer
        // digits than that to weigh against it.
        for (; i < tok.size(); ++i)
            if (exp < 1000000000) exp = exp * 10 + (tok[i] - '0');
        if (neg) exp = -exp;
    }
    return (nonzeroInt ? intDigits : -fracZeros) + exp > 0;
}

}  // namespace

// Empty text is answered here, so a null data pointer never reaches simdjson.
bool ValidUtf8(std::string_view text) { return text.empty() || simdjson::validate_utf8(text.data(), text.size()); }

// Gives the whole text as one window, once. Bad UTF-8 is reported at offset 0, wherever it lies.
bool StringSource::next(const char*& begin, const char*& end) {
    if (given_ || text_.empty()) return false;
    given_ = true;
    if (!ValidUtf8(text_)) throw JsonSyntaxError{0, "不是有效的 UTF-8 文本"};
    begin = text_.data();
    end = begin + text_.size();
    return true;
}

Reader::Reader(Source& src) : src_(src) {
    // A byte order mark before the text is allowed and skipped (no JSON text starts with its first byte).
    if (refill() && *p_ == '\xEF') {
        // Goes through nextChar because a window may end inside the three bytes.
        for (char c : {'\xEF', '\xBB', '\xBF'})
            if (nextChar() != c) error("应为值");
    }
}

void Reader::error(const char* what) const { throw JsonSyntaxError{offset(), what}; }

// Call only when the window is used up (p_ == end_). The source may reuse its buffer, as
// Base64Source does, so pointers into the old window are dead afterwards. base_ sums the lengths
// of the windows left behind; at the end of input begin_ is set to end_, so a repeated call adds
// nothing.
bool Reader::refill() {
    base_ += static_cast<size_t>(end_ - begin_);
    const char *b = nullptr, *e = nullptr;
    while (src_.next(b, e)) {
        if (b == e) continue;
        begin_ = p_ = b;
        end_ = e;
        return true;
    }
    begin_ = p_ = end_;
    return false;
}

char Reader::nextChar() {
    if (p_ == end_ && !refill()) error("意外的结尾");
    return *p_++;
}

// On return p_ is at a byte that is not blank, or p_ == end_ and the whole input, not just this
// window, is used up. Callers rely on that to report an unexpected end.
void Reader::skipBlanksSlow() {
    for (;;) {
        while (p_ < end_) {
            if (!blank(*p_)) return;
            ++p_;
        }
        if (!refill()) return;
    }
}

void Reader::expect(char c, const char* what) {
    skipBlanks();
    if (p_ == end_) error("意外的结尾");
    if (*p_ != c) error(what);
    ++p_;
}

// Consumes only blanks and judges by the first byte, so a misspelt literal is found when it is
// read, not here.
Kind Reader::peek() {
    skipBlanks();
    if (p_ == end_) error("意外的结尾");
    switch (*p_) {
        case '{': return Kind::Object;
        case '[': return Kind::Array;
        case '"': return Kind::String;
        case 't':
        case 'f': return Kind::Boolean;
        case 'n': return Kind::Null;
        default:
            if (*p_ == '-' || digit(*p_)) return Kind::Number;
            error("应为值");
    }
}

void Reader::beginObject() {
    expect('{', "应为对象");
    first_ = true;
}

void Reader::beginArray() {
    expect('[', "应为数组");
    first_ = true;
}

bool Reader::nextMember(std::string_view& key) {
    skipBlanks();
    if (p_ == end_) error("意外的结尾");
    if (*p_ == '}') {
        ++p_;
        // The closed object was itself a value of the container around it, so that container must
        // now see a comma. In [{},1] this is what makes nextElement demand the one after the
        // brace.
        first_ = false;
        return false;
    }
    if (!first_) {
        if (*p_ != ',') error("应为“,”或“}”");
        ++p_;
        skipBlanks();
        if (p_ == end_) error("意外的结尾");
    }
    first_ = false;
    // After a comma only a quote will do, which also refuses a trailing comma as in {"a":1,}.
    if (*p_ != '"') error("应为带引号的键");
    ++p_;
    // Nearly always: no escapes, and the key and its colon lie in this window.
    const char* s = p_;
    const char* q = scanPlain(s, end_);
    if (q < end_ && *q == '"') {
        const char* r = q + 1;
        while (r < end_ && blank(*r)) ++r;
        // The view is returned only if the colon is in this window too: looking for it in the next
        // one would refill and invalidate the key. Otherwise p_ has not moved, and the key is read
        // again from its start into key_.
        if (r < end_ && *r == ':') {
            p_ = r + 1;
            key = std::string_view(s, static_cast<size_t>(q - s));
            return true;
        }
    }
    key_.clear();
    readStringBody(key_);
    expect(':', "应为“:”");
    key = key_;
    return true;
}

bool Reader::nextElement() {
    skipBlanks();
    if (p_ == end_) error("意外的结尾");
    if (*p_ == ']') {
        ++p_;
        first_ = false;
        return false;
    }
    if (!first_) {
        if (*p_ != ',') error("应为“,”或“]”");
        // A closing bracket after the comma is not looked for here: for "[1,]" this returns true,
        // and reading the element then fails.
        ++p_;
    }
    first_ = false;
    return true;
}

void Reader::readStringBody(std::string& out) {
    for (;;) {
        const char* s = p_;
        p_ = scanPlain(p_, end_);
        // The run is copied before any refill, because the window's bytes may be overwritten by
        // it.
        out.append(s, static_cast<size_t>(p_ - s));
        if (p_ == end_) {
            if (!refill()) error("字符串没有结束");
            continue;
        }
        const char c = *p_;
        if (c == '"') {
            ++p_;
            return;
        }
        // scanPlain stops inside a window only at a quote, a backslash or a control character, so
        // this is the last of the three.
        if (c != '\\') error("字符串中有未转义的控制字符");
        ++p_;
        readEscape(out);
    }
}

void Reader::readEscape(std::string& out) {
    switch (nextChar()) {
        case '"': out.push_back('"'); return;
        case '\\': out.push_back('\\'); return;
        case '/': out.push_back('/'); return;
        case 'b': out.push_back('\b'); return;
        case 'f': out.push_back('\f'); return;
        case 'n': out.push_back('\n'); return;
        case 'r': out.push_back('\r'); return;
        case 't': out.push_back('\t'); return;
        case 'u': break;
        default: error("字符串中的转义无效");
    }
    unsigned cp = readHex4();
    // A low surrogate is valid only right after a high one, where it is read below; met first, it
    // stands alone.
    if (cp >= 0xDC00 && cp <= 0xDFFF) error("\\u 转义的代理对不完整");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (nextChar() != '\\' || nextChar() != 'u') error("\\u 转义的代理对不完整");
        const unsigned lo = readHex4();
        if (lo < 0xDC00 || lo > 0xDFFF) error("\\u 转义的代理对不完整");
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
    }
    AppendUtf8(out, static_cast<char32_t>(cp));
}

unsigned Reader::readHex4() {
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = nextChar();
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else error("\\u 转义应有四位十六进制数");
        v = v * 16 + d;
    }
    return v;
}

void Reader::readString(std::string& out) {
    expect('"', "应为字符串");
    out.clear();
    readStringBody(out);
}

// The view points into the window or into scratch_, which readNumber uses as well, so it holds
// only until the next read.
std::string_view Reader::readString() {
    expect('"', "应为字符串");
    const char* s = p_;
    const char* q = scanPlain(s, end_);
    if (q < end_ && *q == '"') {
        p_ = q + 1;
        return std::string_view(s, static_cast<size_t>(q - s));
    }
    scratch_.clear();
    readStringBody(scratch_);
    return scratch_;
}

Number Reader::readNumber() {
    skipBlanks();
    const char* s = p_;
    const char* q = s;
    while (q < end_ && numberChar(*q)) ++q;
    std::string_view tok;
    // A byte after the token proves that it ended. At the window's end it may continue, so it is
    // gathered in scratch_ across refills, and the end of input ends it too.
    if (q < end_) {
        tok = std::string_view(s, static_cast<size_t>(q - s));
        p_ = q;
    } else {  // it may go on in the next window
        scratch_.assign(s, static_cast<size_t>(q - s));
        p_ = q;
        while ((p_ < end_ || refill()) && numberChar(*p_)) {
            scratch_.push_back(*p_++);
            if (scratch_.size() > kMaxNumber) break;
        }
        tok = scratch_;
    }
    if (tok.size() > kMaxNumber) error("数字过长");

    // The grammar first: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    const size_t n = tok.size();
    size_t i = 0;
    const bool negative = i < n && tok[i] == '-';
    if (negative) ++i;
    uint64_t magnitude = 0;  // of the integer part; used only when it has at most 18 digits
    const size_t intStart = i;
    // A leading zero stands alone: "012" stops after the 0 and is refused by the i != n check
    // below.
    if (i < n && tok[i] == '0') ++i;
    else if (i < n && digit(tok[i])) {
        for (; i < n && digit(tok[i]); ++i) magnitude = magnitude * 10 + static_cast<uint64_t>(tok[i] - '0');
    } else {
        error("数字无效");
    }
    // Eighteen digits stay below 10^18, which fits int64_t with either sign.
    if (i == n && i - intStart <= 18) {  // the usual integer, which cannot overflow
        const auto v = static_cast<int64_t>(magnitude);
        return Number{Number::Int, negative ? -v : v, static_cast<double>(negative ? -v : v)};
    }
    bool integer = true;
    if (i < n && tok[i] == '.') {
        integer = false;
        ++i;
        if (i == n || !digit(tok[i])) error("数字无效");
        while (i < n && digit(tok[i])) ++i;
    }
    if (i < n && (tok[i] == 'e' || tok[i] == 'E')) {
        integer = false;
        ++i;
        if (i < n && (tok[i] == '+' || tok[i] == '-')) ++i;
        if (i == n || !digit(tok[i])) error("数字无效");
        while (i < n && digit(tok[i])) ++i;
    }
    if (i != n) error("数字无效");

    const char* b = tok.data();
    const char* e = b + n;
    if (integer) {
        int64_t v;
        // Integers fall through by size: 9223372036854775807 is Int, 9223372036854775808 is
        // BigUnsigned, and 18446744073709551616 goes on to become a Float.
        if (std::from_chars(b, e, v).ec == std::errc()) return Number{Number::Int, v, static_cast<double>(v)};
        uint64_t u;
        if (tok[0] != '-' && std::from_chars(b, e, u).ec == std::errc())
            return Number{Number::BigUnsigned, 0, static_cast<double>(u)};
    }
    double d;
    const auto r = std::from_chars(b, e, d);
    // from_chars reports the same error for both extremes and leaves d unset, so the two are told
    // apart here and d is assigned.
    if (r.ec == std::errc::result_out_of_range) {
        if (tooLarge(tok)) error("数字超出范围");
        d = tok[0] == '-' ? -0.0 : 0.0;  // closer to zero than any double
    } else if (r.ec != std::errc() || r.ptr != e) {
        error("数字无效");
    }
    return Number{Number::Float, 0, d};
}

void Reader::readLiteral(const char* word) {
    // What follows the word is left alone: "truex" reads as true, and the x is met by the next
    // call.
    for (const char* w = word; *w; ++w)
        if (nextChar() != *w) error("true、false 或 null 拼写错误");
}

bool Reader::readBool() {
    skipBlanks();
    if (p_ < end_ && *p_ == 't') {
        readLiteral("true");
        return true;
    }
    if (p_ < end_ && *p_ == 'f') {
        readLiteral("false");
        return false;
    }
    error("应为 true 或 false");
}

void Reader::readNull() {
    skipBlanks();
    readLiteral("null");
}

void Reader::skip(int depth) {
    // Each level of nesting is a level of recursion, so this bounds the stack used on deep input.
    // Skipped values are still parsed in full and can throw any syntax error.
    if (depth > kMaxDepth) error("嵌套过深");
    switch (peek()) {
        case Kind::Object: {
            beginObject();
            std::string_view k;
            while (nextMember(k)) skip(depth + 1);
            break;
        }
        case Kind::Array:
            beginArray();
            while (nextElement()) skip(depth + 1);
            break;
        case Kind::String: readString(); break;
        case Kind::Number: readNumber(); break;
        case Kind::Boolean: readBool(); break;
        case Kind::Null: readNull(); break;
    }
}

void Reader::finish() {
    // Call after the top-level value: no other method notices text left behind it.
    skipBlanks();
    if (p_ != end_) error("结尾有多余的内容");
}

}  // namespace qv::json
