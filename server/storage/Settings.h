#pragma once
// Server settings, kept in the system file ("xt_serverconfig") and read once at start.
// A configuration file (--config) given at start overwrites the stored values. Secret settings
// (the connect password, the access code) are stored only as keyed hashes under the server's
// key. Older servers kept them as password hashes: such a value is converted at start when it
// is the default, else by the first request that presents it (until then each check of it is
// a password hash in the hashing line).
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "server/storage/ConnectionPool.h"
#include "server/storage/Database.h"
#include "common/Status.h"

namespace qv::server {

struct SettingDef {
    const char* key;
    const char* defaultValue;
    bool secret;         // stored as a keyed hash ("" stays "": no secret set)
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
    // `secretKey` is the server's key for the secret settings.
    Status load(Connection& system, const ConfigFile& config, std::string secretKey);
    // Where a secret kept in the older form is written once it has been converted.
    void storeConversionsIn(ConnectionPool* system) { system_ = system; }
    // Lines for whoever started the server (never a secret).
    const std::vector<std::string>& notices() const { return notices_; }

    std::string text(const std::string& key) const;
    int64_t number(const std::string& key) const;
    // True when the text matches a secret setting (an unset secret matches only "").
    bool matchesSecret(const std::string& key, const std::string& candidate) const;

private:
    bool matchesOlderForm(const std::string& key, const std::string& stored, const std::string& candidate) const;

    // Read on every request by every thread; written at start, and once when an older form of a
    // secret is converted.
    mutable std::shared_mutex mutex_;
    mutable std::map<std::string, std::string> values_;  // a converted secret replaces its older form
    std::string key_;
    ConnectionPool* system_ = nullptr;
    std::vector<std::string> notices_;
};

// Keys of the company profile that the configuration may set.
const std::vector<std::string>& CompanyKeys();

}  // namespace qv::server
