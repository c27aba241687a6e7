// The sending part of the receipt save: post, read the reply, clear the
// detail-save working state whatever happens.
#include "client/core/requests/DetailSave.h"
#include "client/core/session/Globals.h"
#include "client/receipts/logic/BillSaveRequest.h"

namespace qv {

namespace {

constexpr const char* kSaveKeyHeader = "Idempotency-Key";

// Runs ClearDeltaBuffers when the save leaves, however it leaves.
struct DeltaBuffersCleared {
    ~DeltaBuffersCleared() { ClearDeltaBuffers(); }
};

}  // namespace

void FillSessionValues(BillSaveInput& in) {
    in.accountId = gAccountId;
    in.operatorId = gOperatorId;
    in.amountUnit = gAmountUnit;
}

BillSaveOutcome BuildBillSaveRequest(HttpClient& http, const BillSaveInput& in, const MemTable& lines) {
    BillSaveOutcome out;
    out.saleId = in.saleId;
    out.result = in.auditOnSave == 1 ? QStringLiteral("审核失败！") : QStringLiteral("保存失败！");
    const DeltaBuffersCleared cleared;
    try {
        BillSaveBody built = BuildBillSaveBody(in, lines);
        if (built.kind == BillSaveBody::Kind::NothingToSave) {
            out.result = QString::fromUtf16(kNothingToSave);
            return out;
        }
        if (built.kind == BillSaveBody::Kind::BadAmount) {
            out.result = built.message;
            return out;
        }
        RequestBody body;
        body.json() = std::move(built.body);
        HttpHeaders headers;
        if (in.editMode == 0 && !in.saveKey.isEmpty())
            headers.emplace_back(kSaveKeyHeader, in.saveKey.toStdString());
        const auto reply = PostRequest(http, MethodPath(method::kEditBill), body, headers);
        if (!reply) return out;
        const auto msg = ResultText(*reply, "msg");
        if (!msg) return out;
        out.result = *msg;
        // A refused new receipt keeps SaleId 0, so a second 保存 sends it as new again.
        if (in.editMode == 0 && msg->isEmpty())
            if (const auto tbid = ResultInt(*reply, "tbid")) out.saleId = *tbid;
    } catch (...) {
        // Whatever went wrong, the default text says the receipt was not saved.
    }
    return out;
}

}  // namespace qv
