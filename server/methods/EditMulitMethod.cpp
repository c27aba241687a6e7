// "AA_EditMulit/": the owner editor's save (billid "2") with its fixed charge items.
#include "common/protocol/Methods.h"
#include "server/methods/MasterDetailSave.h"

namespace qv::server {

namespace {
void EditMulit(MethodContext& ctx) { ctx.reply = SaveMasterDetail(*ctx.db, ctx.op, ctx.takeBody()); }
}  // namespace

void RegisterEditMulitMethods(MethodRegistry& r) { r.add({method::kEditMulit, Access::Session, EditMulit}); }

}  // namespace qv::server
