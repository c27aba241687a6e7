#include "common/text/GbkText.h"

#include <iconv.h>

#include <cerrno>

namespace qv {

namespace {

// Length of the UTF-8 sequence that starts at s[0] when it is well formed, else 0.
size_t Utf8SequenceLength(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    size_t n = 0;
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) n = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) n = 3;
    else if (b0 >= 0xF0 && b0 <= 0xF4) n = 4;
    else return 0;
    for (size_t i = 1; i < n; ++i)
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
    return n;
}

// Bytes to skip for one bad character: a well-formed sequence, or a lead byte
// with the continuation bytes that follow it (a cut-off sequence counts once).
size_t Utf8SkipLength(std::string_view s) {
    if (const size_t n = Utf8SequenceLength(s)) return n;
    size_t n = 1;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 >= 0xC2 && b0 <= 0xF4)
        while (n < s.size() && n < 4 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Length of the GBK character at s[0]: 1 for ASCII, 2 for a lead byte with a trail byte.
size_t GbkSequenceLength(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return 1;
    return s.size() >= 2 ? 2 : 1;
}

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input; a character that cannot be converted (or a
    // malformed one) becomes "?" (or nothing, when dropping) and the walk goes on after it.
    std::string run(std::string_view in, size_t (*charLength)(std::string_view), bool drop = false) {
        std::string out;
        if (!ok()) return std::string(in.size(), '?');
        out.reserve(in.size() * 2);
        char buf[256];
        size_t pos = 0;
        while (pos < in.size()) {
            char* src = const_cast<char*>(in.data() + pos);
            size_t srcLeft = in.size() - pos;
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            const size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<size_t>(dst - buf));
            pos = in.size() - srcLeft;
            if (r != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: skip one character of the input.
            size_t n = charLength(in.substr(pos));
            if (n == 0) n = 1;
            if (!drop) out.push_back('?');
            pos += n;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
    Converter c("GBK", "UTF-8");
    return c.run(utf8, Utf8SkipLength);
}

std::string Utf8ToGbkDroppingOthers(std::string_view utf8) {
    Converter c("GBK", "UTF-8");
    return c.run(utf8, Utf8SkipLength, true);
}

std::string GbkToUtf8(std::string_view gbk) {
    Converter c("UTF-8", "GBK");
    return c.run(gbk, GbkSequenceLength);
}

}  // namespace qv
