/*
 * Supplies the choice lists and the two starting states of a staff form: defaults for a new
 * member, or the values of a table's current row. A loaded form can later serve as the comparison
 * side of an update, so its texts are taken over without reformatting.
 */
#include "client/basedata/staff/StaffRecord.h"

#include "client/basedata/patterns/SaveRequest.h"
#include "common/MemTable.h"

namespace qv {

QStringList StaffEducations() {
    return {QStringLiteral("小学"), QStringLiteral("中学"), QStringLiteral("高中"), QStringLiteral("技校"),
            QStringLiteral("中专"), QStringLiteral("大专"), QStringLiteral("本科"), QStringLiteral("硕士"),
            QStringLiteral("博士"), QStringLiteral("其它")};
}

QStringList StaffSexes() { return {QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("未知")}; }

// Fields not set here keep the defaults of StaffForm, such as cashier being true and the three
// dates reading "0000-00-00".
StaffForm NewStaffForm(int presetDepartmentId, const QString& presetDepartmentName) {
    StaffForm f;
    f.departmentId = presetDepartmentId;
    f.departmentName = presetDepartmentName;
    return f;
}

// Overwrites the defaults of StaffForm as well, so the cashier flag and the dates come from the
// row.
StaffForm LoadedStaff(const MemTable& t) {
    StaffForm f;
    auto text = [&t](const char* field) { return LoadedText(t, field); };
    f.name = text("name");
    f.namecode = text("namecode");
    f.tablecode = text("tablecode");
    f.phone = text("phone");
    f.birthday = text("birthday");
    f.sex = text("sex");
    f.place = text("place");
    f.education = text("education");
    f.professional = text("professional");
    f.school = text("school");
    f.job = text("job");
    f.departmentId = LoadedKey(t, QStringLiteral("departmentid"));
    // Display text from the view; the save writes departmentid and not this name.
    f.departmentName = text("by_department");
    f.entrydate = text("entrydate");
    f.leavedate = text("leavedate");
    f.idcard = text("idcard");
    f.zip = text("zip");
    f.adr = text("adr");
    f.wxcode = text("wxcode");
    f.email = text("e_mail");
    f.qq = text("qq");
    f.remark = text("remark");
    // The sense is reversed from what the column name suggests: a set useflag means the member has
    // left.
    f.left = LoadedFlag(t, "useflag");
    f.desktopLogin = LoadedFlag(t, "loginflag_p");
    f.mobileLogin = LoadedFlag(t, "loginflag_m");
    f.admin = LoadedFlag(t, "gly_flag");
    f.supervisor = LoadedFlag(t, "zg_flag");
    f.accountant = LoadedFlag(t, "kj_flag");
    f.cashier = LoadedFlag(t, "sk_flag");
    f.salesperson = LoadedFlag(t, "ywy_flag");
    return f;
}

}  // namespace qv
