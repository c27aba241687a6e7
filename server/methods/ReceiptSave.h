#pragma once
// "AA_EditBill/" with modalflag "1": a receipt (ss_sale) with its lines (ss_saledetail, detail
// block 0) from the receipt entry or the receipt import, stored whole or not at all.
//
// Request members read: "updateflag" ("1" new, "2" edit with a SET list, "0" edit without header
// change), "tbid" (the receipt of an edit), "masterpk" ("saleid"), "masterfldname" and
// "masterfldcontent" (the column and value lists of a new receipt, the SET list of an edit),
// "passflag" ("1" audit at once), "tbcnt" ("1"), "picfilecnt" ("0"), "billid" (a typed receipt
// number, "" to number it by the receipt rule), "loginflag" (for the log) and detail block 0.
// Reply members: "msg" ("" = saved, else the refusal) and "tbid" (the receipt's saleid, "0" when
// nothing was saved).
//
// One transaction holds the numbering, the header, the lines, the checks of the stored receipt
// (ReceiptRules.h), the owner's fixed charge items, the audit, the log row and the save key:
// concurrent saves queue on it, so each takes the next free number.
#include <string>

#include "server/methods/MethodContext.h"
#include "server/methods/Rights.h"
#include "server/storage/Database.h"

namespace qv::server {

// `saveKey` is the request's "Idempotency-Key" ("" when it has none; used for new receipts only).
Json SaveReceipt(Connection& c, const OperatorInfo& op, const Json& body, const std::string& saveKey);

}  // namespace qv::server
