/*
 * Turns a staff form into an insert or update request and sends it together with the rights
 * changes. BuildStaffSave picks the request from the save action, and SaveStaff first moves
 * changed marks into the rights table, then hands request and table to the shared save-and-reread
 * step. The order matters because the rights travel as rows of that table, not as marks.
 */
#include "client/basedata/staff/StaffSave.h"

#include "client/basedata/patterns/SaveRequest.h"
#include "client/basedata/staff/RightsMatrix.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "common/MemTable.h"

namespace qv {

namespace {

// Shared by insert and update, so both address the same master and rights tables.
const MasterDetailTarget kStaffTarget{staff::kTable, staff::kKey, QStringLiteral("员工编号"), 3, staff::kRightsTable,
                                     staff::kRightsKey};

// The staff number is not among the listed columns; it goes to MasterDetailInsert separately,
// which also covers the empty number of a new member.
MasterDetailRequest StaffInsert(const StaffForm& f, int editId, const StaffStamp& stamp) {
    InsertLists l(QString::fromLatin1(staff::kNoDate));
    l.text("name", f.name);
    l.text("namecode", f.namecode);
    l.text("phone", f.phone);
    l.date("birthday", f.birthday);
    l.text("sex", f.sex);
    l.text("place", f.place);
    l.text("education", f.education);
    l.text("professional", f.professional);
    l.text("school", f.school);
    l.text("job", f.job);
    l.id("departmentid", f.departmentId);
    l.date("entrydate", f.entrydate);
    l.date("leavedate", f.leavedate);
    l.text("idcard", f.idcard);
    l.text("zip", f.zip);
    l.text("adr", f.adr);
    l.text("wxcode", f.wxcode);
    l.text("e_mail", f.email);
    l.text("qq", f.qq);
    l.text("remark", f.remark);
    l.flag("useflag", f.left);
    l.flag("loginflag_p", f.desktopLogin);
    l.flag("loginflag_m", f.mobileLogin);
    l.flag("gly_flag", f.admin);
    l.flag("zg_flag", f.supervisor);
    l.flag("kj_flag", f.accountant);
    l.flag("sk_flag", f.cashier);
    l.flag("ywy_flag", f.salesperson);
    return MasterDetailInsert(kStaffTarget, std::move(l), f.tablecode, editId, stamp);
}

// Each field is passed with its loaded value so that the two can be compared. A new column needs
// its line here and in StaffInsert, and its load in LoadedStaff, or the comparison runs against a
// default.
MasterDetailRequest StaffUpdate(const StaffForm& f, const StaffForm& was, int editId, const StaffStamp& stamp) {
    Assignments a(QString::fromLatin1(staff::kNoDate));
    a.text("name", f.name, was.name);
    a.text("namecode", f.namecode, was.namecode);
    a.text("tablecode", f.tablecode, was.tablecode);
    a.text("phone", f.phone, was.phone);
    a.date("birthday", f.birthday, was.birthday);
    a.text("sex", f.sex, was.sex);
    a.text("place", f.place, was.place);
    a.text("education", f.education, was.education);
    a.text("professional", f.professional, was.professional);
    a.text("school", f.school, was.school);
    a.text("job", f.job, was.job);
    a.id("departmentid", f.departmentId, was.departmentId);
    a.date("entrydate", f.entrydate, was.entrydate);
    a.date("leavedate", f.leavedate, was.leavedate);
    a.text("idcard", f.idcard, was.idcard);
    a.text("zip", f.zip, was.zip);
    a.text("adr", f.adr, was.adr);
    a.text("wxcode", f.wxcode, was.wxcode);
    a.text("e_mail", f.email, was.email);
    a.text("qq", f.qq, was.qq);
    a.text("remark", f.remark, was.remark);
    a.flag("useflag", f.left, was.left);
    a.flag("loginflag_p", f.desktopLogin, was.desktopLogin);
    a.flag("loginflag_m", f.mobileLogin, was.mobileLogin);
    a.flag("gly_flag", f.admin, was.admin);
    a.flag("zg_flag", f.supervisor, was.supervisor);
    a.flag("kj_flag", f.accountant, was.accountant);
    a.flag("sk_flag", f.cashier, was.cashier);
    a.flag("ywy_flag", f.salesperson, was.salesperson);
    // The staff number is handed over in its new and its loaded form, in addition to its
    // assignment above.
    return MasterDetailUpdate(kStaffTarget, std::move(a), f.tablecode, was.tablecode, editId, stamp);
}

}  // namespace

StaffStamp CurrentStaffStamp() { return CurrentSaveStamp(); }

// Actions other than 0 and 1 become an update. The loaded form matters for that case alone; an
// insert ignores it.
MasterDetailRequest BuildStaffSave(int saveAction, const StaffForm& form, const StaffForm& loaded, int editId,
                                   const StaffStamp& stamp) {
    if (saveAction == 0 || saveAction == 1) return StaffInsert(form, editId, stamp);
    return StaffUpdate(form, loaded, editId, stamp);
}

// Syncing clears the changed flags before the request is sent. After a failed send the changes
// therefore sit in the rights table and no longer count in HasRightChanges, so that table has to
// be kept for the next attempt.
QString SaveStaff(const MasterDetailRequest& request, RightsMatrix& matrix, MemTable& rights, MemTable& edit1,
                  HttpClient& http, int& editId) {
    // Marks that cannot become rows would be lost without a word: nothing is sent, the marks stay.
    if (matrix.HasRightChanges() && !matrix.SyncRightsToDetail(rights)) return kRightsNotSavedText;
    return SaveAndReread(request, rights, edit1, http, QString::fromLatin1(staff::kView), QStringLiteral("staffid"),
                         editId);
}

}  // namespace qv
