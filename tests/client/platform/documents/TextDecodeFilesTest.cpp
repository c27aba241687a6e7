// The text decoder: the byte-order mark decides, else valid UTF-8, else
// GB18030; files above the limit are not read.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "client/platform/documents/TextDecode.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

// Takes int values because a byte such as 0xD5 does not fit a signed char, and a braced list does
// not allow the narrowing.
QByteArray Bytes(std::initializer_list<int> b) {
    QByteArray out;
    for (int c : b) out.append(static_cast<char>(c));
    return out;
}

const QString kText = QStringLiteral("13800000000,张三\n13900000000");

// Writes each 16-bit unit byte by byte, so the result does not depend on the machine's own byte
// order. 张 is 0x5F20 and gives 20 5F in little endian and 5F 20 in big endian. No mark is added;
// the caller puts it in front.
QByteArray Utf16(const QString& s, bool littleEndian) {
    QByteArray out;
    for (QChar c : s) {
        const char lo = static_cast<char>(c.unicode() & 0xFF), hi = static_cast<char>(c.unicode() >> 8);
        if (littleEndian) out.append(lo).append(hi);
        else out.append(hi).append(lo);
    }
    return out;
}

TEST(TextDecode, EachEncodingIsRecognisedAndDecoded) {
    // 张 D5C5, 三 C8FD in GB18030 (the two-byte area GBK shares).
    const QByteArray gb = QByteArray("13800000000,") + Bytes({0xD5, 0xC5, 0xC8, 0xFD}) + QByteArray("\n13900000000");
    // The GB18030 case relies on its bytes not being valid UTF-8: D5 would need a following byte
    // from 80 to BF, and C5 is outside that range.
    struct Case {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
    } cases[] = {
        {"UTF-8 without a mark", kText.toUtf8(), TextEncoding::Utf8},
        {"UTF-8 with a mark", Bytes({0xEF, 0xBB, 0xBF}) + kText.toUtf8(), TextEncoding::Utf8},
        {"UTF-16 LE", Bytes({0xFF, 0xFE}) + Utf16(kText, true), TextEncoding::Utf16LE},
        {"UTF-16 BE", Bytes({0xFE, 0xFF}) + Utf16(kText, false), TextEncoding::Utf16BE},
        {"GB18030", gb, TextEncoding::Gb18030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText d = DecodeText(c.bytes);
        EXPECT_EQ(d.encoding, c.encoding);
        EXPECT_EQ(d.text, kText);
    }
}

TEST(TextDecode, PlainAsciiAndAnEmptyFileAreUtf8) {
    // ASCII bytes would read the same in GB18030, so this fixes which of the two is reported.
    EXPECT_EQ(DecodeText(QByteArray("13800000000")).encoding, TextEncoding::Utf8);
    EXPECT_EQ(DecodeText(QByteArray()).text, QString());
}

TEST(TextDecode, AFileAboveTheLimitIsNotRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Returns the path of a new file of the given size. The file is closed when the lambda
    // returns, so its content is written out before ReadTextFile opens it.
    const auto write = [&](const QString& name, qint64 size) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(static_cast<int>(size), '1'));
        return f.fileName();
    };
    EXPECT_EQ(ReadTextFile(write(QStringLiteral("3mb.txt"), 3 * 1024 * 1024)).result, TextFileResult::TooLarge);
    // The limit itself is still allowed: a file of exactly kMaxTextFileBytes is read, and one byte
    // more is refused.
    EXPECT_EQ(ReadTextFile(write(QStringLiteral("limit.txt"), kMaxTextFileBytes)).result, TextFileResult::Ok);
    EXPECT_EQ(ReadTextFile(write(QStringLiteral("over.txt"), kMaxTextFileBytes + 1)).result, TextFileResult::TooLarge);
    // A missing file has its own result, so a caller can tell it from one that is too large.
    EXPECT_EQ(ReadTextFile(dir.filePath(QStringLiteral("missing.txt"))).result, TextFileResult::Unreadable);
}

}  // namespace
