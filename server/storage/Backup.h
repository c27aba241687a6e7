#pragma once
// A consistent copy of an open database file (SQLite's online backup): the copy is one
// self-contained file in rollback-journal mode, written under a temporary name and renamed
// into place when complete, readable by the server's user only.
#include <filesystem>

#include "server/storage/Database.h"
#include "common/Status.h"

namespace qv::server {

// Fails when `target` exists already (a backup never replaces another one).
Status BackupDatabase(Connection& source, const std::filesystem::path& target);

}  // namespace qv::server
