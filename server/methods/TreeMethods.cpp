// "AA_Tree1/": category nodes of the owner and charge category trees (TreeWrites.h).
#include "common/protocol/Methods.h"
#include "server/methods/MethodContext.h"
#include "server/methods/TreeWrites.h"

namespace qv::server {

namespace {

void Tree(MethodContext& ctx) {
    const TreeReply r = RunTreeRequest(*ctx.db, ctx.op, [&](const char* name) -> std::optional<std::string> {
        if (!ctx.has(name)) return std::nullopt;
        return ctx.str(name);
    });
    ctx.reply["msg"] = r.msg;
    // The key of a new node; the category window itself reads the tree again instead.
    if (r.newKey > 0) ctx.reply["mytbid"] = std::to_string(r.newKey);
}

}  // namespace

void RegisterTreeMethods(MethodRegistry& r) { r.add({method::kTree1, Access::Session, Tree}); }

}  // namespace qv::server
