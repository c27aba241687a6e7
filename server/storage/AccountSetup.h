#pragma once
// The rows a new account set starts with: the administrator, one settings row per key the
// client reads, the bill-number rules, the text-message settings row and a few dictionary
// entries (payment methods, charge periods, housing states).
#include <string>

#include "Database.h"
#include "Status.h"

namespace qv::server {

// Runs inside the caller's transaction on a file that already has the schema.
Status InitializeAccountSet(Connection& c, const std::string& adminPasswordHash);

}  // namespace qv::server
