/*
 * Declares the fields that canned rows are loaded into. Both helpers only add fields, so a caller
 * runs them on a table before beginLoad and loadRow.
 */
#pragma once
// The columns of the system settings ("xt_accountset") and of the bill-number
// rules ("xt_billconfig") as the server delivers them.
#include "common/MemTable.h"

namespace settings_test {

// loadRow takes its values in the order of these calls, so a field inserted in the middle shifts
// the values of the canned rows.
inline void AddSettingFields(qv::MemTable& t) {
    t.addField("accountsetid", qv::FieldType::Int32);
    t.addField("cfgkey", qv::FieldType::WideString, 50);
    t.addField("cfgvalues", qv::FieldType::WideString, 200);
    t.addField("name", qv::FieldType::WideString, 100);
    t.addField("remark", qv::FieldType::WideString, 200);
    t.addField("typeflag", qv::FieldType::Int32);
}

inline void AddRuleFields(qv::MemTable& t) {
    t.addField("billconfigid", qv::FieldType::Int32);
    t.addField("billtype", qv::FieldType::WideString, 50);
    t.addField("billmark", qv::FieldType::WideString, 50);
    t.addField("codetype", qv::FieldType::WideString, 50);
    t.addField("separator", qv::FieldType::WideString, 10);
    // Text rather than a number, so that the leading zeros of "0001" survive.
    t.addField("startno", qv::FieldType::WideString, 20);
    t.addField("dateseparator", qv::FieldType::Boolean);
    t.addField("notype", qv::FieldType::Boolean);
    t.addField("departmentlimit", qv::FieldType::Boolean);
    t.addField("example", qv::FieldType::WideString, 100);
}

}  // namespace settings_test
