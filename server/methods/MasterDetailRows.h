#pragma once
// The detail block of one "AA_EditMulit/" request: every row read and checked against the
// detail table before anything is stored, then applied inside the save's transaction. The key
// of a row and its reference to the master are the server's: inserted rows get the saved
// master, and rows are edited or deleted only when they belong to the master that was open.
#include <cstdint>
#include <string>
#include <vector>

#include "server/methods/DetailBlocks.h"
#include "server/methods/FragmentChecks.h"
#include "server/methods/MasterDetailRules.h"

namespace qv::server {

struct DetailChanges {
    struct Insert {
        std::vector<const ColumnDef*> cols;  // without the key, the master reference and server columns
        std::vector<sql::SqlValue> values;
        sql::Condition test;                 // duplicate test of the row ("" none)
        std::string caption;
    };
    struct Edit {
        int64_t id = 0;
        std::vector<const ColumnDef*> cols;  // as for Insert
        std::vector<sql::SqlValue> values;
        bool setsOwner = false;              // the SET list names the master reference
        sql::SqlValue owner;                 // and this value for it
        sql::Condition test, self;           // duplicate test, the row itself
    };
    std::vector<Insert> inserts;
    std::vector<Edit> edits;
    std::vector<int64_t> deletes;

    bool empty() const { return inserts.empty() && edits.empty() && deletes.empty(); }
    // "新增1条，修改2条" for the log ("" when empty).
    std::string summary() const;
};

// Reads the block for the pair; ok or the refusal. Each row of the block is let go once it is
// prepared (a large save holds its rows once, not twice).
Status PrepareDetailChanges(const MasterDetailPair& pair, DetailBlock& block, DetailChanges* out);

// Inside the caller's transaction: inserted rows get `newOwner`; edited and deleted rows must
// belong to `openOwner` (0: none may be named). A deleted row that is gone already is no error.
// Ok or the refusal.
Status ApplyDetailChanges(Connection& c, const MasterDetailPair& pair, const DetailChanges& changes,
                          int64_t newOwner, int64_t openOwner);

}  // namespace qv::server
