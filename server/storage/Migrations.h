#pragma once
// Creating and upgrading a database file in place.
//
// A new file gets the whole schema of its catalogue at the latest version. An older file runs
// the steps above its version in order, then gains whatever tables, columns and indexes of
// the catalogue it lacks (so a later version that only adds columns needs no step of its own);
// views are always dropped and created again from the catalogue. All of it in one transaction:
// a failed upgrade leaves the file as it was.
#include <functional>
#include <vector>

#include "server/storage/Catalog.h"
#include "server/storage/Database.h"
#include "common/Status.h"

namespace qv::server {

struct MigrationStep {
    int version;  // the version the file has after this step
    std::function<Status(Connection&)> apply;
};

Status CreateOrMigrate(Connection& c, const Catalog& catalog, int latestVersion,
                       const std::vector<MigrationStep>& steps);

// Drops every view of the file and creates the catalogue's views again (inside the caller's
// transaction); *count is the number created.
Status RecreateViews(Connection& c, const Catalog& catalog, int* count = nullptr);

// The steps of the two kinds of file (none yet beyond the first version of each).
const std::vector<MigrationStep>& AccountMigrations();
const std::vector<MigrationStep>& SystemMigrations();

}  // namespace qv::server
