#pragma once
// Bodies of the receipt save ("AA_EditBill/" modalflag "1") and of the receipt state operations:
// the client's golden bodies read from their files, and bodies made here member for member in
// the client's order for the cases the golden files do not cover (other lines, other ids, many
// lines, crafted rows). Needs QV_SOURCE_DIR (every test program has it).
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/TextForms.h"

namespace qv::test {

using ReceiptJson = nlohmann::ordered_json;

// tests/client/receipts/logic/golden/<file>, as the client's builder makes it.
inline ReceiptJson GoldenReceiptBody(const std::string& file) {
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/client/receipts/logic/golden/" + file);
    if (!in) throw std::runtime_error("missing golden body " + file);
    std::stringstream s;
    s << in.rdbuf();
    return ReceiptJson::parse(s.str());
}

// Block 0 of a receipt: inserted lines (column list, value list), edited lines (SET list, key),
// deleted keys.
struct LineRows {
    std::vector<std::pair<std::string, std::string>> inserts;
    std::vector<std::pair<std::string, int64_t>> edits;
    std::vector<int64_t> deletes;
};

inline void AddLineBlock(ReceiptJson& b, const LineRows& rows) {
    const std::string k = "saledetailid";
    b["detailtbname0"] = "ss_saledetail";
    b["insertcnt0"] = std::to_string(rows.inserts.size());
    for (size_t i = 0; i < rows.inserts.size(); ++i)
        b["insertdata" + std::to_string(i)] =
            ReceiptJson::array({rows.inserts[i].first, rows.inserts[i].second, k + "=0", "", k});
    b["editcnt0"] = std::to_string(rows.edits.size());
    for (size_t i = 0; i < rows.edits.size(); ++i) {
        const std::string row = k + "=" + std::to_string(rows.edits[i].second);
        b["editdata" + std::to_string(i)] = ReceiptJson::array({rows.edits[i].first, row, k + "=0", row});
    }
    b["delcnt0"] = std::to_string(rows.deletes.size());
    for (size_t i = 0; i < rows.deletes.size(); ++i)
        b["deldata" + std::to_string(i)] = ReceiptJson::array({k + "=" + std::to_string(rows.deletes[i])});
}

inline constexpr const char* kLineColumns = "chargeitemid,startdate,enddate,startqty,endqty,qty,price,amt,d_remark";

// One inserted line in kLineColumns order.
inline std::pair<std::string, std::string> Line(int64_t chargeitem, double amt, const std::string& start = "2021-06-01",
                                                const std::string& end = "2021-06-30", double startqty = 0,
                                                double endqty = 0, const std::string& remark = "") {
    return {kLineColumns, std::to_string(chargeitem) + ",'" + start + "','" + end + "'," + FormatGeneral(startqty) + "," +
                              FormatGeneral(endqty) + ",1," + FormatGeneral(amt) + "," + FormatGeneral(amt) + ",'" +
                              remark + "'"};
}

struct ReceiptSave {
    int64_t op = 1;
    std::string updateflag = "1";
    int64_t saleid = 0;  // tbid
    std::string fldname, fldcontent;
    std::string passflag = "0";
    std::string billid;
    LineRows rows;
};

inline ReceiptJson ReceiptSaveBody(const ReceiptSave& s) {
    ReceiptJson b;
    b["loginflag"] = "0";
    b["accountid"] = "1";
    b["opid"] = std::to_string(s.op);
    b["modalflag"] = "1";
    b["billflag"] = "0";
    b["updateflag"] = s.updateflag;
    b["tbid"] = std::to_string(s.saleid);
    b["masterpk"] = "saleid";
    b["masterfldname"] = s.fldname;
    b["masterfldcontent"] = s.fldcontent;
    b["passflag"] = s.passflag;
    b["tbcnt"] = "1";
    b["picfilecnt"] = "0";
    b["billid"] = s.billid;
    AddLineBlock(b, s.rows);
    return b;
}

// A new receipt of the house with these lines: the entry's shortest lists, xm = t = ys = ss =
// the sum of the line amounts. `extraCols`/`extraValues` go after "houseid," ("zgid,", "2,").
inline ReceiptSave NewReceipt(int64_t op, int64_t house, const std::vector<std::pair<std::string, std::string>>& lines,
                              double total, const std::string& billid = "", const std::string& extraCols = "",
                              const std::string& extraValues = "", const std::string& date = "2021-06-26") {
    ReceiptSave s;
    s.op = op;
    s.billid = billid;
    const std::string t = FormatGeneral(total);
    s.fldname = "billsource,billdate,opid,billtype,houseid," + extraCols + "xm_amt,t_amt,ys_amt,ss_amt,cnamt";
    s.fldcontent = "0,'" + date + "'," + std::to_string(op) + ",0," + std::to_string(house) + "," + extraValues + t + "," +
                   t + "," + t + "," + t + ",'金额'";
    s.rows.inserts = lines;
    return s;
}

// An edit of a stored receipt: "2" with a SET list, "0" without.
inline ReceiptSave EditReceipt(int64_t op, int64_t saleid, const std::string& set, const LineRows& rows = {},
                               const std::string& passflag = "0") {
    ReceiptSave s;
    s.op = op;
    s.saleid = saleid;
    s.updateflag = set.empty() ? "0" : "2";
    s.fldcontent = set;
    s.passflag = passflag;
    s.rows = rows;
    return s;
}

// "AA_YesNoDelBill/" of the receipt query.
inline ReceiptJson BillStateBody(int64_t op, int proflag, int64_t saleid) {
    ReceiptJson b;
    b["loginflag"] = "0";
    b["accountid"] = "1";
    b["opid"] = std::to_string(op);
    b["modalflag"] = "0";
    b["proflag"] = std::to_string(proflag);
    b["billflag"] = proflag == 2 || proflag == 3 ? "-100" : "0";
    b["tbid"] = std::to_string(saleid);
    return b;
}

// "RE_Report/" of the statistics windows.
inline ReceiptJson ReportBody(int64_t op, int reportflag, const std::string& condition, const std::string& select = "",
                              const std::string& group = "", const std::string& sort = "") {
    ReceiptJson b;
    b["loginflag"] = "0";
    b["accountid"] = "1";
    b["opid"] = std::to_string(op);
    b["modalflag"] = "0";
    b["reportflag"] = std::to_string(reportflag);
    b["dateflag"] = "0";
    b["startdate"] = "";
    b["enddate"] = "";
    b["condition1"] = condition;
    b["condition2"] = select;
    b["condition3"] = group;
    b["sort"] = sort.empty() ? (reportflag == 0 ? "b.billcode,a.by_chargeitemno asc" : "by_name asc") : sort;
    return b;
}

}  // namespace qv::test
