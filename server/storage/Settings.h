#pragma once
// Server settings, kept in the system file ("xt_serverconfig") and read once at start.
// A configuration file (--config) given at start overwrites the stored values. Secret settings
// (the connect password, the access code) are stored only as password hashes.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Database.h"
#include "Status.h"

namespace qv::server {

struct SettingDef {
    const char* key;
    const char* defaultValue;
    bool secret;         // stored as a password hash ("" stays "": no secret set)
    bool number;         // whole number
    const char* remark;  // shown in the file for whoever looks at it
};

// Every setting the server knows, with its default.
const std::vector<SettingDef>& SettingDefs();

// The parsed configuration file: "key = value" lines, "#" or ";" comments, "[section]" lines
// ignored. Keys are the setting keys, the company profile ("reg_name" …) and "listen"/"data".
struct ConfigFile {
    std::map<std::string, std::string> values;
    static Status Read(const std::filesystem::path& path, ConfigFile* out);
};

class Settings {
public:
    // Writes the defaults of missing settings, then the configuration's values, then loads all.
    Status load(Connection& system, const ConfigFile& config);

    std::string text(const std::string& key) const;
    int64_t number(const std::string& key) const;
    // True when the text matches a secret setting (an unset secret matches only "").
    bool matchesSecret(const std::string& key, const std::string& candidate) const;

private:
    // Read on every request by every thread, written at start only.
    mutable std::shared_mutex mutex_;
    std::map<std::string, std::string> values_;
};

// Keys of the company profile that the configuration may set.
const std::vector<std::string>& CompanyKeys();

}  // namespace qv::server
