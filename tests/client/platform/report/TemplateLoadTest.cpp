// Template files: what is written reads back the same; damaged, oversized and
// hostile files are refused with a status naming the place, the loaded
// template stays as it was, and pictures come only from the Print folder.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "client/platform/report/ObjectProperties.h"
#include "client/platform/report/PictureSource.h"
#include "client/platform/report/ReportEngine.h"
#include "tests/client/platform/report/ReportFixtures.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv::report;
using namespace qv::report::test;

namespace {

// The 8 by 4 size is what the round-trip test expects after decoding. PNG is lossless, so a test
// can compare pixels with the exact fill colour.
QByteArray PngBytes(QColor c = Qt::red) {
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// The file is closed when f goes out of scope, so the bytes are on disk for the caller's next
// step. A failed ASSERT leaves just this helper, not the calling test.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A template with one object of every kind and bands with their own settings.
ReportDocument EveryKind() {
    // Most tests build on this document, and several rely on its details: the names O1 to O6, the
    // frame colour, the seven objects and the order of the bands. Change a value here together
    // with the checks that use it.
    ReportDocument doc = Document(140);
    doc.name = QStringLiteral("全部对象");
    doc.page.marginLeft = 7.5;
    // The line break, the angle brackets, the ampersand and the quotes are characters that XML has
    // to escape, so the round trip fails if the writer or reader mishandles them.
    Band title = TextBand(BandType::ReportTitle, QStringLiteral("ReportTitle1"), QStringLiteral("Title"),
                          QStringLiteral("收款收据\n第二行 <&> \"引号\""), 12);
    ReportObject& t = title.objects[0];
    t.font = {QStringLiteral("楷体"), 16, true, true, true, false};
    t.hAlign = HAlign::Center;
    t.vAlign = VAlign::Bottom;
    t.frame = {true, false, true, true, 0.5, QColor(10, 20, 30), LineStyle::Dash};
    t.fill = QColor(255, 255, 200);
    t.formatKind = FormatKind::Number;
    t.formatString = QStringLiteral("#,##0.00");
    // The order matters twice. The title text is objects[0], so the entries land at index 1 to 6,
    // and the settings further down address them by that index. The picture, for example, is
    // objects[4] and is named O4.
    const ObjectKind kinds[] = {ObjectKind::RichText, ObjectKind::Line, ObjectKind::Shape, ObjectKind::Picture,
                                ObjectKind::CheckBox, ObjectKind::BarCode};
    for (ObjectKind k : kinds) {
        ReportObject o;
        o.kind = k;
        o.name = QStringLiteral("O%1").arg(static_cast<int>(k));
        // The offset follows the kind's number, which gives each object a different left edge; O4
        // lies at 12 mm.
        o.left = 3 * static_cast<int>(k);
        o.top = 1.25;
        o.width = 20;
        o.height = 8;
        title.objects.push_back(o);
    }
    title.objects[1].text = QStringLiteral("<b>粗体</b> [frxDBDataset1.\"billcode\"]");
    title.objects[3].shape = ShapeKind::Ellipse;
    title.objects[4].pictureData = PngBytes();
    title.objects[4].fit = PictureFit::Stretch;
    title.objects[5].expression = QStringLiteral("frxDBDataset1.\"ss_amt\" > 0");
    title.objects[5].checkStyle = CheckStyle::Cross;
    title.objects[6].barType = QStringLiteral("QRCode");
    title.objects[6].expression = QStringLiteral("frxDBDataset1.\"billcode\"");
    doc.bands.push_back(title);
    // The empty object name leaves this band without objects, so the round trip also covers a band
    // that has settings alone.
    Band group = TextBand(BandType::GroupHeader, QStringLiteral("Group1"), {}, {}, 5);
    group.condition = QStringLiteral("frxDBDataset1.\"by_department\"");
    group.startNewPage = true;
    group.reprintOnNewPage = true;
    doc.bands.push_back(group);
    Band detail = TextBand(BandType::DetailData, QStringLiteral("DetailData1"), {}, {}, 5, QStringLiteral("frxDBDataset2"));
    detail.minRows = 5;
    detail.masterField = QStringLiteral("saleid");
    detail.detailField = QStringLiteral("saleid");
    doc.bands.push_back(detail);
    return doc;
}

// Gives each test a temporary folder with an empty Print folder inside it. Files can thus be
// placed next to Print, outside the folder that pictures may come from. The named document stands
// for a template loaded earlier: a refused read must leave that name in place.
struct LoadFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        printFolder = dir.filePath(QStringLiteral("Print"));
        ASSERT_TRUE(QDir().mkpath(printFolder));
        previous = Document();
        previous.name = QStringLiteral("先前的模板");
    }
    QTemporaryDir dir;
    QString printFolder;
    ReportDocument previous;
};

