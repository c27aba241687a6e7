// The text decoder (mark, else valid UTF-8, else GB18030) and the HTML charset rule, over
// texts written in each encoding.
#include <gtest/gtest.h>

#include <QStringEncoder>

#include "client/platform/documents/HtmlText.h"
#include "client/platform/documents/TextDecode.h"

using namespace qv;
using namespace qv::doc;

namespace {

// Every character here also exists in GB2312, so this one text can be written in each encoding the
// tests use and must come back identical.
const QString kText = QStringLiteral("业主张三，本月物业费共计125.00元。");

// Writes no byte order mark; the cases that need one prepend its bytes themselves. The check is an
// EXPECT because ASSERT cannot be used in a function that returns a value, so an encoder this Qt
// build lacks is reported by name and the test carries on.
QByteArray Encode(const QString& s, const char* name) {
    QStringEncoder e(name);
    EXPECT_TRUE(e.isValid()) << name;
    return e.encode(s);
}

}  // namespace

TEST(TextDecode, PicksTheEncodingByMarkThenUtf8ThenGb18030) {
    struct Case {
        const char* what;
        QByteArray bytes;
        TextEncoding encoding;
    };
    const QByteArray utf8 = kText.toUtf8();
    // The GB encoded bytes of this text are not valid UTF-8, which is what sends them on to the
    // last rule. GB2312 is a subset of GB18030, so its bytes decode correctly under the wider
    // encoding, and no separate result exists for it.
    const std::vector<Case> cases = {
        {"UTF-8 without mark", utf8, TextEncoding::Utf8},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + utf8, TextEncoding::Utf8},
        {"UTF-16 LE with mark", QByteArray("\xFF\xFE") + Encode(kText, "UTF-16LE"), TextEncoding::Utf16LE},
        {"UTF-16 BE with mark", QByteArray("\xFE\xFF") + Encode(kText, "UTF-16BE"), TextEncoding::Utf16BE},
        {"GB18030 without declaration", Encode(kText, "GB18030"), TextEncoding::Gb18030},
        {"GB2312 text (read as GB18030)", Encode(kText, "GB2312"), TextEncoding::Gb18030},
    };
    for (const Case& c : cases) {
        const DecodedText d = DecodeText(c.bytes);
        EXPECT_EQ(d.encoding, c.encoding) << c.what;
        EXPECT_EQ(d.text, kText) << c.what;
        EXPECT_FALSE(d.cut) << c.what;
    }
}

// The rule must be strict because it decides between UTF-8 and GB18030: bytes wrongly accepted
// here would never reach the GB18030 reading.
TEST(TextDecode, Utf8ValidityRejectsOverlongSurrogatesAndCutCharacters) {
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    // Worked out by hand, C0 AF would give 0x2F, which fits in one byte; ED A0 80 gives U+D800; F4
    // 90 80 80 gives U+110000, one past the last code point. The lone 80 is a continuation byte
    // with no lead byte.
    const std::vector<Case> cases = {
        {"abc", true},
        {"\xE4\xB8\xAD", true},          // 中
        {"\xE4\xB8", false},             // cut
        {"\xC0\xAF", false},             // overlong "/"
        {"\xED\xA0\x80", false},         // a surrogate
        {"\xF4\x90\x80\x80", false},     // beyond U+10FFFF
        {"\xF0\x9F\x98\x80", true},      // an emoji
        {"\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes.constData(), c.bytes.size()), c.valid) << c.bytes.toHex().constData();
}

TEST(TextDecode, ALongUtf8TextCutInsideACharacterStaysUtf8) {
    // "中" is three bytes: the limit falls inside one of them.
    QByteArray big;
    while (big.size() < kMaxDecodedTextBytes + 10) big += "\xE4\xB8\xAD";
    // If the limit were a multiple of three, the cut would fall between two characters and the
    // test would prove nothing.
    ASSERT_NE(kMaxDecodedTextBytes % 3, 0);
    const DecodedText d = DecodeText(big);
    EXPECT_TRUE(d.cut);
    EXPECT_EQ(d.encoding, TextEncoding::Utf8);
    // Only whole characters are kept, and each is one QChar. With a limit of 100 bytes, for
    // instance, 33 characters would remain and the odd last byte would be dropped.
    EXPECT_EQ(d.text.size(), kMaxDecodedTextBytes / 3);
    EXPECT_FALSE(d.text.contains(QChar::ReplacementCharacter));
}

TEST(HtmlCharset, ADeclaredChineseOrUtf8CharsetWinsOtherwiseTheTextRule) {
    // The text holds no percent sign, so arg() replaces just the placeholder in the head; an empty
    // argument gives a page without a declaration.
    const QString page = QStringLiteral("<html><head>%1</head><body><p>") + kText + QStringLiteral("</p></body></html>");
    struct Case {
        const char* what;
        QByteArray bytes;
        QString declared;
        TextEncoding encoding;
    };
    const QString metaGbk = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">");
    const QString metaUtf8 = QStringLiteral("<META CHARSET='UTF-8'>");
    const QString metaLatin = QStringLiteral("<meta charset=\"iso-8859-1\">");
    const std::vector<Case> cases = {
        {"gbk declared", Encode(page.arg(metaGbk), "GB18030"), QStringLiteral("gbk"), TextEncoding::Gb18030},
        {"utf-8 declared", page.arg(metaUtf8).toUtf8(), QStringLiteral("utf-8"), TextEncoding::Utf8},
        // A charset outside the four is not believed: the bytes are GB18030.
        {"latin declared", Encode(page.arg(metaLatin), "GB18030"), QStringLiteral("iso-8859-1"), TextEncoding::Gb18030},
        {"nothing declared", Encode(page.arg(QString()), "GB18030"), QString(), TextEncoding::Gb18030},
        // A mark beats the declaration.
        {"mark and gbk declared", QByteArray("\xEF\xBB\xBF") + page.arg(metaGbk).toUtf8(), QStringLiteral("gbk"),
         TextEncoding::Utf8},
    };
    for (const Case& c : cases) {
        // The declared name is expected in lower case, whatever case or quotes the tag used, and
        // is reported even where decoding then ignores it, as with iso-8859-1 or a page that has a
        // mark.
        EXPECT_EQ(DeclaredHtmlCharset(c.bytes), c.declared) << c.what;
        const DecodedText d = DecodeHtml(c.bytes);
        EXPECT_EQ(d.encoding, c.encoding) << c.what;
        EXPECT_TRUE(d.text.contains(kText)) << c.what;
    }
}
