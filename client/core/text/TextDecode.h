#pragma once
// Reading a text file whose encoding nobody told us: a byte-order mark says
// UTF-8, UTF-16 LE or UTF-16 BE; without one the bytes are UTF-8 when they
// are valid UTF-8, otherwise GB18030 (the encoding of files saved by
// Chinese-language editors). One decoder for every window that imports or
// shows a text file.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qv {

enum class TextEncoding { Utf8Bom, Utf16Le, Utf16Be, Utf8, Gb18030 };

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// The bytes decoded as above (the mark itself is not part of the text).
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
