// 收据查询's commands on the selected receipts: the five state operations,
// printing with a local print style, editing, copying and messages.
#include <QAction>
#include <QMenu>
#include <algorithm>
#include <memory>

#include "client/charging/printing/ReceiptPrinting.h"
#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/BillRequests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/localdb/PrintCfg.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/receipts/query/SS_SaleQuery1.h"

namespace qv {

namespace {

RightsSession Session() { return {gRoleName, gRightDetail, gDepartmentId}; }

// A command's right: true when granted, else the refusal was shown.
bool Granted(const char* code) {
    const QString c = QString::fromLatin1(code);
    if (HasRight(Session(), c)) return true;
    ShowHint(RightRefusalText(c));
    return false;
}

struct StateOperation {
    const char* right;
    const char* question;
    int billFlag;
};
// By BillOp: audit, unaudit, void, unvoid, delete.
const StateOperation kOperations[] = {
    {"0101606", "是否确定审核单据？", 0},   {"0101607", "是否确定反审核单据？", 0},
    {"0101608", "是否确定作废单据？", -100}, {"0101609", "是否确定反作废单据？", -100},
    {"0101605", "是否确定删除？", 0},
};

constexpr int kDeleteOp = 4;

}  // namespace

std::vector<SelectedRow> TFrm_SS_SaleQuery1::SelectedReceipts() const {
    std::vector<SelectedRow> out;
    MemTable& t = List->FDM_Master1;
    const int key = t.isOpen() ? t.fieldIndex("saleid") : -1;
    if (key < 0) return out;
    for (int viewRow : List->cxGrid1->selectedRows()) {
        const int src = List->cxGrid1->sourceRow(viewRow);
        if (src < 0 || src >= t.recordCount()) continue;
        bool ok = false;
        const qlonglong id = QString::fromStdString(t.textAt(src, key)).toLongLong(&ok);
        if (ok) out.push_back({viewRow + 1, id});
    }
    return out;
}

// ---- state operations ----

void TFrm_SS_SaleQuery1::SpBtPassClick() { RunStateOperation(0); }
void TFrm_SS_SaleQuery1::N11Click() { RunStateOperation(1); }
void TFrm_SS_SaleQuery1::N1Click() { RunStateOperation(2); }
void TFrm_SS_SaleQuery1::N2Click() { RunStateOperation(3); }
void TFrm_SS_SaleQuery1::SpBtDeleteClick() { RunStateOperation(kDeleteOp); }

void TFrm_SS_SaleQuery1::RunStateOperation(int op) {
    const StateOperation& o = kOperations[op];
    if (!Granted(o.right)) return;
    MemTable& t = List->FDM_Master1;
    if (!t.isOpen() || t.isEmpty()) return;
    if (!ShowQuestion(QString::fromUtf8(o.question))) return;
    BillOp = op;
    BillOpFlag = o.billFlag;
    if (op == kDeleteOp) List->SelectionLoads = false;
    StartBillOpThread(SelectedReceipts());
}

// The receipts are sent one at a time, the last selected first; a refusal is
// listed with its row number and the batch goes on.
void TFrm_SS_SaleQuery1::StartBillOpThread(const std::vector<SelectedRow>& rows) {
    const int op = BillOp, flag = BillOpFlag;
    const bool started = StartJob(this, [this, rows, op, flag] {
        MultiRowJobSteps s;
        s.request = [this, op, flag](const SelectedRow& r) {
            return YesNoDelBill(List->NHP_Edit1, 0, op, flag, static_cast<int>(r.key));
        };
        s.onSuccess = [this, op](const SelectedRow& r) {
            if (op == kDeleteOp)
                Synchronize([this, r] {
                    List->cxGrid1->selectRow(r.rowNo - 1, false);
                    RemoveRowByKey(List->FDM_Master1, QStringLiteral("saleid"), r.key);
                });
            else
                List->ReloadReceiptRow(static_cast<int>(r.key));
        };
        RunMultiRowJob(List->steps, gTextSaving, rows, s);
        Synchronize([this, op] {
            List->SelectionLoads = true;
            if (op != kDeleteOp) return;
            // The rows deleted leave the count, and the lines shown are the focused receipt's
            // (none when the list is empty), not those of a receipt that went.
            List->ShowRowCountChange();
            List->SelectionChanged();
        });
    });
    if (!started) List->SelectionLoads = true;
}

// ---- printing ----

void TFrm_SS_SaleQuery1::SpeedButton19Click() {
    if (!Granted("0101611")) return;
    if (PM_Print) PM_Print->deleteLater();
    PM_Print = new QMenu(this);
    PM_Print->setObjectName(QStringLiteral("PM_Print"));
    std::vector<PrintCfgRow> styles;
    // Styles that cannot be read leave the menu without them.
    if (Clt_DM1 && Clt_DM1->Con_Print) (void)ReadPrintCfgPickList(*Clt_DM1->Con_Print, styles);
    for (const PrintCfgRow& s : styles) {
        // Captions are shown as they are: an "&" in a style name is no hot key.
        QString caption = s.stylename;
        QAction* a = PM_Print->addAction(caption.replace(u'&', QStringLiteral("&&")));
        a->setObjectName(QStringLiteral("DefaultName_") + QString::number(s.recId));
        a->setData(s.recId);  // Tag
        a->setProperty("HelpContext", s.flag2);
        connect(a, &QAction::triggered, this, [this, flag2 = s.flag2, recId = s.recId] { PrintWithStyle(flag2, recId); });
    }
    PopupUnder(SpeedButton19, PM_Print);
}

void TFrm_SS_SaleQuery1::PrintWithStyle(int /*flag2*/, int recId) {
    PrintStyleId = recId;
    std::vector<int64_t> keys;
    for (const SelectedRow& r : SelectedReceipts()) keys.push_back(r.key);
    if (keys.empty()) return;
    SetPrintParentWindow(this);
    if (gPrintFixed) {
        StartBatchPrintJob(keys);
        return;
    }
    // The receipts refused on the way are listed together at the end.
    QString refusals;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        QString refused;
        const PrintOutcome out = PR_PrintBill(0, static_cast<int>(*it), QString(), QStringLiteral("saleid"),
                                              &List->FDM_Master1, 1, PrintStyleId, &refused);
        if (!refused.isEmpty()) refusals += refused + QStringLiteral("\r\n");
        // A printer that failed fails the same way for the next receipt: one message is enough.
        if (out == PrintOutcome::Failed) break;
    }
    if (!refusals.isEmpty()) ShowFailedRecords(this, refusals);
}

