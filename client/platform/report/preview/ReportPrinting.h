#pragma once
// Printing a prepared report: to the system's default printer ("预设") or a
// named one, with or without the print dialog.
//
// Tests and demonstrations switch printing to a PDF file with
// SetPrintTestOutput(): every later print then goes through the same
// printer code into that file instead of a device, and no dialog is shown.
#include <QString>

#include "client/platform/report/PreparedReport.h"
#include "client/platform/report/TemplateIO.h"

class QPrinter;
class QWidget;

namespace qv::report {

inline constexpr const char* kDefaultPrinterName = "预设";

struct PrintOptions {
    bool showDialog = false;
    QString printerName;  // empty or "预设": the system's default printer
    int copies = 1;
    QString documentName;  // the job's name in the printer queue
    QWidget* parent = nullptr;  // of the print dialog
    bool* sent = nullptr;       // when given: true once the pages went to the printer
};

// Prints every page (or the range picked in the dialog). A cancelled dialog
// is not an error: the status is ok, nothing is printed and *sent stays false.
ReportStatus PrintReport(const PreparedReport& report, const PrintOptions& options);

// Draws the pages on a printer set up by the caller (page layout per page).
ReportStatus PrintPages(const PreparedReport& report, QPrinter& printer, int fromPage = 1, int toPage = 0);

// Every print after this goes into the PDF file `path`; an empty path
// switches back to real printers.
void SetPrintTestOutput(const QString& path);
QString PrintTestOutput();
int PrintTestJobs();  // prints that went into the test file since it was set

}  // namespace qv::report
