/*
 * Finds the encoding of raw bytes and turns them into a QString. DecodeText tries a byte order
 * mark, then strict UTF-8, and takes GB18030 when both fail; DecodeAs does the conversion for a
 * known encoding. ReadTextFile adds a size limit in front and runs the file's bytes through
 * DecodeText.
 */
#include "client/platform/documents/TextDecode.h"

#include <QFileInfo>
#include <QFile>
#include <QStringDecoder>

namespace qv {

bool EncodingFromMark(const QByteArray& b, TextEncoding* encoding, int* markLength) {
    auto at = [&](int i) { return static_cast<unsigned char>(b[i]); };
    const qsizetype n = b.size();
    TextEncoding e;
    int len = 0;
    // The UTF-32LE mark begins with FF FE, the whole UTF-16LE mark, so the four-byte test must
    // come first.
    if (n >= 4 && at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) {
        e = TextEncoding::Utf32LE, len = 4;
    } else if (n >= 4 && at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF) {
        e = TextEncoding::Utf32BE, len = 4;
    } else if (n >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        e = TextEncoding::Utf8, len = 3;
    } else if (n >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
        e = TextEncoding::Utf16LE, len = 2;
    } else if (n >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
        e = TextEncoding::Utf16BE, len = 2;
    } else {
        return false;
    }
    // Either output may be null, and neither is written when no mark is found.
    if (encoding) *encoding = e;
    if (markLength) *markLength = len;
    return true;
}

bool IsValidUtf8(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned min;
        // Each lead byte sets the count of continuation bytes and the smallest code point that
        // needs this length. C0, C1 and bytes above F4 cannot start a valid character.
        if (c >= 0xC2 && c <= 0xDF) extra = 1, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) extra = 2, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) extra = 3, min = 0x10000;
        else return false;
        if (size - i <= extra) return false;
        // The mask keeps the lead byte's payload: for E4 B8 AD it is 0x0F, and the value grows
        // from 4 to 0x138 to 0x4E2D.
        unsigned cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses overlong forms, such as E0 80 80 with value 0 below 0x800, as well as surrogates
        // and values past U+10FFFF.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

namespace {

QStringDecoder DecoderFor(TextEncoding e) {
    switch (e) {
        case TextEncoding::Utf8: return QStringDecoder(QStringConverter::Utf8);
        case TextEncoding::Utf16LE: return QStringDecoder(QStringConverter::Utf16LE);
        case TextEncoding::Utf16BE: return QStringDecoder(QStringConverter::Utf16BE);
        case TextEncoding::Utf32LE: return QStringDecoder(QStringConverter::Utf32LE);
        case TextEncoding::Utf32BE: return QStringDecoder(QStringConverter::Utf32BE);
        case TextEncoding::Gb18030: return QStringDecoder("GB18030");
    }
    return QStringDecoder(QStringConverter::Utf8);
}

// Length of an incomplete UTF-8 character at the end (0 when the end is complete).
qsizetype IncompleteUtf8Tail(const QByteArray& b) {
    const qsizetype n = b.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(b[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        int need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // For a text ending in E4 B8, the lead byte is found two back and needs three bytes, so 2
        // is returned.
        return need > back ? back : 0;
    }
    return 0;
}

}  // namespace

QString DecodeAs(const QByteArray& bytes, TextEncoding encoding) {
    TextEncoding marked;
    int len = 0;
    QByteArrayView body(bytes);
    // A mark is stripped only when it belongs to the requested encoding; otherwise its bytes are
    // decoded as content.
    if (EncodingFromMark(bytes, &marked, &len) && marked == encoding) body = body.sliced(len);
    QStringDecoder d = DecoderFor(encoding);
    // GB18030 is requested by name and may be missing from the Qt build; Latin-1 then still gives
    // one character per byte.
    if (!d.isValid()) return QString::fromLatin1(body.data(), body.size());
    return d.decode(body);
}

DecodedText DecodeText(const QByteArray& bytes) {
    DecodedText out;
    QByteArray head = bytes;
    if (head.size() > kMaxDecodedTextBytes) {
        head.truncate(kMaxDecodedTextBytes);
        out.cut = true;
    }
    TextEncoding e;
    if (EncodingFromMark(head, &e, nullptr)) {
        // A UTF-16 or UTF-32 text cut in the middle of a unit loses that unit only.
        out.encoding = e;
        out.text = DecodeAs(head, e);
        return out;
    }
    // Only a cut text is forgiven a broken last character. Without the trim, one split character
    // would fail the UTF-8 test and send the whole text to GB18030.
    const qsizetype usable = out.cut ? head.size() - IncompleteUtf8Tail(head) : head.size();
    if (IsValidUtf8(head.constData(), usable)) {
        out.encoding = TextEncoding::Utf8;
        out.text = QString::fromUtf8(head.constData(), usable);
        return out;
    }
    out.encoding = TextEncoding::Gb18030;
    out.text = DecodeAs(head, TextEncoding::Gb18030);
    return out;
}

TextFile ReadTextFile(const QString& path, int64_t maxBytes) {
    TextFile out;
    const QFileInfo info(path);
    // A path that is no regular file, like one that cannot be opened, returns the result's initial
    // value.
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
