// Texts of .xls records as UTF-8.
#include <iconv.h>

#include <cerrno>

#include "client/platform/spreadsheet/ReaderInternal.h"
#include "common/Utf8.h"

namespace qv::sheet {

std::string Utf16ToUtf8(const std::u16string& s) {
    std::string out;
    // Three bytes a unit is the most needed: a surrogate pair takes four bytes for two units.
    out.reserve(s.size() * 3);
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // half a pair
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string CodePageToUtf8(const std::string& s, uint16_t codePage) {
    auto latin1 = [&] {
        std::string out;
        for (unsigned char ch : s) AppendUtf8(out, ch);
        return out;
    };
    // Without a usable byte code page (1200 is UTF-16), or with Latin-1 itself, each byte becomes
    // the code point of the same value.
    if (codePage == 0 || codePage == 1200 || codePage == 28591) return latin1();
    const std::string name = codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return latin1();
    std::string out(s.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size(), outLeft = out.size();
    char* dst = out.data();
    while (inLeft > 0) {
        // On a bad byte iconv leaves in and dst just after what it converted, so the loop can go
        // on from there: 'A', a bad byte and 'B' give A, U+FFFD, B.
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) break;
        // A byte the code page does not define: the replacement character, then on.
        ++in;
        --inLeft;
        if (outLeft < 3) break;
        *dst++ = '\xEF';
        *dst++ = '\xBF';
        *dst++ = '\xBD';
        outLeft -= 3;
    }
    iconv_close(cd);
    // outLeft is the unused tail of the buffer.
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace qv::sheet
