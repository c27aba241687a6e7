#pragma once
// The data folder: the system file, one file per account set, the settings. Opening it creates
// what is missing (first start: the schema, the settings and the demonstration account set
// "演示账套" with its administrator) and upgrades older files in place.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/ConnectionPool.h"
#include "server/storage/Settings.h"
#include "common/Status.h"

namespace qv::server {

struct StoreOptions {
    std::filesystem::path dataDir;
    ConfigFile config;
    // Password of the demonstration administrator when the account sets are first created;
    // without one a password is generated and written to an owner-only file.
    std::optional<std::string> adminPassword;
};

class Store {
public:
    static Status Open(const StoreOptions& options, std::unique_ptr<Store>* out);

    const std::filesystem::path& dataDir() const { return dataDir_; }
    // Folders of the data folder, created at start, readable by the server's user only.
    std::filesystem::path backupDir() const { return dataDir_ / "backup"; }
    std::filesystem::path printStyleDir() const { return dataDir_ / "printstyles"; }
    ConnectionPool& system() { return *system_; }
    Settings& settings() { return settings_; }

    // The connections of an account set that exists and is in use; a message otherwise.
    Status account(int64_t accountId, ConnectionPool** out);

    // Lines for the operator of the server (where the generated password was written, …);
    // never a secret itself.
    const std::vector<std::string>& notices() const { return notices_; }

private:
    Store() = default;
    Status openAccountFile(int64_t id, const std::string& dbfile, ConnectionPool** out);
    Status createDemoAccountSet(const StoreOptions& options);

    std::filesystem::path dataDir_;
    std::unique_ptr<ConnectionPool> system_;
    Settings settings_;
    std::mutex mutex_;
    std::map<int64_t, std::unique_ptr<ConnectionPool>> accounts_;
    std::vector<std::string> notices_;
};

// Name of the demonstration account set.
inline constexpr const char* kDemoAccountName = "演示账套";

}  // namespace qv::server