TEST_F(LoadFixture, WhatIsWrittenReadsBackTheSame) {
    const ReportDocument doc = EveryKind();
    const QByteArray first = WriteTemplate(doc);
    ReportDocument read;
    const ReportStatus s = ReadTemplate(first, printFolder, read);
    ASSERT_TRUE(s.ok) << s.text().toStdString();
    // Comparing the bytes of a second write covers each property the writer puts out, without
    // comparing objects field by field. A property that the writer leaves out would be missing
    // from both texts, so the checks below look at some values directly.
    EXPECT_EQ(WriteTemplate(read), first);
    // The object is called Title: the lookup ignores case.
    EXPECT_EQ(read.findObject(QStringLiteral("title"))->text, doc.bands[0].objects[0].text);
    EXPECT_EQ(read.findObject(QStringLiteral("O4"))->image.size(), QSize(8, 4));  // embedded and decoded
    EXPECT_EQ(read.page, doc.page);
    EXPECT_EQ(read.bands[1].condition, doc.bands[1].condition);
    EXPECT_EQ(read.bands[2].minRows, 5);
}

TEST_F(LoadFixture, PropertiesAreReachableByName) {
    ReportDocument doc = EveryKind();
    ReportObject* title = doc.findObject(QStringLiteral("Title"));
    ASSERT_NE(title, nullptr);
    // Values arrive as text and are converted to the type of the property. The checks tell two
    // failures apart: Invalid for a known property whose value cannot be converted, Unknown for a
    // property this kind of object does not have, such as barType on a text.
    EXPECT_EQ(SetObjectProperty(*title, QStringLiteral("fontSize"), QStringLiteral("20")), SetResult::Ok);
    EXPECT_EQ(title->font.size, 20);
    // Enum values are matched without regard to case.
    EXPECT_EQ(SetObjectProperty(*title, QStringLiteral("hAlign"), QStringLiteral("RIGHT")), SetResult::Ok);
    EXPECT_EQ(title->hAlign, HAlign::Right);
    EXPECT_EQ(SetObjectProperty(*title, QStringLiteral("fontSize"), QStringLiteral("大")), SetResult::Invalid);
    EXPECT_EQ(SetObjectProperty(*title, QStringLiteral("barType"), QStringLiteral("QRCode")), SetResult::Unknown);
    QString value;
    ASSERT_TRUE(GetObjectProperty(*title, QStringLiteral("frameColor"), value));
    // The frame colour 10, 20, 30 from EveryKind, written as hexadecimal pairs.
    EXPECT_EQ(value, QStringLiteral("#0a141e"));
    EXPECT_EQ(doc.uniqueName(QStringLiteral("O")), QStringLiteral("O7"));  // O1 … O6 exist
    // Band names count as taken too: DetailData1 is a band, not an object.
    EXPECT_EQ(doc.uniqueName(QStringLiteral("DetailData")), QStringLiteral("DetailData2"));
}

