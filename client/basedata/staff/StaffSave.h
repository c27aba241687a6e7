#pragma once
// The staff save: the staff member and the changes of his rights in one
// "AA_EditMulit/" request (billid 3). An insert sends every filled field and
// all eight flags, an update the fields whose control differs from the
// member as loaded, always with the update stamp; dates of empty controls go
// as NULL, texts as typed with their single quotes doubled. The rights go as
// block 0 from the change log of the rights table, which stays as it is for
// the whole life of the editor.
#include <QString>

#include "client/basedata/patterns/MasterDetailSave.h"
#include "client/basedata/staff/StaffRecord.h"

namespace qv {

class HttpClient;
class MemTable;
class RightsMatrix;

using StaffStamp = SaveStamp;

// The client's clock and gOperatorId.
StaffStamp CurrentStaffStamp();

// saveAction 0 or 1 inserts (an empty staff number asks the server to number
// it), 2 updates the member editId. "m_tbid" is editId in both cases: on a
// save-and-new from an editor opened for editing it names the member that was
// open, whose removed rights the request carries.
MasterDetailRequest BuildStaffSave(int saveAction, const StaffForm& form, const StaffForm& loaded, int editId,
                                   const StaffStamp& stamp);

// Job thread: the changed cells of `matrix` into `rights` first, then the
// request with block 0 from `rights`' change log (left as it is). "" when the
// server saved it, else the message to show ("保存失败！" without a usable
// reply). After an insert the new key becomes editId; whenever editId is then
// above 0, `edit1` is read again from the staff view by it.
QString SaveStaff(const MasterDetailRequest& request, RightsMatrix& matrix, MemTable& rights, MemTable& edit1,
                  HttpClient& http, int& editId);

}  // namespace qv
