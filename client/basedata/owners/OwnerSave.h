#pragma once
// The owner save: the owner and the changes of his fixed charge items in one
// "AA_EditMulit/" request (billid 2). An insert sends every filled field, an
// update the fields whose control differs from the owner as loaded, always
// with the update stamp; dates of empty controls go as NULL, texts as typed
// with their single quotes doubled, the three numbers unquoted as the checks
// repaired them.
#include <QString>

#include "client/basedata/owners/OwnerRecord.h"
#include "client/basedata/patterns/MasterDetailSave.h"

namespace qv {

class HttpClient;
class MemTable;

using OwnerStamp = SaveStamp;

// The client's clock and gOperatorId.
OwnerStamp CurrentOwnerStamp();

// saveAction 0 or 1 inserts (an empty house number asks the server to number
// it), 2 updates the owner editId. "m_tbid" is editId in both cases: on a
// save-and-new from an editor opened for editing it names the owner that was
// open, whose fixed-item edits and deletes the request carries.
MasterDetailRequest BuildOwnerSave(int saveAction, const OwnerForm& form, const OwnerForm& loaded, int editId,
                                   const OwnerStamp& stamp);

// Job thread: sends the request with block 0 from `items`' change log (left
// as it is) and returns "" when the server saved it, else the message to show
// ("保存失败！" without a usable reply). After an insert the new key becomes
// editId; whenever editId is then above 0, `edit1` is read again from the
// owner view by it, so it holds the owner as the server has him now.
QString SaveHouse(const MasterDetailRequest& request, const MemTable& items, MemTable& edit1, HttpClient& http,
                  int& editId);

}  // namespace qv
