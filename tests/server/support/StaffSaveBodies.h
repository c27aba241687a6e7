#pragma once
// Bodies of the staff editor's "AA_EditMulit/" save (billid "3"), member for member in the
// editor's order, with detail block 0 of rights rows as the client builds it: an inserted
// right carries only its code, a removed one names its row.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::test {

struct StaffSave {
    int64_t op = 1;
    std::string updateflag = "1";
    std::string fldname, fldcontent, condition, checkfld;
    int64_t mTbid = 0;
    std::string billflag = "0";
    std::vector<std::string> grants;    // codes of inserted rights rows
    std::vector<int64_t> revokes;       // authoritydetailid of deleted rows
    // A forged row instead of the client's (column list, value list); empty: none.
    std::vector<std::pair<std::string, std::string>> rawInserts;
    std::vector<std::string> rawEdits;  // SET lists of edited rows (the client sends none)
};

inline nlohmann::ordered_json StaffSaveBody(const StaffSave& s) {
    const std::string k = "authoritydetailid";
    nlohmann::ordered_json b;
    b["loginflag"] = "0";
    b["accountid"] = "1";
    b["opid"] = std::to_string(s.op);
    b["updateflag"] = s.updateflag;
    b["tbcnt"] = "1";
    b["tbname"] = "aa_staff";
    b["fldname"] = s.fldname;
    b["fldcontent"] = s.fldcontent;
    b["condition"] = s.condition;
    b["repeat"] = "员工编号";
    b["tbid"] = "staffid";
    b["checkid"] = s.condition;
    b["checkfld"] = s.checkfld;
    b["m_tbid"] = std::to_string(s.mTbid);
    b["billflag"] = s.billflag;
    b["billid"] = "3";
    b["referbillid"] = "0";
    b["detailtbname0"] = "xt_authoritydetail";
    std::vector<std::pair<std::string, std::string>> inserts;
    for (const auto& code : s.grants) inserts.emplace_back("tablecode", "'" + code + "'");
    for (const auto& raw : s.rawInserts) inserts.push_back(raw);
    b["insertcnt0"] = std::to_string(inserts.size());
    for (size_t i = 0; i < inserts.size(); ++i)
        b["insertdata" + std::to_string(i)] =
            nlohmann::ordered_json::array({inserts[i].first, inserts[i].second, k + "=0", "", k});
    b["editcnt0"] = std::to_string(s.rawEdits.size());
    for (size_t i = 0; i < s.rawEdits.size(); ++i)
        b["editdata" + std::to_string(i)] = nlohmann::ordered_json::array({s.rawEdits[i], k + "=1", k + "=0", k + "=1"});
    b["delcnt0"] = std::to_string(s.revokes.size());
    for (size_t i = 0; i < s.revokes.size(); ++i)
        b["deldata" + std::to_string(i)] = nlohmann::ordered_json::array({k + "=" + std::to_string(s.revokes[i])});
    return b;
}

// The shortest new staff member: a name and the values always sent (flags in the editor's order:
// useflag, loginflag_p, loginflag_m, gly_flag, zg_flag, kj_flag, sk_flag, ywy_flag); `code`
// empty asks for numbering.
inline StaffSave NewStaff(int64_t op, const std::string& name, const std::string& code,
                          const std::string& flags = "0,1,0,0,0,0,1,0") {
    StaffSave s;
    s.op = op;
    s.fldname = "name,useflag,loginflag_p,loginflag_m,gly_flag,zg_flag,kj_flag,sk_flag,ywy_flag,startdate,updatetime,"
                "updateopid,tablecode";
    s.fldcontent = "'" + name + "'," + flags + ",'2021-06-26','2021-06-26 10:00:00'," + std::to_string(op);
    if (!code.empty()) s.fldcontent += ",'" + code + "'";
    s.condition = "tablecode='" + code + "'";
    s.billflag = code.empty() ? "1" : "0";
    return s;
}

// An update of staff member `id`: the SET list then the stamp; checkfld "staffid<0" unless given.
inline StaffSave StaffUpdate(int64_t op, int64_t id, const std::string& set, const std::string& checkfld = "staffid<0") {
    StaffSave s;
    s.op = op;
    s.updateflag = "2";
    s.fldcontent = set + "updatetime='2021-06-27 09:00:00',updateopid=" + std::to_string(op);
    s.condition = "staffid=" + std::to_string(id);
    s.checkfld = checkfld;
    s.mTbid = id;
    return s;
}

}  // namespace qv::test