// The receipt's number in the list, else its key.
QString TFrm_SS_SaleQuery1::ListedBillCode(int64_t key) const {
    const MemTable& t = List->FDM_Master1;
    const int row = t.isOpen() && t.hasField("billcode") ? t.findRow({"saleid"}, {Value{key}}) : -1;
    return row >= 0 ? QString::fromStdString(t.textAt(row, t.fieldIndex("billcode"))) : QString::number(key);
}

// The batch takes the session's settings as it starts; its print records go to the server
// from the job after the output, so the window waits behind the wait text, not frozen. As one
// by one, the pages go out first and the receipts left out are listed afterwards.
void TFrm_SS_SaleQuery1::StartBatchPrintJob(const std::vector<int64_t>& keys) {
    const int style = PrintStyleId;
    std::vector<PrintedBill> selected;
    for (int64_t key : keys) selected.push_back({key, ListedBillCode(key)});
    StartJob(this, [this, selected, style, settings = PrintSettings::FromSession()] {
        PreparedBatch batch;
        RunLoadJob(
            printSteps_, [&] { batch = PR_PrintSelBills(selected, style, settings); },
            QStringLiteral("正在加载打印报表，请稍候......"), 1);
        int prints = 0;
        Synchronize([&] {
            prints = PR_OutputPreparedBills(batch.prepared, &List->FDM_Master1, QStringLiteral("saleid"), this, settings);
        });
        QStringList lines;
        for (const BatchRefusal& r : batch.leftOut) lines << r.reason;
        if (prints > 0) {
            QStringList failed;
            RunLoadJob(printSteps_, [&] { failed = PR_RecordPrints(batch.prepared, prints); }, gTextSaving, 1);
            lines << failed;
        }
        if (!lines.isEmpty())
            Synchronize([this, text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")] {
                ShowFailedRecords(this, text);
            });
    });
}

// ---- edit, copy, messages ----

void TFrm_SS_SaleQuery1::N8Click() {
    MemTable& t = List->FDM_Master1;
    if (!t.isOpen() || t.isEmpty() || !ReceiptEditAvailable()) return;
    const int id = List->CurrentSaleId();
    if (id <= 0) return;
    if (OpenReceiptEditor(this, id, List->CurrentBillType(), 0) != 0) List->StartReloadRowJob();
}

void TFrm_SS_SaleQuery1::N7Click() {
    MemTable& t = List->FDM_Master1;
    if (!t.isOpen() || t.isEmpty()) return;
    const int id = List->CurrentSaleId();
    if (id <= 0) return;
    gCopyHeaderBillId = gCopyLinesBillId = id;
    CopyReceiptToNewWindow(0);
}

void TFrm_SS_SaleQuery1::N13Click() {
    if (!Granted("0102003")) return;
    MemTable& t = List->FDM_Master1;
    if (!t.isOpen() || t.isEmpty() || !BulkSmsAvailable()) return;
    OpenBulkSms(this, List->cxGrid1, &t, 3);
}

}  // namespace qv
