// The receipt methods besides the save (which "AA_EditBill/" reaches with modalflag "1"):
// "AA_YesNoDelBill/" (state operations) and "RE_Report/" (statistics).
#include "common/protocol/Methods.h"
#include "server/methods/ReceiptReport.h"
#include "server/methods/ReceiptStates.h"

namespace qv::server {

namespace {
void YesNoDelBill(MethodContext& ctx) { ctx.reply = ChangeReceiptState(*ctx.db, ctx.op, ctx.body()); }
void Report(MethodContext& ctx) { ctx.reply = RunReceiptReport(*ctx.db, ctx.op, ctx.body()); }
}  // namespace

void RegisterReceiptMethods(MethodRegistry& r) {
    r.add({method::kYesNoDelBill, Access::Session, YesNoDelBill});
    r.add({method::kReport, Access::Session, Report});
}

}  // namespace qv::server