TEST_F(LoadFixture, UnknownElementsAndAttributesAreSkipped) {
    // Mixes unknown attributes, a block with nested content, a band of unknown type and unknown
    // elements inside known ones. Skipping has to cover the whole subtree, or text X from the
    // unknown band would turn up in the document.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1" name="新版" futureAttr="x">
  <!-- a comment -->
  <page width="100" height="50" colourProfile="sRGB"/>
  <futureBlock><inner><deeper/></inner></futureBlock>
  <band type="HologramBand" name="H"><text name="X">x</text></band>
  <band type="ReportTitle" name="T" height="10" sparkle="1">
    <text name="A" left="1" top="2" width="30" height="5" newAttr="x">甲<em>ignored</em>乙</text>
    <sparkle name="B"/>
  </band>
</report>)";
    // Starts from the earlier template, so the new name below also shows that a successful read
    // replaces it.
    ReportDocument doc = previous;
    const ReportStatus s = ReadTemplate(xml, printFolder, doc);
    ASSERT_TRUE(s.ok) << s.text().toStdString();
    EXPECT_EQ(doc.name, QStringLiteral("新版"));
    EXPECT_EQ(doc.page.width, 100);
    ASSERT_EQ(doc.bands.size(), 1u);
    ASSERT_EQ(doc.bands[0].objects.size(), 1u);
    // The content of the unknown element is dropped, and the text on both sides of it is joined.
    EXPECT_EQ(doc.bands[0].objects[0].text, QStringLiteral("甲乙"));
    // Fewer warnings than skipped parts: the file has four unknown attributes besides its unknown
    // elements, so not each of them is reported.
    EXPECT_EQ(s.warnings.size(), 3) << s.warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LoadFixture, BadFilesAreRefusedWithTheirPlaceAndTheTemplateStays) {
    const QByteArray good = WriteTemplate(EveryKind());
    const QByteArray picture = R"(<report version="1"><band type="ReportTitle" name="T" height="9">
<picture name="P" file="%1"/></band></report>)";
    struct Bad {
        const char* what;
        QByteArray xml;
        const char* message;  // part of the status text
        qint64 line;          // the line of the error; -1: some line; 0: none
        TemplateLimits limits = {};
    };
    // The reduced limits make the otherwise valid document from EveryKind fail: it has seven
    // objects against 3, and its title text has 17 characters against 10. Each case changes a
    // single limit, so the message can be tied to it.
    TemplateLimits fewObjects;
    fewObjects.maxObjects = 3;
    TemplateLimits shortTexts;
    shortTexts.maxTextLength = 10;
    TemplateLimits smallFile;
    smallFile.maxFileBytes = 100;
    TemplateLimits shortTags;
    shortTags.maxStartTagBytes = 1000;
    TemplateLimits fewAttributes;
    fewAttributes.maxAttributesTotal = 5;
    // Attributes cost the XML parser the square of their number on one element (100 000 took
    // half a minute): the limits refuse such a file in one pass over its bytes, before the parse.
    auto attributes = [](int n, const char* before = "") {
        QByteArray xml = QByteArray("<report>\n<band type=\"ReportTitle\">") + before + "\n  <text name=\"T\"";
        for (int i = 0; i < n; ++i) xml += " a" + QByteArray::number(i) + "=\"1\"";
        return xml + ">x</text></band></report>";
    };
    // The length is passed explicitly because each ASCII character has a zero byte in UTF-16, and
    // QByteArray would otherwise stop at the first one. The 2 bytes taken off are the terminating
    // zero of the literal.
    const QByteArray utf16 = QByteArray("\xff\xfe", 2) +
                             QByteArray(reinterpret_cast<const char*>(u"<report version=\"1\"/>"), sizeof(u"<report version=\"1\"/>") - 2);
    // A case without limits runs with the defaults. An empty message matches whatever text the
    // status has, so "trailing content" checks just the refusal and its line.
    const Bad cases[] = {
        {"truncated", good.left(good.size() / 2), "不完整", -1},
        {"not xml", "just text", "格式正确", 1},
        {"another root", "<html><body/></html>", "report", 1},
        {"newer version", "<report version=\"2\"/>", "版本 2", 1},
        {"bad number", "<report>\n<page width=\"宽\"/></report>", "width", 2},
        {"parent folder", QByteArray(picture).replace("%1", "../secret.png"), "简单文件名", 2},
        {"sub folder", QByteArray(picture).replace("%1", "sub/logo.png"), "简单文件名", 2},
        {"absolute", QByteArray(picture).replace("%1", "/etc/passwd"), "简单文件名", 2},
        {"windows path", QByteArray(picture).replace("%1", "C:\\logo.png"), "简单文件名", 2},
        {"entity", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaa\">]><report>&a;</report>", "文档类型定义", 1},
        {"bad base64", "<report><band type=\"ReportTitle\"><picture name=\"P\"><data>***</data></picture></band></report>",
         "Base64", 1},
        {"not a picture", "<report><band type=\"ReportTitle\"><picture name=\"P\"><data>aGVsbG8=</data></picture></band></report>",
         "图片", 1},
        {"too many objects", good, "对象超过 3", -1, fewObjects},
        {"text too long", good, "文本超过 10", -1, shortTexts},
        {"file too large", good, "超过", 0, smallFile},
        {"trailing content", "<report/><report/>", "", 1},
        {"100 000 attributes", attributes(100000), "属性超过 128 个", 3},
        {"one attribute too many", attributes(129, "<!-- a > in a comment -->"), "属性超过 128 个", 3},
        {"start tag too long", "<report>\n<page name=\"" + QByteArray(2000, 'x') + "\"/></report>", "开始标记超过 1000 字节", 2,
         shortTags},
        {"utf-16", utf16, "空字符", 0},
        {"too many attributes in all", good, "属性总数超过 5 个", -1, fewAttributes},
        {"empty", "", "空", 0},
    };
    for (const Bad& c : cases) {
        // A fresh copy for each case, so that a document changed by one case cannot hide or cause
        // a failure in the next.
        ReportDocument doc = previous;
        const ReportStatus s = ReadTemplate(c.xml, printFolder, doc, c.limits);
        EXPECT_FALSE(s.ok) << c.what;
        EXPECT_TRUE(s.text().contains(QString::fromUtf8(c.message))) << c.what << ": " << s.text().toStdString();
        // Where a place is known, the status text must open with the same line and column that the
        // status holds as numbers. With -1 the exact line is left open, since it depends on how
        // the writer lays out the document.
        if (c.line != 0) {
            if (c.line > 0) {
                EXPECT_EQ(s.line, c.line) << c.what;
            }
            EXPECT_GT(s.line, 0) << c.what;
            EXPECT_TRUE(s.text().startsWith(QStringLiteral("模板第 %1 行第 %2 列：").arg(s.line).arg(s.column))) << c.what;
        } else {
            EXPECT_EQ(s.line, 0) << c.what;
        }
        // The name stands in for the whole document here: the document being read is named
        // differently, so a partial load that set the name would show.
        EXPECT_EQ(doc.name, previous.name) << c.what;
    }
}

