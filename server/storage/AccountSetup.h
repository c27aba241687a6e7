#pragma once
// The rows a new account set starts with: the administrator, one settings row per key the
// client reads, the bill-number rules, the text-message settings row and a few dictionary
// entries (payment methods, charge periods, housing states). An account set made by an older
// server gains the settings and rules it lacks when it is opened.
#include <cstdint>
#include <string>
#include <vector>

#include "server/storage/Database.h"
#include "common/Status.h"

namespace qv::server {

// How the client reads a setting's value: a flag and a whole number abort or fall back when
// the text is no whole number, so the server refuses such values when they are saved.
enum class SettingKind { Text, Flag, Number };

struct AccountSettingDef {
    const char* key;
    const char* value;  // the value of a new account set
    const char* name;   // "功能名称"
    const char* remark; // "说明" (the dialog sorts by it, so it starts with its group)
    SettingKind kind = SettingKind::Text;
    int64_t min = 0, max = 0;  // range of a Number
};

// The definition of a key the client reads or shows, or null.
const AccountSettingDef* FindAccountSetting(const std::string& key);

// Ok when the value suits the setting, else the refusal naming it.
Status CheckSettingValue(const AccountSettingDef& def, const std::string& value);

// Runs inside the caller's transaction on a file that already has the schema.
Status InitializeAccountSet(Connection& c, const std::string& adminPasswordHash);

// Adds the settings rows (typeflag 0) and bill-number rules that are missing, and fills an
// empty name or remark of a known setting. Inside the caller's transaction; *added counts
// the rows added.
Status EnsureAccountDefaults(Connection& c, int* added = nullptr);

}  // namespace qv::server
