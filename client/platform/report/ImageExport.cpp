/*
 * Turns a prepared report into picture files, either one file per page or a single tall picture
 * with the pages stacked. ExportImages first measures the pages in pixels, since the total height
 * decides between the two ways and the pixel count is checked before a picture is allocated. Pages
 * are then drawn by the page renderer and handed to Save, which encodes in memory and writes the
 * finished bytes. A failed status from a step ends the export, and files written before that stay
 * on disk.
 */
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <cmath>

#include "client/platform/report/GifWriter.h"
#include "client/platform/report/PageRenderer.h"
#include "client/platform/report/ReportExport.h"
#include "client/platform/system/WholeFile.h"

namespace qv::report {

namespace {

QString FileName(const QString& path) { return QFileInfo(path).fileName(); }

// Encodes completely before touching the file, so an encoder failure leaves an existing file at
// the path as it was.
ReportStatus Save(const QImage& img, const QString& path, const ImageExportOptions& o) {
    QByteArray bytes;
    if (o.format == ImageFormat::Gif) {
        QString error;
        bytes = EncodeGif(img, error);
        if (bytes.isEmpty()) return ReportStatus::Error(error);
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter w(&buffer, o.format == ImageFormat::Jpeg ? "jpeg" : "bmp");
        if (o.format == ImageFormat::Jpeg) w.setQuality(o.jpegQuality);
        if (!w.write(img)) return ReportStatus::Error(QStringLiteral("图像“%1”无法生成").arg(FileName(path)));
    }
    if (!WriteWholeFile(path, bytes))
        return ReportStatus::Error(QStringLiteral("文件“%1”无法写入").arg(FileName(path)));
    return {};
}

// "收据.jpg" → "收据_2.jpg".
QString PagePath(const QString& path, int page) {
    // Only the last suffix is split off: page 2 of "a.b.jpg" becomes "a.b_2.jpg", and a name
    // without a suffix just gains "_2".
    const QFileInfo fi(path);
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral("_%1").arg(page) + suffix);
}

// Millimetres to pixels: 297 mm at 96 dpi is 297 * 96 / 25.4 = 1122.5, rounded to 1123.
int PixelHeight(const PreparedPage& p, double dpi) { return static_cast<int>(std::lround(p.page.height * dpi / 25.4)); }
int PixelWidth(const PreparedPage& p, double dpi) { return static_cast<int>(std::lround(p.page.width * dpi / 25.4)); }

}  // namespace

ReportStatus ExportImages(const PreparedReport& report, const QString& path, const ImageExportOptions& o,
                          const ExportProgress& progress, QStringList* written) {
    if (report.isEmpty()) return ReportStatus::Error(QStringLiteral("报表没有页面，无法导出"));
    if (o.dpi < 10 || o.dpi > 1200) return ReportStatus::Error(QStringLiteral("图像分辨率应在 10 到 1200 dpi 之间"));
    const int n = report.pageCount();
    qint64 totalHeight = 0;
    int width = 0;
    for (const PreparedPage& p : report.pages) {
        totalHeight += PixelHeight(p, o.dpi);
        width = std::max(width, PixelWidth(p, o.dpi));
    }
    // A single page keeps the plain path even when separatePages is set or it is taller than
    // maxStackedHeight.
    const bool separate = n > 1 && (o.separatePages || totalHeight > o.maxStackedHeight);
    constexpr qint64 kMaxPixels = 250'000'000;  // one picture; beyond this memory runs out
    // Computed in 64 bits because the product can exceed an int. An A4 page at 1200 dpi has 9921 x
    // 14031, about 139 million pixels, and passes; two of them stacked do not.
    for (const PreparedPage& p : report.pages)
        if (qint64(PixelWidth(p, o.dpi)) * (separate ? PixelHeight(p, o.dpi) : totalHeight) > kMaxPixels)
            return ReportStatus::Error(QStringLiteral("图像过大，请降低分辨率"));
    if (separate) {
        for (int i = 0; i < n; ++i) {
            const QString file = PagePath(path, i + 1);
            ReportStatus s = Save(RenderPageImage(report.pages[static_cast<size_t>(i)], o.dpi), file, o);
            if (!s) return s;
            // Listed before the cancel check, so after a cancelled export the list still names the
            // files that exist.
            if (written) *written << file;
            if (progress && !progress(i + 1, n)) return ReportStatus::Error(QStringLiteral("导出已取消"));
        }
        return {};
    }
    // One picture with the pages one below the other.
    QImage all(width, static_cast<int>(totalHeight), QImage::Format_RGB32);
    // QImage stores dots per metre: 96 dpi gives 3780.
    const int dpm = static_cast<int>(std::lround(o.dpi / 0.0254));
    all.setDotsPerMeterX(dpm);
    all.setDotsPerMeterY(dpm);
    all.fill(Qt::white);
    {
        // The inner block ends the painter before Save reads the picture.
        QPainter p(&all);
        int y = 0;
        for (int i = 0; i < n; ++i) {
            const PreparedPage& page = report.pages[static_cast<size_t>(i)];
            // y is measured from the top of the whole picture, so the shift of the previous page
            // has to be undone first.
            p.save();
            p.translate(0, y);
            DrawPage(p, page, o.dpi / 25.4);
            p.restore();
            // Advances by the same rounded height that was summed into totalHeight, so the last
            // page ends exactly at the bottom edge.
            y += PixelHeight(page, o.dpi);
            if (progress && !progress(i + 1, n)) return ReportStatus::Error(QStringLiteral("导出已取消"));
        }
    }
    ReportStatus s = Save(all, path, o);
    if (s && written) *written << path;
    return s;
}

}  // namespace qv::report
