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
    const std::string condition = ctx.str("condition");
    // One parse, which asks the operator's rights of every name as it meets it (the table first:
    // a refused read tells nothing of its columns); the method's own rule opens a record's own
    // log and the shape reads.
    ReadRequest req;
    Status s = BuildReadRequest(Catalog::Account(), ctx.str("tablename"), ctx.str("fldname"), ctx.str("sort"), condition,
                                &req, [&](const std::string& table, ReadOpening* opening) {
                                    return ReadOpeningOf(ctx.op, table, condition, opening);
                                });
    if (!s) return ctx.msg(s.message());
    AddReadRestrictions(ctx.op, &req);
    // Flag 1 is one page; 0, 3 and anything else read every row.
    req.paged = ctx.integer("flag").value_or(0) == 1;
    req.page = ctx.integer("curpage").value_or(1);
    req.pageSize = ctx.services.store.settings().number("page_size");
    ReadResult result;
    if (s = RunRead(*ctx.db, req, &result, ctx.account); !s) return ctx.msg(s.message());
    ctx.reply["datacontent"] = std::move(result.datacontent);
    ctx.reply["datapage"] = std::to_string(result.pageCount);
    ctx.reply["datacount"] = std::to_string(result.rowCount);
    ctx.msg("");
}

}  // namespace

void RegisterReadMethods(MethodRegistry& r) { r.add({method::kGetPackData, Access::Session, GetPackData}); }

}  // namespace qv::server
