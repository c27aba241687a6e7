/*
 * Turns raw bytes into a QString and reports which encoding they were taken for, either from
 * memory or from a file with a size limit. The file reader refuses what is too large or cannot be
 * opened and hands the rest to the decoder, which settles the encoding.
 */
#include "client/core/text/TextDecode.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace qv {

namespace {

// The unsigned casts matter: as a signed char, byte 0xEF reads as -17 and would not equal 239.
bool StartsWith(const QByteArray& b, std::initializer_list<unsigned char> mark) {
    if (b.size() < static_cast<qsizetype>(mark.size())) return false;
    qsizetype i = 0;
    for (unsigned char c : mark)
        if (static_cast<unsigned char>(b[i++]) != c) return false;
    return true;
}

// Stateless makes a sequence cut off at the end count as an error, which the UTF-8 test below
// depends on.
QString Decode(QStringConverter::Encoding e, QByteArrayView bytes, bool* failed = nullptr) {
    QStringDecoder d(e, QStringConverter::Flag::Stateless);
    QString out = d.decode(bytes);
    if (failed) *failed = d.hasError();
    return out;
}

}  // namespace

DecodedText DecodeText(const QByteArray& bytes) {
    const QByteArrayView all(bytes);
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return {Decode(QStringConverter::Utf8, all.sliced(3)), TextEncoding::Utf8Bom};
    if (StartsWith(bytes, {0xFF, 0xFE})) return {Decode(QStringConverter::Utf16LE, all.sliced(2)), TextEncoding::Utf16Le};
    if (StartsWith(bytes, {0xFE, 0xFF})) return {Decode(QStringConverter::Utf16BE, all.sliced(2)), TextEncoding::Utf16Be};
    bool invalid = false;
    // The GB18030 bytes D6 D0 fail here, since D0 cannot follow D6 in UTF-8; pure ASCII and empty
    // input pass.
    QString utf8 = Decode(QStringConverter::Utf8, all, &invalid);
    if (!invalid) return {utf8, TextEncoding::Utf8};
    // GB18030 is not one of Qt's built-in converters; it comes from the ICU the
    // library is built with.
    QStringDecoder gb("GB18030", QStringConverter::Flag::Stateless);
    if (gb.isValid()) return {gb.decode(all), TextEncoding::Gb18030};
    return {utf8, TextEncoding::Utf8};
}

TextFile ReadTextFile(const QString& path, int64_t maxBytes) {
    // Starts as Unreadable, so the early returns below need not set a result.
    TextFile out;
    const QFileInfo info(path);
    if (!info.isFile()) return out;
    if (info.size() > maxBytes) {
        out.result = TextFileResult::TooLarge;
        return out;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    // Read at most one byte more than allowed: a file that grew meanwhile is still refused.
    const QByteArray bytes = f.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        out.result = TextFileResult::TooLarge;
        return out;
    }
    out.decoded = DecodeText(bytes);
    out.result = TextFileResult::Ok;
    return out;
}

}  // namespace qv
