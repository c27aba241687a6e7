#pragma once
// Exports of a prepared report: PDF (QPdfWriter; fonts embedded, text
// extractable) and pictures (JPEG and BMP through QImage, GIF through
// giflib). Files are written under a temporary name and renamed, so a failed
// or cancelled export leaves any earlier file as it was; an existing file is
// replaced without asking.
#include <QString>
#include <QStringList>
#include <functional>

#include "client/platform/report/PreparedReport.h"
#include "client/platform/report/TemplateIO.h"

class QIODevice;

namespace qv::report {

// Called after each page: (pages done, pages in all); false cancels.
using ExportProgress = std::function<bool(int done, int total)>;

struct PdfExportOptions {
    QString title;
    QString author = QStringLiteral("QRV");
    QString creator = QStringLiteral("QRV");
    QString producer = QStringLiteral("QRV");
    QString subject = QStringLiteral("QRV PDF export");
    int resolution = 1200;
};

ReportStatus ExportPdf(const PreparedReport& report, const QString& path, const PdfExportOptions& options = {},
                       const ExportProgress& progress = {});
// The same into a device (the printing test hook writes through it too).
ReportStatus WritePdf(const PreparedReport& report, QIODevice& device, const PdfExportOptions& options = {},
                      const ExportProgress& progress = {});

enum class ImageFormat { Jpeg, Bmp, Gif };

struct ImageExportOptions {
    ImageFormat format = ImageFormat::Jpeg;
    double dpi = 96;
    int jpegQuality = 95;
    // One file per page ("name_1.jpg", "name_2.jpg" …) instead of one picture
    // of all pages one below the other; chosen anyway when that picture
    // would be higher than maxStackedHeight pixels.
    bool separatePages = false;
    int maxStackedHeight = 30000;
};

ReportStatus ExportImages(const PreparedReport& report, const QString& path, const ImageExportOptions& options,
                          const ExportProgress& progress = {}, QStringList* written = nullptr);

}  // namespace qv::report
