#pragma once
// "AA_YesNoDelBill/" with modalflag "0": audit, unaudit, void, unvoid or delete one receipt, each
// in one transaction with its log row. The client does not look at states; the server decides:
//
//   proflag  right     allowed from  effect
//   0 audit    0101606  0            billstate 1, empdate now
//   1 unaudit  0101607  1            billstate 0, empdate NULL
//   2 void     0101608  0 or 1       billstate 2, zfdate now (amounts and lines kept)
//   3 unvoid   0101609  2            billstate 0, zfdate NULL, empdate NULL
//   4 delete   0101605  0 or 2       the receipt and its lines
//
// None of them moves the owner's fixed charge items back (see AdvanceFixedItems).
// Request members read: "modalflag", "proflag", "billflag" ("0" or "-100", reserved), "tbid"
// (the saleid), "loginflag" (for the log). Reply member: "msg" ("" = done).
#include <cstdint>
#include <string>

#include "server/methods/MethodContext.h"
#include "server/methods/Rights.h"
#include "server/storage/Database.h"

namespace qv::server {

enum class ReceiptOperation { Audit = 0, Unaudit = 1, Void = 2, Unvoid = 3, Delete = 4 };

// Ok when a receipt in `billstate` allows the operation, else the refusal.
Status ReceiptStateRefusal(ReceiptOperation op, int64_t billstate);

Json ChangeReceiptState(Connection& c, const OperatorInfo& op, const Json& body);

}  // namespace qv::server
