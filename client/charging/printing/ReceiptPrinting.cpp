#include "client/charging/printing/ReceiptPrinting.h"
#include "client/platform/report/designer/ReportDesigner.h"

#include <QApplication>
#include <QPointer>
#include <memory>
#include <mutex>
#include <optional>

#include "client/charging/printstyles/StyleCatalogue.h"
#include "client/core/messages/SmsTemplates.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/localdb/PrintCfg.h"
#include "client/platform/report/preview/ReportPreview.h"
#include "client/platform/report/preview/ReportPrinting.h"

namespace qv {

namespace {

std::mutex gHookLock;
ReportDesignerHook gDesignerHook;
QPointer<QWidget> gParent;

constexpr int kPrintTables = 5;

MemTable& PrintTable(int k) {
    MemTable* tables[kPrintTables] = {&Clt_DM1->FDM_Print1, &Clt_DM1->FDM_Print2, &Clt_DM1->FDM_Print3,
                                      &Clt_DM1->FDM_Print4, &Clt_DM1->FDM_Print5};
    return *tables[k - 1];
}

void ClosePrintTables() {
    for (int k = 1; k <= kPrintTables; ++k) PrintTable(k).close();
}

// The style's row; a missing row reads as empty values (no file, qty 0).
PrintCfgRow ReadStyle(int styleId) {
    PrintCfgRow row;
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

void FillPrintTables(const PrintCfgRow& style, const QString& condition) {
    PR_GetPrintData(PrintTable(1), style.flag1, style.flag2, 0, condition);
    for (int k = 2; k <= std::min(style.qty, kPrintTables); ++k)
        PR_GetPrintData(PrintTable(k), style.flag1, style.flag2, 1, condition);
}

void SetTitle(report::ReportEngine& engine, const PrintCfgRow& style) {
    engine.setTitle((gUseAccountName ? gAccountName : gCompanyName) + style.mydefineName);
}

void RaisePrintCount(MemTable* billSet, const QString& keyField, int64_t billId) {
    if (!billSet || !billSet->isOpen() || keyField.isEmpty() || !billSet->hasField("printqty")) return;
    const std::string key = keyField.toStdString();
    if (!billSet->hasField(key) || !billSet->locate({key}, {Value{billId}})) return;
    billSet->edit();
    auto qty = billSet->field("printqty");
    qty.setInteger((qty.isNull() ? 0 : qty.asInteger()) + 1);
    billSet->post();
}

void QueuePrintedSms(int64_t billId) {
    if (billId > 0 && gSmsSendType == 2) SM_AddBillSmsQueue(2, static_cast<int>(billId));
}

QWidget* ParentWindow() { return gParent ? gParent.data() : QApplication::activeWindow(); }

}  // namespace

report::ReportEngine& PrintReportEngine() {
    static std::unique_ptr<report::ReportEngine> engine;
    if (!engine) {
        engine = std::make_unique<report::ReportEngine>();
        engine->setUserFunctionHandler([](const QString& name, const QVariantList& params) {
            return Clt_DM1 ? Clt_DM1->frxReport1UserFunction(name, params) : QVariant();
        });
    }
    // Bound anew each time: the data module may have been made again since.
    for (int k = 1; k <= kPrintTables; ++k) engine->bindTable(k, Clt_DM1 ? &PrintTable(k) : nullptr);
    return *engine;
}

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
        if (file.isEmpty()) return report::ShowReportDesigner(engine, parent) != 0;
        return report::DesignReport(parent, engine, file);
    });
}

void SetPrintParentWindow(QWidget* parent) { gParent = parent; }

void PR_GetPrintData(MemTable& target, int styleFlag1, int styleFlag2, int part, const QString& condition) {
    try {
        RequestBody body = RequestBody::Envelope();
        body.add("flag", styleFlag1)
            .add("flag1", styleFlag2)
            .add("flag2", part)
            .add("tbid", gPrintBillId)
            .add("condition", condition);
        const auto reply = PostRequest(Clt_DM1->NHP_Print, MethodPath(method::kPrintData), body);
        if (!reply) return;
        const auto content = ResultText(*reply, "datacontent");
        if (!content || content->isEmpty()) return;
        MemTable loaded;
        if (LoadDatacontent(*reply, "datacontent", loaded)) target.copyFrom(loaded);
    } catch (...) {
    }
}

void PR_PrintBill(int design, int billId, const QString& condition, const QString& keyField, MemTable* billSet,
                  int markPrinted, int styleId) {
    if (!Clt_DM1) return;
    SharedPairLock lock(Clt_DM1->Lock_Print);
    try {
        ClosePrintTables();
        gPrintBillId = design == 1 ? 0 : billId;
        const PrintCfgRow style = ReadStyle(styleId);
        report::ReportEngine& engine = PrintReportEngine();
        LoadTemplate(engine, style);
        FillPrintTables(style, condition);
        if (design == 1) {
            ReportDesignerHook hook;
            {
                std::lock_guard g(gHookLock);
                hook = gDesignerHook;
            }
            if (hook) hook(ParentWindow(), engine, TemplatePath(style.printFile).value_or(QString()));
            return;
        }
        SetTitle(engine, style);
        if (markPrinted == 1) RaisePrintCount(billSet, keyField, billId);
        QueuePrintedSms(billId);
        if (gPrintPreview) {
            engine.clearPrepared();
            if (engine.prepare(report::PrepareMode::New)) report::ShowReportPreview(engine, ParentWindow());
            return;
        }
        if (!engine.prepare(report::PrepareMode::New)) return;
        report::PrintOptions options;
        options.showDialog = false;
        options.printerName = QString::fromUtf8(report::kDefaultPrinterName);
        options.documentName = style.stylename;
        report::PrintReport(engine.prepared(), options);
    } catch (...) {
    }
}

std::vector<int64_t> PR_PrintSelBills(const std::vector<int64_t>& selectedKeys, MemTable* billSet,
                                      const QString& keyField, int styleId) {
    std::vector<int64_t> missed;
    if (!Clt_DM1) return missed;
    SharedPairLock lock(Clt_DM1->Lock_Print);
    try {
        ClosePrintTables();
        const PrintCfgRow style = ReadStyle(styleId);
        report::ReportEngine& engine = PrintReportEngine();
        LoadTemplate(engine, style);
        bool first = true;
        for (auto it = selectedKeys.rbegin(); it != selectedKeys.rend(); ++it) {
            const int64_t key = *it;
            gPrintBillId = static_cast<int>(key);
            // A bill never prints with the rows of the one before it.
            ClosePrintTables();
            FillPrintTables(style, QString());
            if (!PrintTable(1).isOpen() || PrintTable(1).recordCount() == 0) {
                missed.push_back(key);
                continue;
            }
            SetTitle(engine, style);
            if (!engine.prepare(first ? report::PrepareMode::New : report::PrepareMode::Append)) {
                missed.push_back(key);
                continue;
            }
            first = false;
            RaisePrintCount(billSet, keyField, key);
            QueuePrintedSms(key);
        }
        if (first) engine.clearPrepared();
    } catch (...) {
    }
    return missed;
}

}  // namespace qv
