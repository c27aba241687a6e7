#pragma once
// Bodies of the staff editor's "AA_EditMulit/" save (billid "3"), member for member in the
// editor's order, with detail block 0 of rights rows as the client builds it: an inserted
// right carries only its code, a removed one names its row.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/server/support/MasterSaveBodies.h"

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
    nlohmann::ordered_json b = MasterSaveBody(s, {"aa_staff", "员工编号", "staffid", "3"});
    std::vector<std::pair<std::string, std::string>> inserts;
    for (const auto& code : s.grants) inserts.emplace_back("tablecode", "'" + code + "'");
    for (const auto& raw : s.rawInserts) inserts.push_back(raw);
    std::vector<std::pair<std::string, std::string>> edits;
    for (const auto& set : s.rawEdits) edits.emplace_back(set, k + "=1");
    AddDetailBlock0(b, "xt_authoritydetail", k, inserts, edits, s.revokes);
    return b;
}

// The shortest new staff member: a name and the values always sent (flags in the editor's order:
// useflag, loginflag_p, loginflag_m, gly_flag, zg_flag, kj_flag, sk_flag, ywy_flag); `code`
// empty asks for numbering.
inline StaffSave NewStaff(int64_t op, const std::string& name, const std::string& code,
                          const std::string& flags = "0,1,0,0,0,0,1,0") {
    return NewMaster<StaffSave>(op, "name,useflag,loginflag_p,loginflag_m,gly_flag,zg_flag,kj_flag,sk_flag,ywy_flag,",
                                "'" + name + "'," + flags + ",", code);
}

// An update of staff member `id`: the SET list then the stamp; checkfld "staffid<0" unless given.
inline StaffSave StaffUpdate(int64_t op, int64_t id, const std::string& set, const std::string& checkfld = "staffid<0") {
    return MasterUpdate<StaffSave>(op, "staffid", id, set, checkfld);
}

}  // namespace qv::test
