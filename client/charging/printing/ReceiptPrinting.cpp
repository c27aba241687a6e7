/*
 * Fills a style's report template with receipt data from the server and passes it to the designer,
 * the preview or the printer. PR_PrintBill takes one receipt through the whole path. A batch takes
 * three calls in order: PR_PrintSelBills prepares the pages, PR_OutputPreparedBills puts them out,
 * and PR_RecordPrints reports the prints to the server. These functions share one report engine,
 * five print tables, gPrintBillId and one connection, so each holds Lock_Print while it works.
 * Texts for the user are carried out of the locked part and shown or returned afterwards.
 */
#include "client/charging/printing/ReceiptPrinting.h"
#include "client/platform/report/designer/ReportDesigner.h"

#include <QApplication>
#include <QPointer>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "client/charging/printstyles/StyleCatalogue.h"
#include "client/core/messages/SmsTemplates.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/CellRead.h"
#include "client/platform/localdb/PrintCfg.h"
#include "client/platform/report/preview/ReportPreview.h"
#include "client/platform/report/preview/ReportPrinting.h"

namespace qv {

namespace {

// Guards gDesignerHook alone; the print tables and the engine are covered by Lock_Print.
std::mutex gHookLock;
ReportDesignerHook gDesignerHook;
// A QPointer turns null when its widget is destroyed, so a closed window is never used as a
// parent.
QPointer<QWidget> gParent;

constexpr int kPrintTables = 5;

// k counts from 1 to kPrintTables, so PrintTable(1) is FDM_Print1, the master table. Clt_DM1 is
// dereferenced and must exist. The array and kPrintTables have to be changed together.
MemTable& PrintTable(int k) {
    MemTable* tables[kPrintTables] = {&Clt_DM1->FDM_Print1, &Clt_DM1->FDM_Print2, &Clt_DM1->FDM_Print3,
                                      &Clt_DM1->FDM_Print4, &Clt_DM1->FDM_Print5};
    return *tables[k - 1];
}

// Needed before each fill: PR_GetPrintData leaves its target alone when a read fails, and the rows
// of an earlier receipt would otherwise still be there.
void ClosePrintTables() {
    for (int k = 1; k <= kPrintTables; ++k) PrintTable(k).close();
}

// The style's row; a missing row reads as empty values (no file, qty 0).
PrintCfgRow ReadStyle(int styleId) {
    PrintCfgRow row;
    // With qty 0, FillPrintTables reads the master table and no other.
    row.qty = 0;
    LocalDbConnection conn(LocalDb::PrintCfg);
    if (!conn.open()) return row;
    std::optional<PrintCfgRow> found;
    if (ReadPrintCfgById(conn, styleId, found) && found) row = *found;
    return row;
}

// The template replaces whatever the engine held; a missing or unsafe file
// leaves it empty, so nothing of an earlier style prints.
void LoadTemplate(report::ReportEngine& engine, const PrintCfgRow& style) {
    engine.clear();
    if (const auto path = TemplatePath(style.printFile)) engine.loadFromFile(*path, PrintFolder());
}

// Table 1 gets part 0; tables 2 up to qty get part 1. A qty of 3 fills tables 1, 2 and 3, a qty of
// 0 or 1 fills table 1 only, and a qty of 9 stops at table 5. The bill is taken from gPrintBillId,
// which must be set before the call.
void FillPrintTables(const PrintCfgRow& style, const QString& condition) {
    PR_GetPrintData(PrintTable(1), style.flag1, style.flag2, 0, condition);
    for (int k = 2; k <= std::min(style.qty, kPrintTables); ++k)
        PR_GetPrintData(PrintTable(k), style.flag1, style.flag2, 1, condition);
}

void SetTitle(report::ReportEngine& engine, const PrintCfgRow& style, const PrintSettings& settings) {
    engine.setTitle(settings.titleName + style.mydefineName);
}

// Changes the caller's list in memory, not the server. With no open list, no key field, no
// printqty field or no matching row it does nothing, so a missing list is not an error.
void RaisePrintCount(MemTable* billSet, const QString& keyField, int64_t billId) {
    if (!billSet || !billSet->isOpen() || keyField.isEmpty() || !billSet->hasField("printqty")) return;
    const std::string key = keyField.toStdString();
    if (!billSet->hasField(key) || !billSet->locate({key}, {Value{billId}})) return;
    billSet->edit();
    auto qty = billSet->field("printqty");
    // A null count is taken as 0, so the first print gives 1.
    qty.setInteger((qty.isNull() ? 0 : qty.asInteger()) + 1);
    billSet->post();
}

void QueuePrintedSms(int64_t billId, const SmsSettings& sms) {
    // A style run without a receipt has bill 0 and queues no message.
    if (billId > 0 && sms.sendType == 2) SM_AddBillSmsQueue(2, static_cast<int>(billId), sms);
}

// The master row of the bill just read: without it the form would print empty.
bool MasterRowArrived(int64_t billId) {
    const MemTable& t = PrintTable(1);
    if (!t.isOpen() || t.recordCount() == 0) return false;
    // Where the data carries a saleid it must be the bill asked for; data without that field is
    // accepted as soon as it has a row.
    return !t.hasField("saleid") || CellInt(t, 0, "saleid") == billId;
}

// The receipt's number: from its master row as just read, else the caller's list, else its key.
QString BillCodeOf(int64_t billId, const MemTable* billSet = nullptr, const QString& keyField = QString()) {
    const MemTable& t = PrintTable(1);
    // The saleid is compared so that the number of another receipt still in the table is not used.
    if (t.isOpen() && !t.isEmpty() && t.hasField("billcode") && t.hasField("saleid") && CellInt(t, 0, "saleid") == billId)
        return CellText(t, 0, "billcode");
    if (billSet && billSet->isOpen() && billSet->hasField("billcode") && !keyField.isEmpty() &&
        billSet->hasField(keyField.toStdString())) {
        const int row = billSet->findRow({keyField.toStdString()}, {Value{billId}});
        if (row >= 0) return CellText(*billSet, row, "billcode");
    }
    return QString::number(billId);
}

// With reprints not allowed, a receipt whose stored count (its master row as just
// read) is above 0 prints no more; "" when it may print.
QString ReprintRefusal(int64_t billId, const PrintSettings& settings) {
    // The answer comes from table 1, so the receipt must have been read already. Without a
    // printqty field, or with a count of 0 or less, the receipt may print.
    if (billId <= 0 || settings.repeatPrint) return {};
    const MemTable& t = PrintTable(1);
    if (!t.isOpen() || t.isEmpty() || !t.hasField("printqty")) return {};
    const int64_t printed = CellInt(t, 0, "printqty");
    if (printed <= 0) return {};
    return QStringLiteral("收据【%1】已打印过 %2 次，系统设置不允许重复打印！").arg(BillCodeOf(billId)).arg(printed);
}

// One print of the receipt on the server, so that every workstation sees the count;
// "" when it was recorded.
QString RecordPrint(int64_t billId) {
    // By now the receipt is on paper, so a failure must not look like a failed print. No reply, a
    // reply without msg and an exception all become a text, and an empty msg from the server means
    // success.
    if (billId <= 0) return {};
    try {
        RequestBody body = RequestBody::Envelope();
        body.add("tbid", QString::number(billId));
        const auto reply = PostRequest(Clt_DM1->NHP_Print, MethodPath(method::kPrintDone), body);
        if (!reply) return QStringLiteral("服务器没有应答");
        const std::optional<QString> msg = ResultText(*reply, "msg");
        if (!msg) return QStringLiteral("服务器没有应答");
        return *msg;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

QString RecordFailedText(const QString& code, const QString& failed) {
    // Both texts go into one arg call, so a percent sign followed by a digit in the first is not
    // taken for a place marker.
    return QStringLiteral("收据【%1】已打印，但打印次数未能记入服务器：%2").arg(code, failed);
}

// A printed receipt: the caller's list row and the server's count grow by one.
// "" or the text to show when the server did not take the count.
QString CountPrint(MemTable* billSet, const QString& keyField, int64_t billId, bool markList) {
    // The list row is raised whether or not the server then takes the count; markList false leaves
    // the list alone but still tells the server.
    if (markList) RaisePrintCount(billSet, keyField, billId);
    const QString failed = RecordPrint(billId);
    if (failed.isEmpty()) return {};
    return RecordFailedText(BillCodeOf(billId, billSet, keyField), failed);
}

// The preview's caption and export name: the receipts' numbers.
QString BatchName(const std::vector<PrintedBill>& bills) {
    // One receipt gives its own number; three receipts starting with A1 give "A1等3张收据".
    if (bills.empty()) return {};
    if (bills.size() == 1) return bills.front().code;
    return QStringLiteral("%1等%2张收据").arg(bills.front().code).arg(bills.size());
}

// Starts as Failed, so a result that nobody filled in is not taken for a print.
struct PrintResult {
    PrintOutcome outcome = PrintOutcome::Failed;
    QString message;  // shown once the print lock is free
};

PrintResult Failure(const QString& reason) { return {PrintOutcome::Failed, QStringLiteral("打印失败！") + reason}; }

}  // namespace

// Takes one copy of the session's settings, so a change to the globals during a print does not
// affect it halfway.
PrintSettings PrintSettings::FromSession() {
    PrintSettings s;
    s.titleName = gUseAccountName ? gAccountName : gCompanyName;
    s.repeatPrint = gRepeatPrint;
    s.preview = gPrintPreview;
    s.sms = SmsSettings::FromSession();
    return s;
}

QString PR_MissingDataText(const QString& billCode) {
    return QStringLiteral("收据【%1】的打印数据未能读取（已被删除或服务器没有应答），未打印。").arg(billCode);
}

namespace {

// The window named by SetPrintParentWindow while it exists, else whichever window is active.
QWidget* ParentWindow() { return gParent ? gParent.data() : QApplication::activeWindow(); }

}  // namespace

// One engine is made at first use and kept for the rest of the run, so its template and prepared
// pages outlast a call. The batch functions depend on that, and callers here hold Lock_Print
// before asking for it.
report::ReportEngine& PrintReportEngine() {
    static std::unique_ptr<report::ReportEngine> engine;
    if (!engine) {
        engine = std::make_unique<report::ReportEngine>();
        engine->setUserFunctionHandler([](const QString& name, const QVariantList& params) {
            // Clt_DM1 is looked up at each call and not captured, since the engine may outlive a
            // data module.
            return Clt_DM1 ? Clt_DM1->frxReport1UserFunction(name, params) : QVariant();
        });
    }
    // Bound anew each time: the data module may have been made again since.
    for (int k = 1; k <= kPrintTables; ++k) engine->bindTable(k, Clt_DM1 ? &PrintTable(k) : nullptr);
    return *engine;
}

// An empty hook is allowed and makes HasReportDesignerHook answer false.
void SetReportDesignerHook(ReportDesignerHook hook) {
    std::lock_guard g(gHookLock);
    gDesignerHook = std::move(hook);
}

bool HasReportDesignerHook() {
    std::lock_guard g(gHookLock);
    return static_cast<bool>(gDesignerHook);
}

void RegisterReportDesigner() {
    SetReportDesignerHook([](QWidget* parent, report::ReportEngine& engine, const QString& file) {
        // The file is empty when the style has no usable template path; the designer then opens on
        // the engine as it stands.
        if (file.isEmpty()) return report::ShowReportDesigner(engine, parent) != 0;
        return report::DesignReport(parent, engine, file);
    });
}

void SetPrintParentWindow(QWidget* parent) { gParent = parent; }

// Reads one part of a receipt's data into target. The bill is not a parameter but comes from
// gPrintBillId. Nothing is returned and no exception leaves: after a failure target is as it was,
// so callers close the tables first and test afterwards with MasterRowArrived.
void PR_GetPrintData(MemTable& target, int styleFlag1, int styleFlag2, int part, const QString& condition) {
    try {
        RequestBody body = RequestBody::Envelope();
        // The request's names are shifted against the parameters: styleFlag1 travels as flag,
        // styleFlag2 as flag1 and part as flag2.
        body.add("flag", styleFlag1)
            .add("flag1", styleFlag2)
            .add("flag2", part)
            .add("tbid", gPrintBillId)
            .add("condition", condition);
        const auto reply = PostRequest(Clt_DM1->NHP_Print, MethodPath(method::kPrintData), body);
        if (!reply) return;
        const auto content = ResultText(*reply, "datacontent");
        if (!content || content->isEmpty()) {
            // Empty content with a message is reported as a refusal; without one the read ends
            // silently.
            if (const QString msg = ResultText(*reply, "msg").value_or(QString()); !msg.isEmpty()) ReportReadRefusal(msg);
            return;
        }
        // Loaded into a table of its own first, so content that cannot be parsed does not leave
        // target half filled.
        MemTable loaded;
        if (LoadDatacontent(*reply, "datacontent", loaded)) target.copyFrom(loaded);
    } catch (...) {
    }
}

namespace {

// Does the whole single print under Lock_Print and shows no hint itself; PR_PrintBill does that
// with the returned message once the lock is gone. The tables are closed, the bill set, the
// template loaded and the data read in that order before any test looks at them.
PrintResult PrintBillLocked(int design, int billId, const QString& condition, const QString& keyField,
                            MemTable* billSet, int markPrinted, int styleId, const PrintSettings& settings) {
    SharedPairLock lock(Clt_DM1->Lock_Print);
    try {
        ClosePrintTables();
        // The designer works without a receipt, so bill 0 goes into the request whatever billId
        // says.
        gPrintBillId = design == 1 ? 0 : billId;
        const PrintCfgRow style = ReadStyle(styleId);
        report::ReportEngine& engine = PrintReportEngine();
        LoadTemplate(engine, style);
        FillPrintTables(style, condition);
        if (design == 1) {
            ReportDesignerHook hook;
            {
                // The hook is copied and then called without gHookLock; holding it while the
                // designer is open would block HasReportDesignerHook and SetReportDesignerHook.
                std::lock_guard g(gHookLock);
                hook = gDesignerHook;
            }
            if (hook) hook(ParentWindow(), engine, TemplatePath(style.printFile).value_or(QString()));
            return {PrintOutcome::NotPrinted, {}};
        }
        if (billId > 0 && !MasterRowArrived(billId))
            return {PrintOutcome::Refused, PR_MissingDataText(BillCodeOf(billId, billSet, keyField))};
        // Comes after the data is read, because the stored count is in the master row, and before
        // the message is queued, so a refused receipt sends none.
        if (QString refused = ReprintRefusal(billId, settings); !refused.isEmpty()) return {PrintOutcome::Refused, refused};
        SetTitle(engine, style, settings);
        QueuePrintedSms(billId, settings.sms);
        engine.clearPrepared();
        if (!engine.prepare(report::PrepareMode::New)) return Failure(engine.lastError());
        int prints = 0;
        if (settings.preview) {
            // Without reprints the preview prints the receipt once.
            report::ShowReportPreview(engine, ParentWindow(), &prints, billId > 0 && !settings.repeatPrint ? 1 : 0,
                                      billId > 0 ? BillCodeOf(billId) : QString());
        } else {
            report::PrintOptions options;
            // The printer is the one named in the template, and the user is not asked.
            options.showDialog = false;
            options.printerName = engine.document().printer;
            options.documentName = style.stylename;
            bool sent = false;
            options.sent = &sent;
            // The status tells whether printing failed; sent tells whether a job reached the
            // printer. Success without sent gives NotPrinted and raises no count.
            const report::ReportStatus s = report::PrintReport(engine.prepared(), options);
            if (!s) return Failure(s.text());
            prints = sent ? 1 : 0;
        }
        // Only what reached a printer counts; the style preview (bill 0) counts nothing.
        PrintResult r{prints > 0 ? PrintOutcome::Printed : PrintOutcome::NotPrinted, {}};
        // Each print is counted separately: two prints from the preview raise the list and the
        // server by 2. A failed count does not stop the loop, and the last failure text is kept
        // while the outcome stays Printed.
        for (int i = 0; i < prints && billId > 0; ++i)
            if (QString failed = CountPrint(billSet, keyField, billId, markPrinted == 1); !failed.isEmpty())
                r.message = failed;
        return r;
    } catch (const std::exception& e) {
        return Failure(QString::fromUtf8(e.what()));
    } catch (...) {
        return Failure(QString());
    }
}

}  // namespace

// Returns what became of one receipt. A refusal goes into the caller's string if one was given,
// and is then not shown as well; other texts are shown here, including the one for a printed
// receipt the server did not count.
PrintOutcome PR_PrintBill(int design, int billId, const QString& condition, const QString& keyField,
                          MemTable* billSet, int markPrinted, int styleId, QString* refusal) {
    if (!Clt_DM1) return PrintOutcome::Failed;
    const PrintResult r = PrintBillLocked(design, billId, condition, keyField, billSet, markPrinted, styleId,
                                          PrintSettings::FromSession());
    if (refusal && r.outcome == PrintOutcome::Refused) *refusal = r.message;
    else if (!r.message.isEmpty()) ShowHint(r.message);
    return r.outcome;
}

QString PR_PrepareFailedText(const QString& billCode, const QString& reason) {
    // An empty reason, as ThrownText gives for an unknown exception, is replaced by a general text
    // so the brackets are not left empty.
    return QStringLiteral("收据【%1】的打印报表未能准备（%2），未打印。")
        .arg(billCode, reason.isEmpty() ? QStringLiteral("报表出错") : reason);
}

namespace {

// Why a preparation threw, in words for the list.
QString ThrownText(const std::exception_ptr& e) {
    try {
        // Catching needs a live exception, so the stored one is thrown again. bad_alloc comes
        // first because it derives from std::exception and would be caught there.
        std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("内存不足");
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return {};
    }
}

}  // namespace

// Prepares the selected receipts as one report and prints nothing. The pages stay in the engine
// for PR_OutputPreparedBills; the result lists what was prepared and, with a reason each, what was
// left out. One bad receipt does not stop the others, but a template that cannot be prepared ends
// the batch.
PreparedBatch PR_PrintSelBills(const std::vector<PrintedBill>& selected, int styleId, const PrintSettings& settings) {
    PreparedBatch out;
    if (!Clt_DM1) return out;
    SharedPairLock lock(Clt_DM1->Lock_Print);
    report::ReportEngine& engine = PrintReportEngine();
    // The receipts not reached when the batch itself fails (the style, the template) are left
    // out with that reason, never taken as prepared.
    auto leaveOutRest = [&](size_t from, const QString& reason) {
        for (size_t i = from; i < selected.size(); ++i) {
            // The index is mirrored as in the main loop: of 3 receipts, starting at step 1 leaves
            // out elements 1 and 0, the ones not yet reached.
            const PrintedBill& b = selected[selected.size() - 1 - i];
            out.leftOut.push_back({b.key, PR_PrepareFailedText(b.code, reason)});
        }
    };
    PrintCfgRow style;
    try {
        ClosePrintTables();
        style = ReadStyle(styleId);
        LoadTemplate(engine, style);
        engine.clearPrepared();
    } catch (...) {
        // Pages of an earlier batch are dropped on failure too, so they cannot be put out as this
        // one.
        engine.clearPrepared();
        leaveOutRest(0, ThrownText(std::current_exception()));
        return out;
    }
    for (size_t i = 0; i < selected.size(); ++i) {
        // The selection is walked from its end: with 3 receipts, step 0 takes element 2.
        const PrintedBill& bill = selected[selected.size() - 1 - i];
        const int pagesBefore = engine.prepared().pageCount();
        try {
            // FillPrintTables sends this number, so it has to be set before the tables are read.
            gPrintBillId = static_cast<int>(bill.key);
            // A bill never prints with the rows of the one before it.
            ClosePrintTables();
            FillPrintTables(style, QString());
            if (!MasterRowArrived(bill.key)) {
                out.leftOut.push_back({bill.key, PR_MissingDataText(bill.code)});
                continue;
            }
            if (const QString why = ReprintRefusal(bill.key, settings); !why.isEmpty()) {
                out.leftOut.push_back({bill.key, why});
                continue;
            }
            SetTitle(engine, style, settings);
            // What counts is whether a receipt has been prepared, not the step number: if the
            // first two are left out, the third still starts a new report and later ones are
            // appended.
            if (!engine.prepare(out.prepared.empty() ? report::PrepareMode::New : report::PrepareMode::Append)) {
                // No template: no receipt from here on can be prepared.
                leaveOutRest(i, engine.lastError());
                break;
            }
            // Entered before the message is queued, so a receipt whose queueing throws is already
            // on the list; the catch block takes it off again.
            out.prepared.push_back(bill);
            QueuePrintedSms(bill.key, settings.sms);
        } catch (...) {
            // What this receipt had added goes: the report holds whole receipts only.
            auto& pages = engine.prepared().pages;
            if (static_cast<int>(pages.size()) > pagesBefore) pages.erase(pages.begin() + pagesBefore, pages.end());
            // Only the receipt now in hand may be removed. If it failed before it was entered, the
            // last entry belongs to another receipt and stays.
            const bool prepared = !out.prepared.empty() && out.prepared.back().key == bill.key;
            if (prepared) out.prepared.pop_back();
            out.leftOut.push_back({bill.key, PR_PrepareFailedText(bill.code, ThrownText(std::current_exception()))});
        }
    }
    if (out.prepared.empty()) engine.clearPrepared();
    return out;
}

// Puts out the pages PR_PrintSelBills left in the engine, so it comes after that call and takes
// the prepared list from it. The result is how often the whole batch was printed, the number
// PR_RecordPrints needs.
int PR_OutputPreparedBills(const std::vector<PrintedBill>& prepared, MemTable* billSet, const QString& keyField,
                           QWidget* parent, const PrintSettings& settings) {
    if (!Clt_DM1) return 0;
    int prints = 0;
    QString message;
    {
        SharedPairLock lock(Clt_DM1->Lock_Print);
        report::ReportEngine& engine = PrintReportEngine();
        if (engine.prepared().pageCount() == 0) return 0;
        if (settings.preview) {
            // Without reprints the preview is limited to one print; 0 is passed when reprints are
            // allowed.
            report::ShowReportPreview(engine, parent ? parent : ParentWindow(), &prints, settings.repeatPrint ? 0 : 1,
                                      BatchName(prepared));
        } else {
            report::PrintOptions options;
            options.printerName = engine.document().printer;
            options.documentName = QStringLiteral("收据");
            bool sent = false;
            options.sent = &sent;
            const report::ReportStatus s = report::PrintReport(engine.prepared(), options);
            // A failure keeps its text for later, and prints still follows sent.
            if (!s) message = Failure(s.text()).message;
            prints = sent ? 1 : 0;
        }
        // Each print covers the whole batch, so 2 prints of 3 receipts raise each of the 3 list
        // rows by 2.
        for (int i = 0; i < prints; ++i)
            for (const PrintedBill& b : prepared) RaisePrintCount(billSet, keyField, b.key);
    }
    // The hint waits until the block above has released Lock_Print.
    if (!message.isEmpty()) ShowHint(message);
    return prints;
}

// Reports the prints of a batch to the server, one request per print and receipt, and returns the
// failures as texts without showing them.
QStringList PR_RecordPrints(const std::vector<PrintedBill>& bills, int prints) {
    QStringList failed;
    if (!Clt_DM1) return failed;
    SharedPairLock lock(Clt_DM1->Lock_Print);
    for (const PrintedBill& b : bills) {
        QString why;
        // The first failure ends the requests for that receipt, and the next receipt is still
        // tried. With 2 prints and a failure on the second, one print is recorded and the receipt
        // gives one text.
        for (int i = 0; i < prints && why.isEmpty(); ++i) why = RecordPrint(b.key);
        if (!why.isEmpty()) failed << RecordFailedText(b.code, why);
    }
    return failed;
}

}  // namespace qv
