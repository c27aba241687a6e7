/*
 * Produces the two starting states of the owner editor's form: a blank owner carrying the opener's
 * presets, and an owner copied out of the current row of a table. Ids and their display names are
 * filled in pairs, because the form needs the key for the save and the name for the control.
 */
#include "client/basedata/owners/OwnerRecord.h"

#include "client/basedata/patterns/SaveRequest.h"
#include "common/MemTable.h"

namespace qv {

OwnerForm NewOwnerForm(int presetTypeId, const QString& presetTypeName, int presetDepartmentId,
                       const QString& presetDepartmentName) {
    // Whatever is not set here keeps the struct's initialisers: sex 男, the seven dates
    // "0000-00-00", area "0", unit and floor "1".
    OwnerForm f;
    f.housetypeId = presetTypeId;
    f.housetypeName = presetTypeName;
    f.departmentId = presetDepartmentId;
    f.departmentName = presetDepartmentName;
    return f;
}

OwnerForm LoadedOwner(const MemTable& t) {
    OwnerForm f;
    // A field left out below would keep its new-owner default, such as units "1", and OwnerUpdate
    // would then compare against a value the server never sent.
    auto text = [&t](const char* field) { return LoadedText(t, field); };
    f.name = text("name");
    f.namecode = text("namecode");
    f.tablecode = text("tablecode");
    f.phone = text("phone");
    f.housetypeId = LoadedKey(t, QStringLiteral("housetypeid"));
    f.housetypeName = text("by_housetype");
    f.sex = text("sex");
    f.linkman = text("linkman");
    f.wxcode = text("wxcode");
    f.idcard = text("idcard");
    f.birthday = text("birthday");
    f.email = text("e_mail");
    f.qq = text("qq");
    f.departmentId = LoadedKey(t, QStringLiteral("departmentid"));
    f.departmentName = text("by_department");
    f.housestatusId = LoadedKey(t, QStringLiteral("housestatusid"));
    f.housestatusName = text("by_housestatus");
    f.rcvdate = text("rcvdate");
    f.zxstartdate = text("zxstartdate");
    f.zxenddate = text("zxenddate");
    f.enterdate = text("enterdate");
    f.htstartdate = text("htstartdate");
    f.htenddate = text("htenddate");
    f.marea = text("marea");
    f.units = text("units");
    f.floors = text("floors");
    f.remark = text("remark");
    f.disabled = LoadedFlag(t, "useflag");
    return f;
}

}  // namespace qv
