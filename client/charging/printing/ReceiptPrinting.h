#pragma once
// Printing bills through a print style of the catalogue, on the data module's
// report object and its five print tables (FDM_Print1 … FDM_Print5). Each
// routine holds the data module's print lock for its whole run: one print at
// a time. A failure (no printer, a printer error) is said in a message box.
//
//   PR_PrintBill(0, saleId, "", "saleid", &bills, 1, styleId);   // print or preview
//   PR_PrintBill(1, 0, "", "", nullptr, 0, styleId);            // the designer
//   const PrintSettings settings = PrintSettings::FromSession();   // main thread, before the job
//   PreparedBatch batch = PR_PrintSelBills(bills, styleId, settings);   // the job
//   // PrintReportEngine().prepared() now holds the pages of batch.prepared
//
// Output goes to the template's printer, else the default one, without a dialog
// (or the preview window when gPrintPreview is set); tests switch printing into a PDF file with
// report::SetPrintTestOutput (client/platform/report/preview/ReportPrinting.h).
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "client/core/messages/SmsTemplates.h"
#include "client/platform/report/ReportEngine.h"
#include "common/MemTable.h"

namespace qv {

// The session's settings a print uses, copied on the main thread when it starts: a batch
// on its job never reads the session's own while 系统设置 loads them again.
struct PrintSettings {
    QString titleName;         // the title's start: gAccountName with gUseAccountName, else gCompanyName
    bool repeatPrint = false;  // gRepeatPrint
    bool preview = false;      // gPrintPreview
    SmsSettings sms;           // the message of a printed receipt (sms.sendType 2)
    static PrintSettings FromSession();
};

// The data module's report object, bound to FDM_Print1 … FDM_Print5 with the
// data module's report functions (created on first use; main thread or the
// thread that holds the print lock).
report::ReportEngine& PrintReportEngine();

// The report designer, opened modal on the loaded template and its file; the
// designer's own save writes the file. Until one is registered the design
// mode does nothing and HasReportDesignerHook() is false (the style window
// keeps "编辑样式" disabled then).
using ReportDesignerHook = std::function<bool(QWidget* parent, report::ReportEngine& engine, const QString& file)>;
void SetReportDesignerHook(ReportDesignerHook hook);
bool HasReportDesignerHook();
// Registers the report designer (loading the style's template file) as that
// hook; the start-up calls it once.
void RegisterReportDesigner();

// "PR_Print/" of gPrintBillId: part 0 the master row, 1 the detail rows, into
// target. The target keeps what it had when the read fails or is empty.
void PR_GetPrintData(MemTable& target, int styleFlag1, int styleFlag2, int part, const QString& condition);

enum class PrintOutcome {
    Printed,     // at least once to a printer (the preview's print counts)
    NotPrinted,  // the designer, or a preview closed without printing
    Refused,     // printed before, and the settings allow no reprint (said to the user)
    Failed,      // no printer, a printer error, no template to prepare (said to the user)
};

// One bill (billId, 0 for the designer and the style preview) with the style
// RecID styleId. design 1 opens the designer and nothing else; 0 prints to the
// template's printer (the default printer when it names none) or previews.
// Each print that reached a printer is recorded on the server ("PR_Printed/")
// and, with markPrinted 1, raises "printqty" of the row of billSet whose
// keyField equals billId. A failure is shown in a message box; so is a refusal
// (a receipt printed before, or whose data did not arrive: nothing prints or counts),
// unless `refusal` is given: the caller then lists it with others.
PrintOutcome PR_PrintBill(int design, int billId, const QString& condition, const QString& keyField,
                          MemTable* billSet, int markPrinted, int styleId, QString* refusal = nullptr);

// The line that names a receipt left out because its print data did not arrive (deleted
// meanwhile, or no answer).
QString PR_MissingDataText(const QString& billCode);
// The line that names a receipt of a batch whose pages could not be prepared, with the reason.
QString PR_PrepareFailedText(const QString& billCode, const QString& reason);

// A receipt of a batch: its key and its number.
struct PrintedBill {
    int64_t key = 0;
    QString code;
};

// A receipt the batch left out, with the line that says why: its print data did not arrive,
// it may not print again, or its pages could not be prepared.
struct BatchRefusal {
    int64_t key = 0;
    QString reason;
};

// What PR_PrintSelBills prepared: the receipts whose pages the report holds, in the order
// they were prepared, and every other selected receipt with its reason.
struct PreparedBatch {
    std::vector<PrintedBill> prepared;
    std::vector<BatchRefusal> leftOut;
};

// The bills (in the order they were selected, with the numbers the list shows; the last
// selected is prepared first) into one report: PrintReportEngine().prepared() holds the pages
// of exactly the bills in `prepared` afterwards; nothing is shown, printed or counted. A bill
// whose master row does not arrive, that may not print again, or whose preparation fails (the
// engine throwing on its data, memory running out) has no pages and is left out with the
// reason; the batch goes on with the next. Runs on the batch's job with the settings taken
// when it started.
PreparedBatch PR_PrintSelBills(const std::vector<PrintedBill>& selected, int styleId, const PrintSettings& settings);

// Main thread: the pages PR_PrintSelBills prepared, previewed (settings.preview,
// captioned by the receipts' numbers) or printed without the dialog; each print that
// reached a printer raises the list row of every bill once. A failure is shown. The
// number of prints: the job then records them (PR_RecordPrints).
int PR_OutputPreparedBills(const std::vector<PrintedBill>& prepared, MemTable* billSet, const QString& keyField,
                           QWidget* parent, const PrintSettings& settings);

// Job thread: `prints` prints of every bill recorded on the server ("PR_Printed/"), under the
// print lock. The lines of the bills whose count the server did not take.
QStringList PR_RecordPrints(const std::vector<PrintedBill>& bills, int prints);

// The parent the preview and the designer open over (the active window when unset).
void SetPrintParentWindow(QWidget* parent);

}  // namespace qv
