/*
 * Sends the pages of a prepared report through QPrinter, to a device or, when a test output is
 * set, into a PDF file. PrintReport picks the target, printer and page range, then hands the
 * configured printer to PrintPages, which draws page by page and gives each its own layout. The
 * test path and job count are shared by the whole process, so they are guarded against use from
 * several threads.
 */
#include "client/platform/report/preview/ReportPrinting.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <atomic>
#include <mutex>

#include "client/platform/report/PageRenderer.h"
#include "client/platform/report/Papers.h"

namespace qv::report {

namespace {

// Guards g_testOutput; g_testJobs is atomic and is read without the lock.
std::mutex g_testMutex;
QString g_testOutput;
std::atomic<int> g_testJobs{0};

QPageLayout LayoutFor(const PageSettings& s) { return PageLayoutOf(s, QPageSize::FuzzyOrientationMatch); }

}  // namespace

void SetPrintTestOutput(const QString& path) {
    std::lock_guard<std::mutex> lock(g_testMutex);
    g_testOutput = path;
    g_testJobs = 0;
}

QString PrintTestOutput() {
    std::lock_guard<std::mutex> lock(g_testMutex);
    return g_testOutput;
}

int PrintTestJobs() { return g_testJobs; }

ReportStatus PrintPages(const PreparedReport& report, QPrinter& printer, int fromPage, int toPage) {
    const int n = report.pageCount();
    if (n == 0) return ReportStatus::Error(QStringLiteral("报表没有页面，无法打印"));
    // Page numbers count from 1 and are pulled into range: with 5 pages, 2 to 0 prints 2..5, 4 to
    // 2 prints page 4 alone, and 9 to 9 prints page 5.
    const int first = std::clamp(fromPage, 1, n);
    const int last = toPage <= 0 ? n : std::clamp(toPage, first, n);
    printer.setFullPage(true);
    // The first page's layout has to be in place before the painter begins, because begin opens
    // the first sheet.
    printer.setPageLayout(LayoutFor(report.pages[static_cast<size_t>(first - 1)].page));
    QPainter painter;
    if (!painter.begin(&printer)) return ReportStatus::Error(QStringLiteral("打印机无法开始打印"));
    // 600 dpi gives about 23.6 dots per millimetre.
    const double dotsPerMm = printer.resolution() / 25.4;
    for (int i = first; i <= last; ++i) {
        const PreparedPage& page = report.pages[static_cast<size_t>(i - 1)];
        if (i > first) {
            // A new layout takes effect with the next newPage call, so it is set first.
            printer.setPageLayout(LayoutFor(page.page));
            if (!printer.newPage()) {
                painter.end();
                return ReportStatus::Error(QStringLiteral("打印机无法换页"));
            }
        }
        // The sheet's corner, wherever the printer's own margins put the painter.
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        const QRectF pageRect = printer.pageRect(QPrinter::DevicePixel);
        painter.save();
        painter.translate(paper.topLeft() - pageRect.topLeft());
        DrawPage(painter, page, dotsPerMm);
        painter.restore();
    }
    if (!painter.end()) return ReportStatus::Error(QStringLiteral("打印失败"));
    return {};
}

ReportStatus PrintReport(const PreparedReport& report, const PrintOptions& options) {
    // Cleared before the first return, so a failure or a cancelled dialog cannot leave an old true
    // behind.
    if (options.sent) *options.sent = false;
    if (report.isEmpty()) return ReportStatus::Error(QStringLiteral("报表没有页面，无法打印"));
    const QString testFile = PrintTestOutput();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(options.documentName.isEmpty() ? QStringLiteral("报表") : options.documentName);
    printer.setCopyCount(std::max(1, options.copies));
    if (!testFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(testFile);
        ReportStatus s = PrintPages(report, printer);
        // Counted only after the whole file was written without an error.
        if (s) ++g_testJobs;
        if (s && options.sent) *options.sent = true;
        return s;
    }
    const QString name = options.printerName.trimmed();
    const bool byDefault = name.isEmpty() || name == QLatin1String(kDefaultPrinterName);
    QPrinterInfo info = byDefault ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    // In the dialog another printer can still be picked.
    if (info.isNull() && options.showDialog) info = QPrinterInfo::defaultPrinter();
    // Last resort for the dialog, when neither the wanted printer nor the system default is found:
    // start from the first installed one.
    if (info.isNull() && options.showDialog && !installed.isEmpty()) info = QPrinterInfo::printerInfo(installed.first());
    if (info.isNull()) {
        // A printer the template names is named in the message, whatever else is installed.
        if (!byDefault) return ReportStatus::Error(QStringLiteral("找不到打印机“%1”").arg(name));
        if (installed.isEmpty()) return ReportStatus::Error(QStringLiteral("没有可用的打印机。"));
        return ReportStatus::Error(QStringLiteral("没有设置默认打印机，请在系统的打印机设置中指定一台。"));
    }
    printer.setPrinterName(info.printerName());
    // to = 0 means up to the last page, which stays in force unless a range is picked in the
    // dialog.
    int from = 1, to = 0;
    if (options.showDialog) {
        QPrintDialog dialog(&printer, options.parent);
        dialog.setWindowTitle(QStringLiteral("打印"));
        dialog.setMinMax(1, report.pageCount());
        if (dialog.exec() != QDialog::Accepted) return {};
        if (printer.printRange() == QPrinter::PageRange) {
            from = printer.fromPage();
            to = printer.toPage();
        }
    }
    ReportStatus s = PrintPages(report, printer, from, to);
    if (s && options.sent) *options.sent = true;
    return s;
}

}  // namespace qv::report
