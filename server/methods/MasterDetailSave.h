#pragma once
// "AA_EditMulit/": one master row (inserted, updated or left as it is) with the inserted,
// edited and deleted rows of its detail table, in one transaction: stored whole or not at all.
//
// Request members read: "updateflag" ("1" insert, "2" update, "0" no master change), "tbcnt"
// ("1"), "tbname", "fldname", "fldcontent", "condition", "repeat", "tbid", "checkid",
// "checkfld", "m_tbid", "billflag", "billid" (the pair, MasterDetailRules.h), "loginflag" (for
// the log) and detail block 0 ("detailtbname0", "insertcnt0", "insertdata" + k, …).
// Reply members: "msg" ("" = saved, else the refusal) and "tbid" (the saved master's key as
// text: the new key of an insert, "m_tbid" of an update; "0" when nothing was saved).
//
// An insert is tested by "condition" (or numbered by the pair's rule with "billflag" "1"); an
// update changes the master "m_tbid" only ("condition" must be its key condition) and is tested
// by "checkfld" except "checkid". Whatever the tests say, a code another master holds is
// refused with the same duplicate message.
#include "server/methods/MethodContext.h"
#include "server/methods/Rights.h"
#include "server/storage/Database.h"

namespace qv::server {

// The whole save on a connection of the operator's account set; the reply object. The body is
// the save's: its detail rows are moved out as they are read.
Json SaveMasterDetail(Connection& c, const OperatorInfo& op, Json body);

}  // namespace qv::server
