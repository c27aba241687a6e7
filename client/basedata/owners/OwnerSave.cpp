/*
 * Turns an owner form into a master-detail request, sends it and rereads the owner. BuildOwnerSave
 * picks between a full insert list and a list of differences against the loaded form; SaveHouse
 * then takes that request together with the item table. The column names are written out
 * separately for the insert, the update and LoadedOwner, so a new field has to be added to all
 * three.
 */
#include "client/basedata/owners/OwnerSave.h"

#include "client/basedata/owners/OwnerChecks.h"
#include "client/basedata/patterns/SaveRequest.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "common/MemTable.h"

namespace qv {

namespace {

// Shared by insert and update, so both name the same two tables and keys; the 2 is the request's
// billid.
const MasterDetailTarget kOwnerTarget{owner::kTable, owner::kKey, QStringLiteral("门牌号"), 2, owner::kItemTable,
                                     owner::kItemKey};

// The house number is not put into the list with the other fields: it goes to MasterDetailInsert
// on its own, since an empty one has to become a request for a number.
MasterDetailRequest OwnerInsert(const OwnerForm& f, int editId, const OwnerStamp& stamp) {
    InsertLists l(QString::fromLatin1(owner::kNoDate));
    l.text("name", f.name);
    l.text("namecode", f.namecode);
    l.text("phone", f.phone);
    l.id("housetypeid", f.housetypeId);
    l.text("sex", f.sex);
    l.text("linkman", f.linkman);
    l.text("wxcode", f.wxcode);
    l.text("idcard", f.idcard);
    l.date("birthday", f.birthday);
    l.text("e_mail", f.email);
    l.text("qq", f.qq);
    l.id("departmentid", f.departmentId);
    l.id("housestatusid", f.housestatusId);
    l.date("rcvdate", f.rcvdate);
    l.date("zxstartdate", f.zxstartdate);
    l.date("zxenddate", f.zxenddate);
    l.date("enterdate", f.enterdate);
    l.date("htstartdate", f.htstartdate);
    l.date("htenddate", f.htenddate);
    // Unquoted: whatever the controls hold, only a plain number goes (the checks repaired it already).
    l.add("marea", RepairedArea(f.marea));
    // Repaired again here because an unquoted value becomes part of the statement as it stands.
    l.add("units", RepairedCount(f.units));
    l.add("floors", RepairedCount(f.floors));
    l.text("remark", f.remark);
    l.flag("useflag", f.disabled);
    return MasterDetailInsert(kOwnerTarget, std::move(l), f.tablecode, editId, stamp);
}

// Each call takes the new value first and the loaded one second. An owner whose phone alone was
// edited therefore yields that one assignment besides the stamp, so `was` must be the form as
// loaded and not a later copy.
MasterDetailRequest OwnerUpdate(const OwnerForm& f, const OwnerForm& was, int editId, const OwnerStamp& stamp) {
    Assignments a(QString::fromLatin1(owner::kNoDate));
    a.text("name", f.name, was.name);
    a.text("namecode", f.namecode, was.namecode);
    a.text("tablecode", f.tablecode, was.tablecode);
    a.text("phone", f.phone, was.phone);
    a.id("housetypeid", f.housetypeId, was.housetypeId);
    a.text("sex", f.sex, was.sex);
    a.text("linkman", f.linkman, was.linkman);
    a.text("wxcode", f.wxcode, was.wxcode);
    a.text("idcard", f.idcard, was.idcard);
    a.date("birthday", f.birthday, was.birthday);
    a.text("e_mail", f.email, was.email);
    a.text("qq", f.qq, was.qq);
    a.id("departmentid", f.departmentId, was.departmentId);
    a.id("housestatusid", f.housestatusId, was.housestatusId);
    a.date("rcvdate", f.rcvdate, was.rcvdate);
    a.date("zxstartdate", f.zxstartdate, was.zxstartdate);
    a.date("zxenddate", f.zxenddate, was.zxenddate);
    a.date("enterdate", f.enterdate, was.enterdate);
    a.date("htstartdate", f.htstartdate, was.htstartdate);
    a.date("htenddate", f.htenddate, was.htenddate);
    // Only the new side is repaired; the loaded side stays the text the server gave.
    a.number("marea", RepairedArea(f.marea), was.marea);
    a.number("units", RepairedCount(f.units), was.units);
    a.number("floors", RepairedCount(f.floors), was.floors);
    a.text("remark", f.remark, was.remark);
    a.flag("useflag", f.disabled, was.disabled);
    // The house number is passed in its new and its loaded form in addition to its assignment
    // above.
    return MasterDetailUpdate(kOwnerTarget, std::move(a), f.tablecode, was.tablecode, editId, stamp);
}

}  // namespace

OwnerStamp CurrentOwnerStamp() { return CurrentSaveStamp(); }

// Every action other than 0 and 1 ends in the update, and `loaded` is read only there; an insert
// ignores it.
MasterDetailRequest BuildOwnerSave(int saveAction, const OwnerForm& form, const OwnerForm& loaded, int editId,
                                   const OwnerStamp& stamp) {
    if (saveAction == 0 || saveAction == 1) return OwnerInsert(form, editId, stamp);
    return OwnerUpdate(form, loaded, editId, stamp);
}

// editId is both input and output: the caller's variable holds the new key after an insert, and
// the reread of edit1 uses that value.
QString SaveHouse(const MasterDetailRequest& request, const MemTable& items, MemTable& edit1, HttpClient& http,
                  int& editId) {
    return SaveAndReread(request, items, edit1, http, QString::fromLatin1(owner::kView), QStringLiteral("houseid"),
                         editId);
}

}  // namespace qv
