#pragma once
// The receipt entry's line table as the pickers' tests build it: the fields of
// a "v_ss_saledetail" read that the pickers write, typed as the view types them.
#include "common/MemTable.h"

namespace qv::test {

// withFormula false leaves out by_calcformula (a line table of an older read).
inline void ReceiptLineFields(MemTable& t, bool withFormula = true) {
    t.addField("saledetailid", FieldType::Int32);
    t.addField("chargeitemid", FieldType::Int32);
    t.addField("by_chargeitemno", FieldType::WideString, 50);
    t.addField("by_chargeitemname", FieldType::WideString, 200);
    t.addField("d_remark", FieldType::WideString, 255);
    t.addField("by_chargeflag", FieldType::Int32);
    t.addField("by_cycleflag", FieldType::Int32);
    t.addField("startdate", FieldType::Date);
    t.addField("enddate", FieldType::Date);
    t.addField("startqty", FieldType::Float);
    t.addField("endqty", FieldType::Float);
    t.addField("qty", FieldType::Float);
    t.addField("price", FieldType::Float);
    t.addField("amt", FieldType::Float);
    t.addField("by_stepid", FieldType::Int32);
    t.addField("by_gtflag", FieldType::Int32);
    t.addField("by_gtrate", FieldType::Float);
    t.addField("by_dfrate", FieldType::Float);
    if (withFormula) t.addField("by_calcformula", FieldType::WideString, 50);
    t.open();
}

}  // namespace qv::test
