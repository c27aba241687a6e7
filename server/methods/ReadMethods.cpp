// "AA_GetPackData/": read a table or view, one page or whole.
#include "server/methods/MethodContext.h"

#include <algorithm>
#include <utility>

#include "common/TextForms.h"
#include "common/protocol/Methods.h"
#include "common/protocol/ReadRights.h"
#include "server/methods/ReadQuery.h"
#include "server/methods/ReadRights.h"

namespace qv::server {

namespace {

// A window that reads only the table's columns holds its right (common/protocol/ReadRights.h).
bool MayReadShape(const OperatorInfo& op, std::string_view name) {
    const std::string table = ToLowerAscii(name);
    for (const rights::WindowReads& w : rights::ShapeReadsTable()) {
        if (std::find(w.tables.begin(), w.tables.end(), table) == w.tables.end()) continue;
        for (const std::string& code : w.rights)
            if (op.hasRight(code)) return true;
    }
    return false;
}

void GetPackData(MethodContext& ctx) {
    ctx.reply["datacontent"] = "";
    ctx.reply["datapage"] = "0";
    ctx.reply["datacount"] = "0";
    // The rights on the table come first: a refused read tells nothing of its columns.
    TableUse named;
    if (Status s = ResolveTable(ctx.str("tablename"), Catalog::Account(), &named); !s) return ctx.msg(s.message());
    // A window that reads only a table's shape (its columns) may do so with its own right.
    bool shapeOnly = false;
    if (Status refusal = MainTableRefusal(ctx.op, named.def->name, ctx.str("condition")); !refusal) {
        if (!MayReadShape(ctx.op, named.def->name)) return ctx.msg(refusal.message());
        shapeOnly = true;
    }
    ReadRequest req;
    // A shape read never parses the client's condition or sort: they name nothing it may read.
    Status s = BuildReadRequest(Catalog::Account(), ctx.str("tablename"), ctx.str("fldname"),
                                shapeOnly ? std::string() : ctx.str("sort"),
                                shapeOnly ? std::string() : ctx.str("condition"), &req);
    if (!s) {
        ctx.msg(s.message());
        return;
    }
    if (!shapeOnly) {
        if (Status refusal = ReadRefusal(ctx.op, &req, ctx.str("condition")); !refusal) {
            if (!MayReadShape(ctx.op, req.table.def->name)) {
                ctx.msg(refusal.message());
                return;
            }
            shapeOnly = true;
        }
    }
    if (shapeOnly) {
        // The columns only: nothing of the client's condition or sort runs, and no row comes.
        req.condition = sql::Condition{};
        req.sort = sql::Sort{};
        req.restrictions.push_back("(0 = 1)");
        req.ownReads.insert(ToLowerAscii(req.table.def->name));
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
