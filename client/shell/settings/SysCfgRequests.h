#pragma once
// The requests of the system settings dialog: the account set's own
// settings, the bill-number rules, and the one save that carries the edited
// rows of both as two detail blocks of "AA_EditBill/" (modalflag "100", no
// master row).
#include <QString>

#include "client/core/http/HttpClient.h"
#include "client/core/requests/Requests.h"

namespace qv {

class MemTable;

// xt_accountset rows with typeflag 0, sorted by remark, then key.
void LoadAccountSettings(MemTable& dest, HttpClient& http);
// Every xt_billconfig row by key.
void LoadBillRules(MemTable& dest, HttpClient& http);

// The save body: the envelope, the fixed members, block 0 from the settings'
// change log ("xt_accountset", "accountsetid"), block 1 from the rules'
// ("xt_billconfig", "billconfigid"). The detail-save numbering of this thread
// starts again before and is cleared after. Throws MemTableError when a
// changed row lacks its key field.
RequestBody BuildSysCfgSaveBody(const MemTable& settings, const MemTable& rules);
// Posts a built body: the reply's "msg" (empty = saved) or "保存失败！".
QString PostSysCfgSave(HttpClient& http, const RequestBody& body);

}  // namespace qv
