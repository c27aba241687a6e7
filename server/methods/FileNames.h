#pragma once
// Names of the files the server keeps in its own stores. A client names a stored file only by
// its plain name, never by a path: nothing it sends can reach outside the store.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/DateTime.h"

namespace qv::server {

// The folder part of the name "XT_BakMyData/" answers ("backup/1_20210626140309.bak").
inline constexpr const char* kBackupFolder = "backup";

// "<account>_<yyyymmddhhmmss>.bak", from the second copy of the same second on "_<n>".
std::string BackupFileName(int64_t accountId, const DateTime& when, int n = 1);
// The account set of a backup file name (with or without the folder part), or nothing when
// the name is not one BackupFileName makes.
std::optional<int64_t> BackupAccountOf(std::string_view name);

// A file name without any folder: not empty, no "/", "\", ":", no "..", not starting with
// ".", no control characters, at most 200 bytes.
bool IsPlainFileName(std::string_view name);

}  // namespace qv::server
