#pragma once
// Text of unknown encoding from outside: a byte-order mark decides, else UTF-8 when the bytes
// are valid UTF-8, else GB18030 (which reads every byte sequence, GBK and GB2312 included).
#include <QByteArray>
#include <QString>

namespace qv::doc {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Gb18030 };

// At most this many bytes of a text are decoded; a longer text shows its beginning only.
inline constexpr qsizetype kMaxDecodedTextBytes = qsizetype(2) * 1024 * 1024;

// The encoding the bytes start with a mark of, if any; `markLength` gets its length.
bool EncodingFromMark(const QByteArray& bytes, TextEncoding* encoding, int* markLength);
bool IsValidUtf8(const char* data, qsizetype size);
// The bytes in the given encoding (a mark of that encoding at the start is dropped).
QString DecodeAs(const QByteArray& bytes, TextEncoding encoding);

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    bool cut = false;  // only the first kMaxDecodedTextBytes were read
};
// The rule above over the first kMaxDecodedTextBytes (an incomplete UTF-8 character at the cut
// is left out so the cut alone never makes the text look like GB18030).
DecodedText DecodeText(const QByteArray& bytes);

}  // namespace qv::doc
