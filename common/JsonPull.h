#pragma once
// A pull reader of JSON text: the caller asks for the next member, element or
// value and converts it where it lands, so the dataset stream's rows go from
// text into the table with no document tree, index or copy of the text. The
// text arrives in windows (one whole string, or blocks decoded from Base64 as
// reading proceeds); tokens that cross the end of a window are joined.
//
// Strict RFC 8259: anything else (a stray comma, a leading zero, a raw control
// character, a lone surrogate, invalid UTF-8, text after the value) throws
// JsonSyntaxError with the byte offset and a message in Chinese.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::json {

struct JsonSyntaxError {
    size_t offset;
    std::string what;
};

// Supplies the text in windows. Each window, joined with the ones before it, is
// checked UTF-8 by the source up to its end (a character may not be split).
class Source {
public:
    virtual ~Source() = default;
    // Points [begin, end) at the next window; false when the text has ended.
    virtual bool next(const char*& begin, const char*& end) = 0;
};

// The whole text at once (checked as UTF-8 here).
class StringSource final : public Source {
public:
    explicit StringSource(std::string_view text) : text_(text) {}
    bool next(const char*& begin, const char*& end) override;

private:
    std::string_view text_;
    bool given_ = false;
};

// Whether `text` is valid UTF-8 (SIMD, from simdjson).
bool ValidUtf8(std::string_view text);

// Whether any of eight bytes (loaded as one word) ends a plain run of string
// text: a '"', a '\\' or a control character. Readers and writers skip runs with it.
inline bool EndsPlainRun(uint64_t x) {
    constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    const uint64_t control = (x - ones * 0x20) & ~x;
    const uint64_t q = x ^ (ones * '"');
    const uint64_t b = x ^ (ones * '\\');
    return ((control | ((q - ones) & ~q) | ((b - ones) & ~b)) & highs) != 0;
}

enum class Kind { Object, Array, String, Number, Boolean, Null };

struct Number {
    enum Form { Int, Float, BigUnsigned } form;  // BigUnsigned: an integer in (INT64_MAX, UINT64_MAX]
    int64_t i = 0;                               // Int
    double d = 0;                                // every form, rounded to the nearest double
};

class Reader {
public:
    explicit Reader(Source& src);
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The kind of the next value, from its first character.
    Kind peek();
    void beginObject();
    // The next member's key, or false at the object's end. The key stays valid
    // only until the next call on the reader: use it before reading the value.
    bool nextMember(std::string_view& key);
    void beginArray();
    bool nextElement();  // false at the array's end
    void readString(std::string& out);  // replaces out
    std::string_view readString();       // valid until the next call on the reader
    Number readNumber();
    bool readBool();
    void readNull();
    // Any value, checked in full and dropped; `depth` counts the containers it is in.
    void skip(int depth);
    // After the root value: only blanks may remain.
    void finish();
    size_t offset() const { return base_ + static_cast<size_t>(p_ - begin_); }

    static constexpr int kMaxDepth = 256;

private:
    [[noreturn]] void error(const char* what) const;
    bool refill();
    char nextChar();   // the next character, or throws at the end
    // Stops at a character, or at the end; most tokens follow their predecessor directly.
    void skipBlanks() {
        if (p_ < end_ && static_cast<unsigned char>(*p_) > ' ') return;
        skipBlanksSlow();
    }
    void skipBlanksSlow();
    void expect(char c, const char* what);
    void readStringBody(std::string& out);
    void readEscape(std::string& out);
    unsigned readHex4();
    void readLiteral(const char* word);

    Source& src_;
    const char* begin_ = nullptr;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    size_t base_ = 0;     // offset of the current window
    bool first_ = false;  // right after '{' or '['
    std::string scratch_, key_;
};

}  // namespace qv::json
