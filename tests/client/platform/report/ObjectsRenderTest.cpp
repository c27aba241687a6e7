// What each kind of object puts on the page, looked at in the pixels of the
// rendered page and in the PDF's text: clipped and wrapped texts, rich text,
// check boxes, bar codes and pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include "client/platform/report/PageRenderer.h"
#include "client/platform/report/ReportEngine.h"
#include "client/platform/report/ReportExport.h"
#include "client/platform/report/TextBox.h"
#include "tests/client/platform/report/ReportFixtures.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;
using namespace qv::report;
using namespace qv::report::test;

namespace {

constexpr double kDpi = 254;  // 10 pixels a millimetre

int DarkPixels(const QImage& img, const QRectF& mm) {
    const QRect r(static_cast<int>(mm.left() * 10), static_cast<int>(mm.top() * 10), static_cast<int>(mm.width() * 10),
                  static_cast<int>(mm.height() * 10));
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) n += qGray(img.pixel(x, y)) < 128;
    return n;
}

ReportObject Object(ObjectKind kind, const char* name, double left, double top, double width, double height) {
    ReportObject o;
    o.kind = kind;
    o.name = QString::fromLatin1(name);
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    return o;
}

struct RenderFixture : ::testing::Test {
    void SetUp() override {
        master.addField("billcode", FieldType::WideString, 20);
        master.addField("paid", FieldType::Boolean);
        master.addField("logo", FieldType::Blob);
        QImage img(10, 10, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        master.beginLoad();
        master.loadRow({Value{std::string("SK<1>&2")}, Value{true}, Value{Blob{png.toStdString()}}});
        master.endLoad();
        engine.bindTable(1, &master);
    }

    // Prepares a one-band report (the title band, at 10 mm from the page corner) with the objects.
    QImage Render(std::vector<ReportObject> objects) {
        ReportDocument doc = Document(100);
        Band band = TextBand(BandType::ReportTitle, QStringLiteral("ReportTitle1"), {}, {}, 80);
        band.objects = std::move(objects);
        doc.bands.push_back(band);
        engine.setDocument(doc);
        EXPECT_TRUE(engine.prepare());
        return RenderPageImage(engine.prepared().pages[0], kDpi);
    }

    MemTable master;
    ReportEngine engine;
};

TEST_F(RenderFixture, LongTextsAreCutOrWrappedAsTheObjectSays) {
    ReportObject cut = Object(ObjectKind::Text, "Cut", 0, 0, 20, 6);
    cut.text = QString(30, QChar(0x6C34));
    cut.wordWrap = false;
    ReportObject spill = cut;
    spill.name = QStringLiteral("Spill");
    spill.top = 20;
    spill.clip = false;
    ReportObject wrap = cut;
    wrap.name = QStringLiteral("Wrap");
    wrap.top = 40;
    wrap.height = 30;
    wrap.wordWrap = true;
    const QImage img = Render({cut, spill, wrap});
    // Page coordinates: the band starts at the 10 mm margin.
    EXPECT_GT(DarkPixels(img, QRectF(10, 10, 20, 6)), 100);
    EXPECT_EQ(DarkPixels(img, QRectF(31, 10, 60, 6)), 0);     // cut at the box
    EXPECT_GT(DarkPixels(img, QRectF(31, 30, 60, 6)), 100);   // runs on without clipping
    EXPECT_EQ(DarkPixels(img, QRectF(31, 50, 60, 30)), 0);    // wrapped inside the box …
    EXPECT_GT(DarkPixels(img, QRectF(10, 56, 20, 10)), 100);  // … onto further lines
}

TEST_F(RenderFixture, RichTextFormatsEscapesValuesAndLoadsNothing) {
    ReportObject rich = Object(ObjectKind::RichText, "Rich", 0, 0, 150, 20);
    rich.text = QStringLiteral("<p><b>收据</b> [frxDBDataset1.\"billcode\"] <img src=\"file:///etc/hostname\"/>"
                               "<span style=\"color:#ff0000\">红字</span></p>");
    Render({rich});
    const auto* item = std::get_if<PRichText>(&engine.prepared().pages[0].items[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->html.contains(QStringLiteral("SK&lt;1&gt;&amp;2")));  // a value never becomes markup
    EXPECT_EQ(engine.prepared().pageText(0), QStringLiteral("收据 SK<1>&2 红字"));
    EXPECT_FALSE(item->html.contains(QStringLiteral("img"), Qt::CaseInsensitive));
    EXPECT_FALSE(item->html.contains(QStringLiteral("hostname")));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("rich.pdf"));
    ASSERT_TRUE(ExportPdf(engine.prepared(), pdf).ok);
    EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("收据 SK<1>&2 红字")));
}

TEST_F(RenderFixture, CheckBoxesBarCodesAndPictures) {
    ReportObject on = Object(ObjectKind::CheckBox, "On", 0, 0, 10, 10);
    on.expression = QStringLiteral("frxDBDataset1.\"paid\"");
    ReportObject off = on;
    off.name = QStringLiteral("Off");
    off.left = 20;
    off.expression = QStringLiteral("not frxDBDataset1.\"paid\"");
    ReportObject code = Object(ObjectKind::BarCode, "Code", 0, 15, 60, 15);
    code.expression = QStringLiteral("'SK202405001'");
    ReportObject qr = Object(ObjectKind::BarCode, "QR", 70, 15, 15, 15);
    qr.barType = QStringLiteral("QRCode");
    qr.expression = QStringLiteral("frxDBDataset1.\"billcode\"");
    ReportObject ean = Object(ObjectKind::BarCode, "Ean", 100, 15, 40, 15);
    ean.barType = QStringLiteral("EAN13");
    ean.expression = QStringLiteral("'not digits'");
    ReportObject field = Object(ObjectKind::Picture, "FromField", 0, 40, 20, 20);
    field.expression = QStringLiteral("frxDBDataset1.\"logo\"");
    field.fit = PictureFit::Stretch;
    const QImage img = Render({on, off, code, qr, ean, field});
    // The mark inside the box: the inner 40 % of each box.
    EXPECT_GT(DarkPixels(img, QRectF(13, 13, 4, 4)), 10);
    EXPECT_EQ(DarkPixels(img, QRectF(33, 13, 4, 4)), 0);
    EXPECT_GT(DarkPixels(img, QRectF(10, 25, 60, 8)), 1500);   // bars
    EXPECT_GT(DarkPixels(img, QRectF(80, 25, 15, 15)), 3000);  // QR modules
    EXPECT_EQ(DarkPixels(img, QRectF(110, 25, 40, 15)), 0);    // EAN13 cannot take letters: nothing, and a warning
    EXPECT_TRUE(engine.warnings().join(QLatin1Char('\n')).contains(QStringLiteral("Ean："))) << engine.warnings().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(img.pixelColor(200, 600), QColor(Qt::blue));  // the picture from the data field
    // The bar code's text under the bars, in the PDF.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("codes.pdf"));
    ASSERT_TRUE(ExportPdf(engine.prepared(), pdf).ok);
    EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("SK202405001")));
}

}  // namespace
