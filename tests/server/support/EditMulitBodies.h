#pragma once
// Bodies of the owner editor's "AA_EditMulit/" save (billid "2"), member for member in the
// editor's order, with detail block 0 of fixed charge items as the client builds it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/server/support/MasterSaveBodies.h"

namespace qv::test {

// The rows of block 0: inserted (column list, value list), edited (SET list, key), deleted keys.
struct FixedItemRows {
    std::vector<std::pair<std::string, std::string>> inserts;
    std::vector<std::pair<std::string, int64_t>> edits;
    std::vector<int64_t> deletes;
};

inline void AddFixedItemBlock(nlohmann::ordered_json& b, const FixedItemRows& rows) {
    const std::string k = "housechargeitemid";
    std::vector<std::pair<std::string, std::string>> edits;
    for (const auto& [set, id] : rows.edits) edits.emplace_back(set, k + "=" + std::to_string(id));
    AddDetailBlock0(b, "aa_housechargeitem", k, rows.inserts, edits, rows.deletes);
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
    nlohmann::ordered_json b = MasterSaveBody(s, {"aa_house", "门牌号", "houseid", "2"});
    AddFixedItemBlock(b, s.rows);
    return b;
}

// The shortest new owner: a name and the values always sent; `code` empty asks for numbering.
inline OwnerSave NewOwner(int64_t op, const std::string& name, const std::string& code, const std::string& extraCols = "",
                          const std::string& extraValues = "") {
    return NewMaster<OwnerSave>(op, "name," + extraCols + "marea,units,floors,useflag,",
                                "'" + name + "'," + extraValues + "0,1,1,0,", code);
}

// An update of owner `id`: the SET list then the stamp; checkfld "houseid<0" unless given.
inline OwnerSave OwnerUpdate(int64_t op, int64_t id, const std::string& set, const std::string& checkfld = "houseid<0") {
    return MasterUpdate<OwnerSave>(op, "houseid", id, set, checkfld);
}

}  // namespace qv::test