// Up to the limits a file loads: attributes beside the known ones are skipped, and quotes,
// comments and CDATA that hold "<" or ">" do not confuse the count.
TEST_F(LoadFixture, AttributesAndStartTagsWithinTheLimitsLoad) {
    // The first text tag is inside a comment and must not be counted. The real one has name, left
    // and top plus 125 generated attributes, which is 128 and exactly the limit. The single quotes
    // and the ">" within values test that the scan finds the true end of the tag.
    QByteArray xml = "<report><!-- <text a=\"1\" b=\"2\"> --><band type=\"ReportTitle\" name=\"T\">\n<text name=\"A\" left='1' top=\"2\"";
    for (int i = 0; i < 125; ++i) xml += " future" + QByteArray::number(i) + "=\"x > y\"";
    xml += "><![CDATA[<b c=\"1\" d=\"2\">]]></text></band></report>";
    ReportDocument doc;
    TemplateLimits limits;
    // Searching for "<text name" passes over the tag in the comment, which continues with a
    // different attribute. The 1 includes the closing ">", so the limit equals the tag's length to
    // the byte.
    limits.maxStartTagBytes = xml.indexOf("><![CDATA[") - xml.indexOf("<text name") + 1;  // from "<" to ">"
    const ReportStatus s = ReadTemplate(xml, printFolder, doc, limits);
    ASSERT_TRUE(s.ok) << s.text().toStdString();
    ASSERT_EQ(doc.bands.size(), 1u);
    ASSERT_EQ(doc.bands[0].objects.size(), 1u);
    EXPECT_EQ(doc.bands[0].objects[0].left, 1);
    // Markup inside CDATA arrives as plain characters, not as an element.
    EXPECT_EQ(doc.bands[0].objects[0].text, QStringLiteral("<b c=\"1\" d=\"2\">"));
    limits.maxStartTagBytes -= 1;
    EXPECT_FALSE(ReadTemplate(xml, printFolder, doc, limits).ok) << "one byte shorter is over the limit";
}

