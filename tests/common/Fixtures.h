#pragma once
#include "common/MemTable.h"

// A small receipt-line-like table used by several tests.
inline void MakeLineTable(qv::MemTable& t) {
    t.clearFields();
    t.addField("saledetailid", qv::FieldType::Int32);
    t.addField("name", qv::FieldType::WideString, 50);
    t.addField("qty", qv::FieldType::Float);
    t.addField("billdate", qv::FieldType::Date);
    t.open();
}

inline void AddLine(qv::MemTable& t, int id, const char* name, double qty) {
    t.append();
    t.field("saledetailid").setInteger(id);
    t.field("name").setString(name);
    t.field("qty").setFloat(qty);
    t.post();
}
