#pragma once
// Text of unknown encoding from outside (imported number lists, attachments): a byte-order mark
// decides, else UTF-8 when the bytes are valid UTF-8, else GB18030 (which reads every byte
// sequence, GBK and GB2312 included: files saved by Chinese-language editors). One decoder for
// every window that imports or shows a text file.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qv {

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

// Files above this size are not read.
inline constexpr int64_t kMaxTextFileBytes = 2 * 1024 * 1024;

enum class TextFileResult { Ok, TooLarge, Unreadable };
struct TextFile {
    TextFileResult result = TextFileResult::Unreadable;
    DecodedText decoded;
};
// The file decoded, unless it is larger than maxBytes or cannot be opened.
TextFile ReadTextFile(const QString& path, int64_t maxBytes = kMaxTextFileBytes);

// What a window says when a file was not read.
inline QString TextFileTooLargeText() { return QStringLiteral("文本文件过大，请选择不超过2MB的文件！"); }
inline QString TextFileUnreadableText() { return QStringLiteral("文本文件无法读取，请检查文件是否存在！"); }

}  // namespace qv