TEST_F(LoadFixture, AFileAboveTheSizeLimitIsNotRead) {
    const QString path = dir.filePath(QStringLiteral("big.fr3"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<report>");
    // Blanks keep the file well-formed, so its size is the one reason to refuse it.
    f.write(QByteArray(17 * 1024 * 1024, ' '));
    f.write("</report>");
    // Closing writes out what is still buffered; the engine opens the file by its path and has to
    // find it at full size.
    f.close();
    ReportEngine engine;
    engine.setDocument(previous);
    const ReportStatus s = engine.loadFromFile(path, printFolder);
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.text().contains(QStringLiteral("16 MB"))) << s.text().toStdString();
    EXPECT_EQ(engine.document().name, previous.name);
    const ReportStatus missing = engine.loadFromFile(dir.filePath(QStringLiteral("none.fr3")), printFolder);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.text().contains(QStringLiteral("不存在"))) << missing.text().toStdString();
}

TEST_F(LoadFixture, PicturesByNameComeFromThePrintFolderOnly) {
    WriteFile(QDir(printFolder).filePath(QStringLiteral("logo.png")), PngBytes());
    // Blue and outside Print, to be told apart from the red logo should the link be followed.
    WriteFile(dir.filePath(QStringLiteral("outside.png")), PngBytes(Qt::blue));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside.png")), QDir(printFolder).filePath(QStringLiteral("link.png"))));
    // Returns an empty image both for a refused template and for a picture that was not found, so
    // callers check s.ok as well. The image is returned by value, because the document it comes
    // from ends with the call.
    auto load = [&](const char* name, ReportStatus& s) {
        const QByteArray xml = QByteArray("<report><band type=\"ReportTitle\" name=\"T\"><picture name=\"P\" file=\"") + name +
                               "\"/></band></report>";
        ReportDocument doc;
        s = ReadTemplate(xml, printFolder, doc);
        return s.ok ? doc.findObject(QStringLiteral("P"))->image : QImage();
    };
    ReportStatus s;
    const QImage logo = load("logo.png", s);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(logo.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(load("missing.png", s).isNull());
    EXPECT_TRUE(s.ok);  // a missing picture leaves a warning, not a failed template
    EXPECT_EQ(s.warnings.size(), 1);
    EXPECT_TRUE(load("link.png", s).isNull());  // a link leading out of the folder is not followed
    EXPECT_TRUE(s.ok);
    // value(0) yields an empty text when there is no warning, so the check fails normally instead
    // of reading past the list.
    EXPECT_TRUE(s.warnings.value(0).contains(QStringLiteral("不在 Print 文件夹中"))) << s.warnings.value(0).toStdString();
}

TEST(PlainFileNameTest, OnlyNamesWithoutAnyFolderPart) {
    // Single dots and a blank inside the name are allowed.
    for (const char* good : {"logo.png", "印章 1.jpg", "a.b.gif"}) EXPECT_TRUE(IsPlainFileName(QString::fromUtf8(good))) << good;
    // Refused are the empty name, both kinds of slash, a drive colon, a dot or blank at the start,
    // a control character, and two dots in a row even where they name no folder, as in a..png.
    for (const char* bad : {"", "../a.png", "..", "a/b.png", "a\\b.png", "C:a.png", ".hidden", "a..png", " a.png", "a\n.png"})
        EXPECT_FALSE(IsPlainFileName(QString::fromUtf8(bad))) << bad;
}

}  // namespace
