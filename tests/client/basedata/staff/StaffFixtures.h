#pragma once
// Tables as the staff editor reads them: the rights rows of "xt_authoritydetail"
// and one staff member of "v_aa_stafflist a".
#include <initializer_list>
#include <utility>

#include "common/MemTable.h"

namespace qv::test {

// The rights rows as read: merged, nothing pending.
inline void RightsRows(MemTable& t, std::initializer_list<std::pair<int, const char*>> rows, int staffId = 12) {
    t.addField("authoritydetailid", FieldType::Int32);
    t.addField("staffid", FieldType::Int32);
    t.addField("tablecode", FieldType::WideString, 7);
    t.open();
    for (const auto& [key, code] : rows) {
        t.append();
        t.field("authoritydetailid").setInteger(key);
        t.field("staffid").setInteger(staffId);
        t.field("tablecode").setString(code);
        t.post();
    }
    t.mergeChangeLog();
}

// 张三 (12) as the view gives him back: no dates, in area 4, a desktop login, a cashier.
inline void StaffRow(MemTable& t) {
    for (const char* f : {"name", "namecode", "tablecode", "phone", "sex", "place", "education", "professional", "school",
                          "job", "idcard", "zip", "adr", "wxcode", "e_mail", "qq", "remark", "by_department", "by_updateop"})
        t.addField(f, FieldType::WideString, 200);
    for (const char* f : {"staffid", "departmentid", "useflag", "loginflag_p", "loginflag_m", "gly_flag", "zg_flag", "kj_flag",
                          "sk_flag", "ywy_flag", "updateopid"})
        t.addField(f, FieldType::Int32);
    for (const char* f : {"birthday", "entrydate", "leavedate", "startdate"}) t.addField(f, FieldType::Date);
    t.addField("updatetime", FieldType::DateTime);
    t.open();
    t.append();
    t.field("staffid").setInteger(12);
    t.field("name").setString("张三");
    t.field("namecode").setString("ZS");
    t.field("tablecode").setString("YG012");
    t.field("departmentid").setInteger(4);
    t.field("by_department").setString("东区");
    for (const char* f : {"useflag", "loginflag_m", "gly_flag", "zg_flag", "kj_flag", "ywy_flag"}) t.field(f).setInteger(0);
    t.field("loginflag_p").setInteger(1);
    t.field("sk_flag").setInteger(1);
    t.post();
    t.mergeChangeLog();
}

}  // namespace qv::test
