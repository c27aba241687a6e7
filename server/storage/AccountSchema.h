#pragma once
#include "server/storage/Catalog.h"

namespace qv::server {
// Fill a catalogue with the account set's tables, then its views (views need the tables).
void AddAccountTables(Catalog& c);
void AddAccountViews(Catalog& c);
void AddSystemTables(Catalog& c);
}  // namespace qv::server
