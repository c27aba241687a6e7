// "PR_Print/": the data a print template fills itself with. Part 0 is the receipt's
// header row, part 1 its lines in charge item order; key 0 (the designer and the style
// preview) or a receipt that is gone answers the same columns without rows. The read
// changes nothing: a print count is the client's own. It needs a print right of the receipt
// windows (key 0 also the print style window's).
#include "common/protocol/Methods.h"
#include "server/methods/MethodContext.h"
#include "server/methods/ReadQuery.h"
#include "server/methods/ReadRights.h"

namespace qv::server {

namespace {

void GetPrintData(MethodContext& ctx) {
    ctx.reply["datacontent"] = "";
    const auto family = ctx.integer("flag");
    const auto type = ctx.integer("flag1");
    const auto part = ctx.integer("flag2");
    const auto key = ctx.integer("tbid");
    if (!family || !type || !part || !key) return ctx.msg("打印参数必须是整数！");
    if (*part != 0 && *part != 1) return ctx.msg("打印数据的部分只能是 0（单据）或 1（明细）！");
    if (std::string refusal = PrintDataRefusal(ctx.op, *key); !refusal.empty()) return ctx.msg(refusal);
    // Every style type prints the same lines: deposit styles pick their items in the template.
    const bool lines = *part == 1;
    ReadRequest req;
    // The key is a checked whole number, so the condition is ours, not the caller's text.
    const std::string condition = "saleid=" + std::to_string(*key);
    Status s = BuildReadRequest(Catalog::Account(), lines ? "v_ss_saledetail" : "v_ss_sale", "*",
                                lines ? "by_chargeitemno" : "", condition, &req);
    if (!s) return ctx.msg(s.message());
    AddReadRestrictions(ctx.op, &req);
    ReadResult result;
    if (s = RunRead(*ctx.db, req, &result, ctx.account); !s) return ctx.msg(s.message());
    ctx.reply["datacontent"] = result.datacontent;
    ctx.msg("");
}

}  // namespace

void RegisterPrintDataMethods(MethodRegistry& r) { r.add({method::kPrintData, Access::Session, GetPrintData}); }

}  // namespace qv::server
