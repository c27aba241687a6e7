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

// The rights could not be read (or not be turned into rows): the member is
// not saved, so no mark is lost without a word.
inline const QString kRightsNotSavedText =
    QStringLiteral("员工权限没有读取成功，权限设置无法保存！\r\n请关闭窗口后重新打开再设置权限。");

// Job thread: the changed cells of `matrix` into `rights` first, then the
// request with block 0 from `rights`' change log (left as it is). "" when the
// server saved it, else the message to show ("保存失败！" without a usable
// reply; kRightsNotSavedText, with nothing sent, when the changed cells
// cannot become rows of `rights`). After an insert the new key becomes editId; whenever editId is then
// above 0, `edit1` is read again from the staff view by it.
QString SaveStaff(const MasterDetailRequest& request, RightsMatrix& matrix, MemTable& rights, MemTable& edit1,
                  HttpClient& http, int& editId);

}  // namespace qv
