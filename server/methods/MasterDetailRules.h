#pragma once
// The master-detail pairs "AA_EditMulit/" saves, by "billid": the master table with its key,
// its code column and numbering rule, the one detail table with its key and the column that
// ties a row to its master, the rights of an insert and of an update, the columns the server
// keeps to itself, the check of a detail row as it will be stored, and the log of the save.
// A request naming any other pair is refused.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "server/methods/WriteRules.h"
#include "server/sql/SqlValue.h"
#include "server/storage/Database.h"

namespace qv::server {

// A detail row as it will be stored, column (lower case) → value.
using DetailRowValues = std::map<std::string, sql::SqlValue>;

struct MasterDetailPair {
    int64_t billid = 0;
    std::string master;          // "aa_house"
    std::string masterCaption;   // "业主", for messages
    std::string codeColumn;      // the numbered, unique code ("tablecode")
    std::string codeCaption;     // its name in messages when the request gives none ("门牌号")
    std::string numberingRule;   // the bill-number rule of "billflag" "1"
    std::string areaColumn;      // a master column whose value selects the rule's per-area sequence
    std::string stampColumn;     // the master's "last saved by": must be the operator
    std::set<std::string> serverMasterColumns;  // never written through this method

    std::string detail;          // "aa_housechargeitem"
    std::string detailCaption;   // "固定收费项目"
    std::string ownerColumn;     // the detail's reference to its master ("houseid")
    bool detailEdits = true;     // false: rows are only inserted or deleted
    // true: an inserted row naming the detail's key or its master reference is refused (the
    // client never sends them); false: whatever it sends for them is left to the server.
    bool refuseKeysInInserts = false;
    // Columns the server maintains: whatever a row sends for them, the stored value stays.
    std::set<std::string> serverDetailColumns;
    // Ok when the row may be stored, else the refusal.
    std::function<Status(Connection&, const DetailRowValues&)> checkDetail;

    // A detail column whose value a master holds once: an inserted row repeating a value the
    // master already has is left out ("" none).
    std::string detailHeldOnce;

    Permission insert, update;
    // A right beyond insert and update ("" none), needed for any detail row and for setting the
    // master's `guardedFlag` to 1 on an insert or changing it on an update.
    std::string guardedRight;
    std::string guardedFlag;
    std::string guardedRefusal;
    // Inside the transaction, after an update stored its rows: ok or the refusal (rolls back).
    std::function<Status(Connection&)> checkAfterUpdate;

    int logflag = 0;  // "xt_log" logflag of a master insert or update; 0 writes no row
    std::string logInsert, logUpdate, logDetailOnly;  // wording of the log rows
};

// The pair of "billid"; nullptr when there is none.
const MasterDetailPair* FindMasterDetailPair(int64_t billid);

}  // namespace qv::server
