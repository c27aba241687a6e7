#pragma once
// Bodies of the owner editor's "AA_EditMulit/" save (billid "2"), member for member in the
// editor's order, with detail block 0 of fixed charge items as the client builds it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::test {

// The rows of block 0: inserted (column list, value list), edited (SET list, key), deleted keys.
struct FixedItemRows {
    std::vector<std::pair<std::string, std::string>> inserts;
    std::vector<std::pair<std::string, int64_t>> edits;
    std::vector<int64_t> deletes;
};

inline void AddFixedItemBlock(nlohmann::ordered_json& b, const FixedItemRows& rows) {
    const std::string k = "housechargeitemid";
    b["detailtbname0"] = "aa_housechargeitem";
    b["insertcnt0"] = std::to_string(rows.inserts.size());
    for (size_t i = 0; i < rows.inserts.size(); ++i)
        b["insertdata" + std::to_string(i)] =
            nlohmann::ordered_json::array({rows.inserts[i].first, rows.inserts[i].second, k + "=0", "", k});
    b["editcnt0"] = std::to_string(rows.edits.size());
    for (size_t i = 0; i < rows.edits.size(); ++i) {
        const std::string row = k + "=" + std::to_string(rows.edits[i].second);
        b["editdata" + std::to_string(i)] = nlohmann::ordered_json::array({rows.edits[i].first, row, k + "=0", row});
    }
    b["delcnt0"] = std::to_string(rows.deletes.size());
    for (size_t i = 0; i < rows.deletes.size(); ++i)
        b["deldata" + std::to_string(i)] = nlohmann::ordered_json::array({k + "=" + std::to_string(rows.deletes[i])});
}

struct OwnerSave {
    int64_t op = 1;
    std::string updateflag = "1";
    std::string fldname, fldcontent, condition, checkfld;
    int64_t mTbid = 0;
    std::string billflag = "0";
    FixedItemRows rows;
};

inline nlohmann::ordered_json OwnerSaveBody(const OwnerSave& s) {
    nlohmann::ordered_json b;
    b["loginflag"] = "0";
    b["accountid"] = "1";
    b["opid"] = std::to_string(s.op);
    b["updateflag"] = s.updateflag;
    b["tbcnt"] = "1";
    b["tbname"] = "aa_house";
    b["fldname"] = s.fldname;
    b["fldcontent"] = s.fldcontent;
    b["condition"] = s.condition;
    b["repeat"] = "门牌号";
    b["tbid"] = "houseid";
    b["checkid"] = s.condition;
    b["checkfld"] = s.checkfld;
    b["m_tbid"] = std::to_string(s.mTbid);
    b["billflag"] = s.billflag;
    b["billid"] = "2";
    b["referbillid"] = "0";
    AddFixedItemBlock(b, s.rows);
    return b;
}

// The shortest new owner: a name and the values always sent; `code` empty asks for numbering.
inline OwnerSave NewOwner(int64_t op, const std::string& name, const std::string& code, const std::string& extraCols = "",
                          const std::string& extraValues = "") {
    OwnerSave s;
    s.op = op;
    s.fldname = "name," + extraCols + "marea,units,floors,useflag,startdate,updatetime,updateopid,tablecode";
    s.fldcontent = "'" + name + "'," + extraValues + "0,1,1,0,'2021-06-26','2021-06-26 10:00:00'," + std::to_string(op);
    if (!code.empty()) s.fldcontent += ",'" + code + "'";
    s.condition = "tablecode='" + code + "'";
    s.billflag = code.empty() ? "1" : "0";
    return s;
}

// An update of owner `id`: the SET list then the stamp; checkfld "houseid<0" unless given.
inline OwnerSave OwnerUpdate(int64_t op, int64_t id, const std::string& set, const std::string& checkfld = "houseid<0") {
    OwnerSave s;
    s.op = op;
    s.updateflag = "2";
    s.fldcontent = set + "updatetime='2021-06-27 09:00:00',updateopid=" + std::to_string(op);
    s.condition = "houseid=" + std::to_string(id);
    s.checkfld = checkfld;
    s.mTbid = id;
    return s;
}

}  // namespace qv::test
