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

// A file name without any folder that every client can also store: not empty, at most 200
// bytes, not starting with "." nor ending with "." or " ", no "..", no control characters and
// none of / \ : * ? " < > |, and not a device name of Windows ("CON", "nul.fr3", "COM1.txt" …),
// since templates and attachments are copied to Windows workstations.
// Attachments, print templates and backups all go by this one rule.
bool IsPlainFileName(std::string_view name);
// "CON", "prn.txt", "Com1.fr3", "LPT9" …: names Windows takes for a device.
bool IsWindowsDeviceName(std::string_view name);

}  // namespace qv::server
