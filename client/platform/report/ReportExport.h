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

// The name the system's files carry as their author and maker.
inline QString SystemNameForFiles() { return QStringLiteral("Quorvel 物业收费收据管理系统"); }

struct PdfExportOptions {
    QString title;    // the document, e.g. the receipt's number
    QString author = SystemNameForFiles();
    QString creator = SystemNameForFiles();
    QString producer = SystemNameForFiles();
    QString subject;  // what the document is, e.g. the print style's name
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
