// "AA_GetPackData/": read a table or view, one page or whole.
#include "server/methods/MethodContext.h"

#include <utility>

#include "common/protocol/Methods.h"
#include "server/methods/ReadQuery.h"
#include "server/methods/ReadRights.h"

namespace qv::server {

namespace {

void GetPackData(MethodContext& ctx) {
    ctx.reply["datacontent"] = "";
    ctx.reply["datapage"] = "0";
    ctx.reply["datacount"] = "0";
    // The rights on the table come first: a refused read tells nothing of its columns.
    TableUse named;
    if (Status s = ResolveTable(ctx.str("tablename"), Catalog::Account(), &named); !s) return ctx.msg(s.message());
    if (Status refusal = MainTableRefusal(ctx.op, named.def->name, ctx.str("condition")); !refusal)
        return ctx.msg(refusal.message());
    ReadRequest req;
    Status s = BuildReadRequest(Catalog::Account(), ctx.str("tablename"), ctx.str("fldname"), ctx.str("sort"),
                                ctx.str("condition"), &req);
    if (!s) {
        ctx.msg(s.message());
        return;
    }
    if (Status refusal = ReadRefusal(ctx.op, &req, ctx.str("condition")); !refusal) {
        ctx.msg(refusal.message());
        return;
    }
    AddReadRestrictions(ctx.op, &req);
    // Flag 1 is one page; 0, 3 and anything else read every row.
    req.paged = ctx.integer("flag").value_or(0) == 1;
    req.page = ctx.integer("curpage").value_or(1);
    req.pageSize = ctx.services.store.settings().number("page_size");
    ReadResult result;
    if (s = RunRead(*ctx.db, req, &result, ctx.account); !s) {
        ctx.msg(s.message());
        return;
    }
    ctx.reply["datacontent"] = std::move(result.datacontent);
    ctx.reply["datapage"] = std::to_string(result.pageCount);
    ctx.reply["datacount"] = std::to_string(result.rowCount);
    ctx.msg("");
}

}  // namespace

void RegisterReadMethods(MethodRegistry& r) { r.add({method::kGetPackData, Access::Session, GetPackData}); }

}  // namespace qv::server
