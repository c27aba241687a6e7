// The DOCX reader over documents built by hand: what it shows and with which format, and the
// guarded zip reader refusing what it cannot trust (bombs, overlaps, lies, entities).
#include <gtest/gtest.h>

#include <zlib.h>

#include "client/platform/documents/DocxReader.h"
#include "client/platform/documents/ZipReader.h"
#include "tests/support/documents/TestZip.h"

using namespace qv::doc;
using qvtest::BuildDocx;
using qvtest::BuildZip;

namespace {

// Wraps text in one run, with props placed inside its w:rPr. The text is not escaped, so a caller
// can pass "&lol9;" and have it reach the XML parser as an entity reference. xml:space="preserve"
// marks spaces at the ends of the text as content.
QByteArray WRun(const char* text, const char* props = "") {
    return QByteArray("<w:r><w:rPr>") + props + "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}
// Every paragraph built here has a bold paragraph mark. A reader that took the mark's format for
// the text's would make plain runs bold, which the check on 物业通知 below would catch.
QByteArray Para(const QByteArray& runs) { return "<w:p><w:pPr><w:rPr><w:b/></w:rPr></w:pPr>" + runs + "</w:p>"; }

// Gives the format of the first run that contains needle. Text split over two runs is not found,
// and the result is then empty, so callers that dereference it must ask for text lying within one
// run.
std::optional<RunFormat> FormatOf(const DocRead& r, const QString& needle) {
    for (const RichParagraph& p : r.text.paragraphs)
        for (const RichRun& run : p.runs)
            if (run.text.contains(needle)) return run.format;
    return std::nullopt;
}

}  // namespace

TEST(DocxReader, ParagraphsRunsTabsBreaksAndTables) {
    // The first paragraph splits a sentence over runs with different formats. The second switches
    // formats off with "0", "false" and "none", then mixes a tab and a break into one run. The
    // table has a cell with two paragraphs, and the last paragraph holds a field instruction, a
    // link and deleted text.
    const QByteArray body =
        Para(WRun("物业通知：") + WRun("水费", "<w:b/>") + WRun("已") + WRun("结算", "<w:i/>") + WRun("完毕", "<w:u w:val=\"single\"/>")) +
        Para(WRun("关闭", "<w:b w:val=\"0\"/><w:i w:val=\"false\"/><w:u w:val=\"none\"/>") +
             "<w:r><w:t>前</w:t><w:tab/><w:t>后</w:t><w:br/><w:t>下一行</w:t></w:r>") +
        "<w:tbl><w:tblPr/><w:tr><w:tc><w:p>" + WRun("门牌号") + "</w:p></w:tc><w:tc><w:p>" + WRun("金额") +
        "</w:p><w:p>" + WRun("（元）") + "</w:p></w:tc></w:tr><w:tr><w:tc><w:p>" + WRun("A-101") +
        "</w:p></w:tc><w:tc><w:p>" + WRun("35.50") + "</w:p></w:tc></w:tr></w:tbl>" +
        Para("<w:r><w:instrText>HYPERLINK \"http://x\"</w:instrText></w:r><w:hyperlink>" + WRun("公告栏") +
             "</w:hyperlink><w:del><w:r><w:delText>删掉的</w:delText></w:r></w:del>");
    const DocRead r = ReadDocx(BuildDocx(body));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const QString ls(QChar::LineSeparator);
    // Cells are joined by a tab and rows by a newline. The two paragraphs of one cell are joined
    // by a space, so that the row stays on one line, and w:br becomes a line separator instead of
    // a new paragraph. The link's text appears, but neither the field instruction nor the deleted
    // text does.
    EXPECT_EQ(r.text.PlainText(), QStringLiteral("物业通知：水费已结算完毕\n关闭前\t后") + ls +
                                      QStringLiteral("下一行\n门牌号\t金额 （元）\nA-101\t35.50\n公告栏"));
    EXPECT_TRUE(FormatOf(r, "水费")->bold);
    EXPECT_FALSE(FormatOf(r, "物业通知")->bold);  // the paragraph mark's bold is not the text's
    EXPECT_TRUE(FormatOf(r, "结算")->italic);
    EXPECT_TRUE(FormatOf(r, "完毕")->underline);
    // An element that is present but has an off value must not count as set: w:b with "0", w:i
    // with "false" and w:u with "none" all leave the run plain.
    const RunFormat off = *FormatOf(r, "关闭");
    EXPECT_FALSE(off.bold || off.italic || off.underline);
}

TEST(DocxReader, RefusesWhatItCannotTrust) {
    struct Case {
        const char* what;
        QByteArray file;
        QString error;
    };
    const QByteArray good = BuildDocx(Para(WRun("正文")));
    QByteArray badCrc = good;
    // The name is 17 bytes long, so an offset of 20 is the fourth byte after its end. XOR with a
    // value other than zero is sure to change the byte.
    badCrc[badCrc.indexOf("word/document.xml") + 20] ^= 0x55;  // a byte of the compressed body
    // A small file whose document inflates 1000 to 1 and past the floor of the ratio check.
    const QByteArray bomb = BuildDocx(Para(WRun(QByteArray(8 * 1024 * 1024, 'a').constData())));
    // Both entity documents expect the same message, because the DTD itself is refused, whether
    // the entity is internal or points to a file.
    const QByteArray entity = BuildDocx(
        Para(WRun("&lol9;")),
        "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY lol \"lol\"><!ENTITY lol9 \"&lol;&lol;&lol;\">]>");
    const QByteArray external = BuildDocx(
        Para(WRun("&xxe;")), "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>");
    std::vector<qvtest::TestZipEntry> many;
    // The loop runs up to and including kMaxZipEntries, which makes one entry more than is
    // allowed.
    for (int i = 0; i <= kMaxZipEntries; ++i) many.push_back({QStringLiteral("f%1").arg(i), "x", false});
    // Two refusals are easily confused. A sound zip that lacks word/document.xml is the wrong
    // type, while bytes that are no zip at all, such as the PDF, count as a damaged zip. Cutting
    // off 30 bytes reaches into the record that closes a zip, which takes at least 22 bytes.
    const std::vector<Case> cases = {
        {"the document inflates too far", bomb, ZipTooLargeText()},
        {"an entity declaration", entity, QStringLiteral("文档中含有DTD声明，已拒绝读取！")},
        {"an external entity", external, QStringLiteral("文档中含有DTD声明，已拒绝读取！")},
        {"entries sharing bytes",
         qvtest::BuildOverlappingZip({QStringLiteral("word/document.xml"), "<w:document/>"},
                                     {QStringLiteral("word/document.xml"), QStringLiteral("word/styles.xml")}),
         ZipDamagedText()},
        {"a damaged body", badCrc, ZipDamagedText()},
        {"cut short", good.left(good.size() - 30), ZipDamagedText()},
        {"too many entries", BuildZip(many), QStringLiteral("压缩文档中的文件过多，不能浏览！")},
        {"a zip without the document", BuildZip({{QStringLiteral("a.txt"), "text"}}), NotThisTypeText()},
        {"a PDF named .docx", QByteArray("%PDF-1.4\n1 0 obj<<>>endobj\n"), ZipDamagedText()},
        {"over the attachment limit", QByteArray(51200 * 1024 + 1, 'P'), TooLargeText()},
    };
    // Besides the message, the text must be empty whenever there is an error: a refused DOCX shows
    // nothing, not the part read so far.
    for (const Case& c : cases) {
        const DocRead r = ReadDocx(c.file);
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_TRUE(r.text.PlainText().isEmpty() || r.error.isEmpty()) << c.what;
    }
}

TEST(ZipReader, CapsTheInflatedSizeWhileInflatingAndReadsStoredEntries) {
    QByteArray mixed;  // text of a low ratio, so only the size cap can stop it
    uint32_t seed = 7;
    while (mixed.size() < 3 * 1024 * 1024) {
        // A fixed start value and unsigned arithmetic, which wraps at 32 bits, give the same bytes
        // on every run.
        seed = seed * 1103515245u + 12345u;
        mixed += QByteArray::number(seed, 36);
    }
    const QByteArray zip = BuildZip({{QStringLiteral("big.txt"), mixed}, {QStringLiteral("s.txt"), "stored", false}});
    QString why;
    const auto archive = ZipArchive::Open(zip, &why);
    ASSERT_TRUE(archive) << why.toStdString();
    ASSERT_EQ(archive->Entries().size(), 2u);
    // The content is just over 3 MiB, so a cap of 1 MiB must refuse it and the cap of 4 MiB below
    // must let it through. The second read also shows that the archive stays usable after a
    // refusal.
    EXPECT_FALSE(archive->Read(*archive->Find(QStringLiteral("big.txt")), 1024 * 1024, &why));
    EXPECT_EQ(why, ZipTooLargeText());
    const auto whole = archive->Read(*archive->Find(QStringLiteral("big.txt")), 4 * 1024 * 1024, &why);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, mixed);
    EXPECT_EQ(archive->Read(*archive->Find(QStringLiteral("s.txt")), 100, &why).value_or(""), "stored");
    // The cap holds for entries that are not compressed too: "stored" has 6 bytes, which fits in
    // 100 but not in 3.
    EXPECT_FALSE(archive->Read(*archive->Find(QStringLiteral("s.txt")), 3, &why));
}
