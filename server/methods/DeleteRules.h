#pragma once
// What deleting a row means beyond the row: references that forbid it (a house with receipts,
// a charge item in use, …), rows that go with it (an owner's fixed charge items, a staff
// member's rights and layouts, a scheme's tiers) and references that are cleared.
#include <cstdint>
#include <string>
#include <vector>

#include "server/storage/Database.h"
#include "server/methods/Rights.h"
#include "common/Status.h"

namespace qv::server {

// A column of a table that holds the key of another table's row.
struct TableColumn {
    std::string table, column;
};

// Runs inside the delete's transaction for the keys about to be deleted from `table`;
// an error refuses the whole delete.
Status ApplyDeleteRules(Connection& c, const std::string& table, const std::vector<int64_t>& keys,
                        const OperatorInfo& op);

// The references a delete of `table`'s rows sets to NULL (owners' and charge items' categories,
// staff members' print channel); none for other tables.
std::vector<TableColumn> ClearedReferences(const std::string& table);

}  // namespace qv::server
