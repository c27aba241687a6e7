#pragma once
// The receipt save ("AA_EditBill/"): a new receipt travels as a column list
// and a value list of ss_sale, an edited one as the SET list of its changed
// header fields; the line changes go in detail block 0 (ss_saledetail) from
// the change log of the line table.
//
// BuildBillSaveBody is the pure builder: it reads only its arguments. The
// receipt entry's save job fills BillSaveInput from the controls while the
// frame is disabled and calls BuildBillSaveRequest on its worker thread.
#include <QString>
#include <optional>

#include "client/core/requests/Requests.h"

namespace qv {

class HttpClient;
class MemTable;

// The header as the receipt entry's controls show it.
struct BillHeaderValues {
    QString billCode;       // Edit1 单据编号; a new receipt shows "系统默认单号"
    QString billDate;       // DateTimePicker1 as "yyyy-mm-dd"
    int houseId = 0;        // tag of Box_House
    QString linkman;        // Edit5 联系人
    QString phone;          // Edit3 联系电话
    int supervisorId = 0;   // tag of Box_ZG 主管 (0 = none)
    int accountantId = 0;   // tag of Box_KJ 会计
    int cashierId = 0;      // tag of Box_SKR 收款人
    int salespersonId = 0;  // tag of Box_YWY 业务员
    int departmentId = 0;   // tag of Box_Department 所属小区
    int chargeTypeId = 0;   // tag of Box_SKFS 收款方式
    int sectionId = 0;      // tag of Box_Section 收费区间
    QString remark;         // Edit2 备注
    QString itemAmount;     // Edit20 项目金额
    QString arrearsPaid;    // Edit19 补交欠款
    QString lateFee;        // Edit10 滞纳金
    QString total;          // Edit11 总金额
    QString prepaidUsed;    // Edit12 预交抵扣
    QString discount;       // Edit13 优惠金额
    QString amountDue;      // Edit14 本次应收
    QString received;       // Edit15 本次实收
};

struct BillSaveInput {
    BillHeaderValues header;
    // FDM_Master1 on the stored receipt's row, as the entry read it (edit only).
    const MemTable* master = nullptr;
    int editMode = 0;         // non-zero: an existing receipt is edited
    int saleId = 0;           // SaleId: 0 for a new receipt
    int auditOnSave = 0;      // 1: audit the saved receipt at once
    double actualAmount = 0;  // ActualAmount: 本次实收 as a number
    // A new receipt's own key, sent as the "Idempotency-Key" header with every
    // attempt to save it: a reply lost after the server stored the receipt
    // makes the next attempt answer with that receipt instead of a second one.
    // Empty: no header (edits never send one).
    QString saveKey;
    // Session values.
    int accountId = 0;    // gAccountId
    int operatorId = 0;   // gOperatorId
    QString amountUnit;   // gAmountUnit, the currency mark of the digit columns
};

// The session values of the logged-in operator put into the input.
void FillSessionValues(BillSaveInput& in);

// "系统默认单号": the number field of a new receipt; the server numbers it.
inline constexpr char16_t kDefaultBillCode[] = u"系统默认单号";
// The result when there is nothing to save.
inline constexpr char16_t kNothingToSave[] = u"no";

struct BillSaveBody {
    enum class Kind {
        Send,           // body holds the request
        NothingToSave,  // an edit with no header change, no line change and no audit
        BadAmount,      // an amount text is not a number: message says which
    };
    Kind kind = Kind::Send;
    Json body;
    QString message;
};

// Members 1 to 14 and detail block 0 built from lines (FDM_Detail1 with its
// change log); the detail row numbers start at 0 (ClearDeltaBuffers first).
// Throws std::logic_error for an edit without the stored row, and what
// AddDetailJson throws for a changed line without its key.
BillSaveBody BuildBillSaveBody(const BillSaveInput& in, const MemTable& lines);

struct BillSaveOutcome {
    // Empty: saved; "no": nothing was sent; otherwise the text to show (the
    // server's "msg" unchanged, or "保存失败！" / "审核失败！").
    QString result;
    // SaleId afterwards: the reply's "tbid" for a new receipt the server
    // saved, else the SaleId the input had.
    int saleId = 0;
};

// Builds and posts the request with the frame's client (NHP_Edit1, whose
// time-outs the frame sets). Never throws; ClearDeltaBuffers runs in every
// case, so the next request numbers its rows from 0 again.
BillSaveOutcome BuildBillSaveRequest(HttpClient& http, const BillSaveInput& in, const MemTable& lines);

}  // namespace qv
