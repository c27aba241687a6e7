// The RTF reader over small hand-written documents: what text it shows, with which format,
// what it skips, and where a hostile file stops it.
#include <gtest/gtest.h>

#include "client/platform/documents/RtfReader.h"

using namespace qv::doc;

namespace {

// The format of the run holding `needle`.
std::optional<RunFormat> FormatOf(const DocRead& r, const QString& needle) {
    // The first match wins, so a needle should occur in one run only. If none holds it the result
    // is empty, and the tests that dereference it rely on the text being there.
    for (const RichParagraph& p : r.text.paragraphs)
        for (const RichRun& run : p.runs)
            if (run.text.contains(needle)) return run.format;
    return std::nullopt;
}

}  // namespace

TEST(RtfReader, ShowsTheTextOfEachConstruct) {
    struct Case {
        const char* what;
        const char* rtf;
        QString text;
    };
    // \line gives this separator within a paragraph, while \par starts a new one, which PlainText
    // shows as a newline.
    const QString ls(QChar::LineSeparator);
    const std::vector<Case> cases = {
        {"plain", R"({\rtf1\ansi Hello world}\n)", QStringLiteral("Hello world")},
        {"paragraphs and line", R"({\rtf1 one\par two\line three})", QStringLiteral("one\ntwo") + ls + "three"},
        {"tab and escapes", R"({\rtf1 a\tab b \{c\} d\\e})", QStringLiteral("a\tb {c} d\\e")},
        {"code page 936 bytes", R"({\rtf1\ansi\ansicpg936 \'d6\'d0\'ce\'c4})", QStringLiteral("中文")},
        {"font charset 134 over cp1252",
         R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset134 SimSun;}}\f1 \'d6\'d0\f0 x})",
         QStringLiteral("中x")},
        {"unicode with one fallback", R"({\rtf1\uc1 \u20013?\u25991?!})", QStringLiteral("中文!")},
        {"unicode with two-byte fallback", R"({\rtf1\uc2 \u20013\'d6\'d0 ok})", QStringLiteral("中 ok")},
        {"negative unicode", R"({\rtf1\uc0 \u-3913 x})", QString(QChar(0xF0B7)) + "x"},
        {"fallback skip ends at a group", R"({\rtf1\uc2 \u20013{}AB})", QStringLiteral("中AB")},
        {"ignored destinations", R"({\rtf1{\*\generator Writer;}{\info{\title T}}{\stylesheet{\s1 Normal;}}A{\pict 0102}B})",
         QStringLiteral("AB")},
        {"field: result shown, instruction not",
         R"({\rtf1 see {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt link}} end})", QStringLiteral("see link end")},
        {"table cells and rows", R"({\rtf1 \trowd\cellx100\cellx200 A\cell B\cell\row C\cell D\cell\row})",
         QStringLiteral("A\tB\nC\tD")},
        {"binary data skipped", "{\\rtf1 x\\bin3 \x01\x02\x03y}", QStringLiteral("xy")},
        {"special characters", R"({\rtf1 \emdash\endash\lquote\rquote\ldblquote\rdblquote\bullet})",
         QStringLiteral("—–‘’“”•")},
    };
    for (const Case& c : cases) {
        // The array is built from a C string, which ends at the first zero byte, so a case in this
        // table cannot hold one. The binary case makes do with the bytes 1, 2 and 3.
        const DocRead r = ReadRtf(QByteArray(c.rtf));
        EXPECT_EQ(r.text.PlainText(), c.text) << c.what;
    }
}

