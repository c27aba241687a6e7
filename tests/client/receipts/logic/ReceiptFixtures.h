/*
 * Builds empty in-memory receipt tables and a tier source that answers from a map, so the receipt
 * logic can run without a server. Each table builder drops the old columns, declares the new ones
 * and opens the table; the caller then appends or loads rows. Rows loaded by position depend on
 * the order of the columns declared here. The tier source is handed to the line computation, and
 * its counter shows whether the computation asked for tiers.
 */
#pragma once
// Receipt tables as the server's views deliver them, and a fixed tier source.
#include <map>
#include <string>
#include <vector>

#include "client/receipts/logic/ReceiptFields.h"
#include "client/receipts/logic/TierSource.h"
#include "common/MemTable.h"

namespace qv::test {

// The columns of "v_ss_saledetail": the table's, then the charge item's "by_" ones.
inline void MakeLineTable(MemTable& t) {
    t.clearFields();
    // The ids must stay first and in this order: tests that load whole rows set saledetailid,
    // saleid and chargeitemid by positions 0, 1 and 2.
    t.addField("saledetailid", FieldType::Int32);
    t.addField("saleid", FieldType::Int32);
    t.addField("chargeitemid", FieldType::Int32);
    t.addField("housechargeitemid", FieldType::Int32);
    t.addField("startdate", FieldType::Date);
    t.addField("enddate", FieldType::Date);
    t.addField("startqty", FieldType::Float);
    t.addField("endqty", FieldType::Float);
    t.addField("qty", FieldType::Float);
    t.addField("price", FieldType::Float);
    t.addField("amt", FieldType::Float);
    t.addField("d_remark", FieldType::WideString, 255);
    // qy1 is wider because it is the last box and takes all the digits that the other thirteen
    // cannot hold, together with the mark.
    for (const char* d : kDigitColumns) t.addField(d, FieldType::WideString, std::string(d) == "qy1" ? 50 : 10);
    t.addField("by_chargeitemno", FieldType::WideString, 50);
    t.addField("by_chargeitemname", FieldType::WideString, 200);
    t.addField("by_chargeflag", FieldType::Int32);
    t.addField("by_cycleflag", FieldType::Int32);
    t.addField("by_dfrate", FieldType::Float);
    t.addField("by_gtflag", FieldType::Int32);
    t.addField("by_gtrate", FieldType::Float);
    t.addField("by_stepid", FieldType::Int32);
    t.addField("by_calcformula", FieldType::WideString, 50);
    t.open();
}

// The columns of "v_ss_sale" the entry reads.
inline void MakeHeaderTable(MemTable& t) {
    t.clearFields();
    t.addField("saleid", FieldType::Int32);
    t.addField("billcode", FieldType::WideString, 50);
    t.addField("billdate", FieldType::Date);
    t.addField("billsource", FieldType::Int32);
    t.addField("billtype", FieldType::Int32);
    t.addField("opid", FieldType::Int32);
    t.addField("houseid", FieldType::Int32);
    t.addField("linkman", FieldType::WideString, 50);
    t.addField("phone", FieldType::WideString, 100);
    // The staff and reference ids are all nullable integers here; a test that sets none leaves
    // them NULL, which the header reader returns as 0.
    for (const char* id : {"zgid", "kjid", "skrid", "ywyid", "departmentid", "chargetypeid", "sectionid"})
        t.addField(id, FieldType::Int32);
    t.addField("m_remark", FieldType::WideString, 255);
    for (const char* a : {"xm_amt", "bj_amt", "zn_amt", "t_amt", "dk_amt", "yh_amt", "ys_amt", "ss_amt"})
        t.addField(a, FieldType::Float);
    t.addField("cnamt", FieldType::WideString, 100);
    for (const char* d : kDigitColumns) t.addField(d, FieldType::WideString, 10);
    t.addField("billstate", FieldType::Int32);
    t.addField("printqty", FieldType::Int32);
    t.addField("by_op", FieldType::WideString, 200);
    t.addField("by_houseno", FieldType::WideString, 50);
    t.addField("by_zg", FieldType::WideString, 200);
    t.open();
}

// Tier schemes held in the test; counts how often it was asked.
class FixtureTiers : public TierSource {
public:
    // Keyed by step id. A test fills it before posting a line that uses the scheme.
    std::map<int, std::vector<Tier>> schemes;
    int reads = 0;
    std::vector<Tier> Tiers(int stepId) override {
        // Counted before the lookup, so a request for an unknown id is counted too.
        ++reads;
        auto it = schemes.find(stepId);
        // An unknown id gives an empty list, which the tier calculation charges as 0.
        return it == schemes.end() ? std::vector<Tier>{} : it->second;
    }
};

}  // namespace qv::test
