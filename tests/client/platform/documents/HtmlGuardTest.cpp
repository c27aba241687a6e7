// HTML from outside never loads anything it names: pictures, style sheets and backgrounds on
// disk or on the network are asked for and answered with nothing.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include "client/platform/documents/HtmlText.h"

using namespace qv::doc;

TEST(HtmlGuard, NoResourceTheHtmlNamesIsEverLoaded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The picture really exists and can be read. A missing file would also give an empty resource,
    // and the test would then prove nothing about the guard.
    const QString picture = dir.filePath(QStringLiteral("door.png"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(picture));
    const QString local = QUrl::fromLocalFile(picture).toString();
    const QByteArray html = QStringLiteral(
        "<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"http://example.invalid/a.css\">"
        "<script>document.write('脚本')</script></head>"
        "<body background=\"%1\"><p>门牌号A-101</p><img src=\"%1\"><img src=\"http://example.invalid/x.png\">"
        "<img src=\"door.png\"><a href=\"file:///etc/passwd\">链接</a></body></html>").arg(local).toUtf8();

    // Whatever the application's default provider would answer, it is never asked.
    int defaultAsked = 0;
    // The provider is shared by the whole process and holds references to this test's local
    // variables. It must therefore be taken out again before the test returns, as is done right
    // after the layout.
    QTextDocument::setDefaultResourceProvider([&](const QUrl&) {
        ++defaultAsked;
        return QVariant(img);
    });
    GuardedTextDocument doc;
    // With this base still in place, the relative name door.png would lead to the real picture.
    doc.setBaseUrl(QUrl::fromLocalFile(dir.path() + "/"));  // SetGuardedHtml drops any base
    QStringList asked;
    doc.onResourceRequest = [&](int, const QUrl& name) { asked << name.toString(); };
    SetGuardedHtml(doc, html);
    // Pictures are asked for when the document is laid out, so a width is set and the size
    // requested to force that here.
    doc.setTextWidth(400);
    (void)doc.documentLayout()->documentSize();
    QTextDocument::setDefaultResourceProvider(nullptr);

    EXPECT_EQ(defaultAsked, 0);
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("门牌号A-101")));
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("链接")));
    EXPECT_FALSE(doc.toPlainText().contains(QStringLiteral("脚本")));
    // These two checks show that the names were really asked for. Without them the test would also
    // pass if the HTML had been dropped before any request was made.
    EXPECT_TRUE(asked.contains(local)) << asked.join(' ').toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("http://example.invalid/x.png"))) << asked.join(' ').toStdString();
    for (const QString& a : asked) EXPECT_TRUE(doc.resource(QTextDocument::ImageResource, QUrl(a)).isNull()) << a.toStdString();
}
