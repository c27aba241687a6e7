// "PR_Print/": the data a print template fills itself with. Part 0 is the receipt's
// header row, part 1 its lines in charge item order; key 0 (the designer and the style
// preview) or a receipt that is gone answers the same columns without rows. The read
// changes nothing. It needs a print right of the receipt windows (key 0 also the print style
// window's).
// "PR_Printed/": the client sends it once a receipt's pages went to the printer, so
// every workstation sees the receipt printed and the "no reprint" setting has a count
// to go by.
#include "common/TextForms.h"
#include "common/protocol/Methods.h"
#include "server/methods/MethodContext.h"
#include "server/methods/ReadQuery.h"
#include "server/methods/ReadRights.h"

namespace qv::server {

namespace {

// The receipt's rows as the operator may read them (his own residential area only,
// where that applies).
Status ReadReceipt(MethodContext& ctx, bool lines, int64_t key, const std::string& fields, ReadResult* result) {
    ReadRequest req;
    // The key is a checked whole number, so the condition is ours, not the caller's text.
    const std::string condition = "saleid=" + std::to_string(key);
    // The print right checked before is what opens the receipt here.
    Status s = BuildReadRequest(Catalog::Account(), lines ? "v_ss_saledetail" : "v_ss_sale", fields,
                                lines ? "by_chargeitemno" : "", condition, &req,
                                [](const std::string& table, ReadOpening* opening) {
                                    opening->own.insert(table);
                                    return Status::Ok();
                                });
    if (!s) return s;
    AddReadRestrictions(ctx.op, &req);
    return RunRead(*ctx.db, req, result, ctx.account);
}

void GetPrintData(MethodContext& ctx) {
    ctx.reply["datacontent"] = "";
    const auto family = ctx.integer("flag");
    const auto type = ctx.integer("flag1");
    const auto part = ctx.integer("flag2");
    const auto key = ctx.integer("tbid");
    if (!family || !type || !part || !key) return ctx.msg("打印参数必须是整数！");
    if (*part != 0 && *part != 1) return ctx.msg("打印数据的部分只能是 0（单据）或 1（明细）！");
    if (Status refusal = PrintDataRefusal(ctx.op, *key); !refusal) return ctx.msg(refusal.message());
    // Every style type prints the same lines: deposit styles pick their items in the template.
    ReadResult result;
    if (Status s = ReadReceipt(ctx, *part == 1, *key, "*", &result); !s) return ctx.msg(s.message());
    ctx.reply["datacontent"] = result.datacontent;
    ctx.msg("");
}

constexpr const char* kNoReceipt = "单据不存在或已被删除，请刷新后重试！";

void RecordPrint(MethodContext& ctx) {
    ctx.reply["printqty"] = "";
    const auto key = ctx.integer("tbid");
    if (!key || *key <= 0) return ctx.msg("单据编号必须是正整数！");
    // Only who may print the receipt records a print of it.
    if (Status refusal = PrintDataRefusal(ctx.op, *key); !refusal) return ctx.msg(refusal.message());
    ReadResult visible;
    if (Status s = ReadReceipt(ctx, false, *key, "saleid", &visible); !s) return ctx.msg(s.message());
    if (visible.rowCount == 0) return ctx.msg(kNoReceipt);
    Connection& c = *ctx.db;
    Transaction tx(c);
    if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
    {
        Stmt up(c, "UPDATE ss_sale SET printqty = coalesce(printqty, 0) + 1 WHERE saleid = ?");
        if (!up.ok()) return ctx.msg(up.error());
        up.bind(1, *key);
        if (Status s = up.run(); !s) return ctx.msg(s.message());
    }
    int64_t count = 0;
    {
        Stmt read(c, "SELECT printqty FROM ss_sale WHERE saleid = ?");
        if (!read.ok()) return ctx.msg(read.error());
        read.bind(1, *key);
        if (!read.step()) return ctx.msg(read.error().empty() ? kNoReceipt : read.error());
        count = read.isNull(0) ? 0 : read.int64(0);
    }
    if (Status s = tx.commit(); !s) return ctx.msg(s.message());
    ctx.reply["printqty"] = std::to_string(count);
    ctx.msg("");
}

}  // namespace

void RegisterPrintDataMethods(MethodRegistry& r) {
    r.add({method::kPrintData, Access::Session, GetPrintData});
    r.add({method::kPrintDone, Access::Session, RecordPrint});
}

}  // namespace qv::server