TEST(RtfReader, KeepsBoldItalicUnderlineSizeAndColour) {
    const DocRead r = ReadRtf(QByteArray(
        R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}plain {\b bold} {\i italic} )"
        R"({\ul under\ulnone  off} {\fs40 big} {\cf2 blue} {\b\i both\b0  ionly}\plain  none})"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(FormatOf(r, "bold")->bold);
    EXPECT_FALSE(FormatOf(r, "plain")->bold);
    EXPECT_TRUE(FormatOf(r, "italic")->italic);
    EXPECT_TRUE(FormatOf(r, "under")->underline);
    EXPECT_FALSE(FormatOf(r, "off")->underline);
    // \fs counts in half points, so 40 means 20 points.
    EXPECT_EQ(FormatOf(r, "big")->pointSize, 20);
    EXPECT_EQ(FormatOf(r, "blue")->color, QColor(0, 0, 255));
    // \b0 ends the bold alone, so "ionly" stays italic within the same group. \plain then clears
    // what is left before "none".
    EXPECT_TRUE(FormatOf(r, "both")->bold && FormatOf(r, "both")->italic);
    EXPECT_FALSE(FormatOf(r, "ionly")->bold);
    EXPECT_TRUE(FormatOf(r, "ionly")->italic);
    EXPECT_FALSE(FormatOf(r, "none")->italic);
    EXPECT_EQ(r.text.PlainText(), QStringLiteral("plain bold italic under off big blue both ionly none"));

    // Chinese text takes the associated bold and italic of double-byte characters.
    const DocRead cjk = ReadRtf(QByteArray(R"({\rtf1{\dbch\ab \u27700?}{\dbch\ai \u32467?}{\loch\ab latin}})"));
    // 27700 is 水 and 32467 is 结. Both follow \dbch, where \ab and \ai apply to the text. After
    // \loch the same \ab must leave the Latin text as it was.
    EXPECT_TRUE(FormatOf(cjk, QStringLiteral("水"))->bold);
    EXPECT_TRUE(FormatOf(cjk, QStringLiteral("结"))->italic);
    EXPECT_FALSE(FormatOf(cjk, QStringLiteral("latin"))->bold);
}

TEST(RtfReader, HostileFilesStopWithWhatWasRead) {
    struct Case {
        const char* what;
        QByteArray rtf;
        QString text;   // what is shown
        QString error;  // why it stopped ("" read to the end)
    };
    // None of the groups is closed. The outer one takes the first level, so the text of
    // kMaxRtfDepth - 1 inner groups is shown before the reader stops.
    QByteArray deep = "{\\rtf1 start";
    for (int i = 0; i < 100000; ++i) deep += "{x";
    // A file that ends inside a group or an escape is damaged but keeps its text. Bytes after the
    // closing brace are ignored without an error, and a bad hex escape loses only its \' so that
    // "zz" is shown. The huge \bin count takes in the closing brace as data, so that file ends as
    // damaged too.
    const std::vector<Case> cases = {
        {"100 000 nested groups", deep, QStringLiteral("start") + QString(kMaxRtfDepth - 1, QLatin1Char('x')), DamagedText()},
        {"truncated", QByteArray("{\\rtf1 begun\\par and cut {\\b in bo"), QStringLiteral("begun\nand cut in bo"),
         DamagedText()},
        {"bytes after the document's end", QByteArray("{\\rtf1 a}}b"), QStringLiteral("a"), QString()},
        {"a cut hex escape", QByteArray("{\\rtf1 a\\'"), QStringLiteral("a"), DamagedText()},
        {"a bad hex escape", QByteArray("{\\rtf1 a\\'zz}"), QStringLiteral("azz"), QString()},
        {"huge parameters", QByteArray("{\\rtf1 \\fs99999999999999999999 a\\uc99999 b\\bin99999999999}"),
         QStringLiteral("ab"), DamagedText()},
        {"a control word at the end", QByteArray("{\\rtf1 a\\"), QStringLiteral("a"), DamagedText()},
        {"not RTF at all", QByteArray("%PDF-1.4 pretending"), QString(), NotThisTypeText()},
        {"empty", QByteArray(), QString(), NotThisTypeText()},
    };
    // Text and error are checked together, because an RTF file that breaks off shows what was read
    // along with the reason. The DOCX reader differs here: it shows nothing when it refuses a
    // file.
    for (const Case& c : cases) {
        const DocRead r = ReadRtf(c.rtf);
        EXPECT_EQ(r.text.PlainText(), c.text) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }
}
