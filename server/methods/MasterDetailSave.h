#pragma once
// "AA_EditMulit/": one master row (inserted, updated or left as it is) with the inserted,
// edited and deleted rows of its detail table, in one transaction: stored whole or not at all.
//
// Request members read: "updateflag" ("1" insert, "2" update, "0" no master change), "tbcnt"
// ("1"), "tbname", "fldname", "fldcontent", "condition", "repeat", "tbid", "checkid",
// "checkfld", "m_tbid", "billflag", "billid" (the pair, MasterDetailRules.h), "loginflag" (for
// the log) and detail block 0 ("detailtbname0", "insertcnt0", "insertdata" + k, …).
// Reply members: "msg" ("" = saved, else the refusal) and "tbid" (the saved master's key as
// text; "0" when nothing was saved).
#include "server/methods/MethodContext.h"
#include "server/methods/Rights.h"
#include "server/storage/Database.h"

namespace qv::server {

// The whole save on a connection of the operator's account set; the reply object.
Json SaveMasterDetail(Connection& c, const OperatorInfo& op, const Json& body);

}  // namespace qv::server
