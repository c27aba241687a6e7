#pragma once
// What the "AA_EditMulit/" bodies of the owner and staff editors share: the
// master members in the editors' order, the detail block 0 as the client
// builds it, and the shortest insert and update of a master record.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::test {

// Which master-detail pair a body saves.
struct MasterSavePair {
    std::string table, repeat, key, billid;
};

// The envelope and the master members of `s` (an OwnerSave or a StaffSave), up to "referbillid".
template <class Save>
nlohmann::ordered_json MasterSaveBody(const Save& s, const MasterSavePair& pair) {
    nlohmann::ordered_json b;
    b["loginflag"] = "0";
    b["accountid"] = "1";
    b["opid"] = std::to_string(s.op);
    b["updateflag"] = s.updateflag;
    b["tbcnt"] = "1";
    b["tbname"] = pair.table;
    b["fldname"] = s.fldname;
    b["fldcontent"] = s.fldcontent;
    b["condition"] = s.condition;
    b["repeat"] = pair.repeat;
    b["tbid"] = pair.key;
    b["checkid"] = s.condition;
    b["checkfld"] = s.checkfld;
    b["m_tbid"] = std::to_string(s.mTbid);
    b["billflag"] = s.billflag;
    b["billid"] = pair.billid;
    b["referbillid"] = "0";
    return b;
}

// Block 0: inserted rows (column list, value list), edited rows (SET list, the row's condition), deleted keys.
inline void AddDetailBlock0(nlohmann::ordered_json& b, const std::string& table, const std::string& k,
                            const std::vector<std::pair<std::string, std::string>>& inserts,
                            const std::vector<std::pair<std::string, std::string>>& edits,
                            const std::vector<int64_t>& deletes) {
    b["detailtbname0"] = table;
    b["insertcnt0"] = std::to_string(inserts.size());
    for (size_t i = 0; i < inserts.size(); ++i)
        b["insertdata" + std::to_string(i)] =
            nlohmann::ordered_json::array({inserts[i].first, inserts[i].second, k + "=0", "", k});
    b["editcnt0"] = std::to_string(edits.size());
    for (size_t i = 0; i < edits.size(); ++i)
        b["editdata" + std::to_string(i)] =
            nlohmann::ordered_json::array({edits[i].first, edits[i].second, k + "=0", edits[i].second});
    b["delcnt0"] = std::to_string(deletes.size());
    for (size_t i = 0; i < deletes.size(); ++i)
        b["deldata" + std::to_string(i)] = nlohmann::ordered_json::array({k + "=" + std::to_string(deletes[i])});
}

// An insert of the columns `fields` with the values `values`, then the stamp and, unless `code` is
// empty (which asks for numbering), the code; the duplicate test is the code's.
template <class Save>
Save NewMaster(int64_t op, const std::string& fields, const std::string& values, const std::string& code) {
    Save s;
    s.op = op;
    s.fldname = fields + "startdate,updatetime,updateopid,tablecode";
    s.fldcontent = values + "'2021-06-26','2021-06-26 10:00:00'," + std::to_string(op);
    if (!code.empty()) s.fldcontent += ",'" + code + "'";
    s.condition = "tablecode='" + code + "'";
    s.billflag = code.empty() ? "1" : "0";
    return s;
}

// An update of the record `key`=`id`: the SET list then the stamp.
template <class Save>
Save MasterUpdate(int64_t op, const std::string& key, int64_t id, const std::string& set, const std::string& checkfld) {
    Save s;
    s.op = op;
    s.updateflag = "2";
    s.fldcontent = set + "updatetime='2021-06-27 09:00:00',updateopid=" + std::to_string(op);
    s.condition = key + "=" + std::to_string(id);
    s.checkfld = checkfld;
    s.mTbid = id;
    return s;
}

}  // namespace qv::test
