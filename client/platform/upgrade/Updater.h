#pragma once
// The online-upgrade component: reads the update information file (format in
// UpdateInfo.h), compares the build numbers, downloads the setup program and
// starts it only after its size, SHA-256 and Ed25519 signature have been
// checked against the installation's public key. A file that fails a check is
// deleted and never started.
//
// Every call may run on a job thread; the verified-file list is locked.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "common/Status.h"
#include "client/platform/upgrade/UpdateInfo.h"

namespace qv::upgrade {

struct UpdaterSettings {
    std::string publicKey;  // Base64 of the 32-byte Ed25519 public key
    int connectTimeoutMs = 5000;
    // The information file must arrive within this time; during the download
    // it is the longest pause without data.
    int responseTimeoutMs = 30000;
};

struct CheckResult {
    bool available = false;  // a newer build than ours is published
    UpdateInfo info;         // filled when the information file passed its checks
    std::string error;       // empty when the check itself worked
};

struct DownloadResult {
    bool ok = false;
    std::string path;  // the verified setup program
    std::string error;
};

// Bytes received so far and the size the information file announced.
using ProgressFn = std::function<void(std::uint64_t received, std::uint64_t total)>;

class Updater {
public:
    explicit Updater(UpdaterSettings settings);

    CheckResult CheckForUpdate(const std::string& infoUrl, std::int64_t currentBuild);

    // Downloads info.downloadUrl into targetDir under a temporary name, checks
    // it, and only then gives it info.fileName. Setting *cancel stops it.
    DownloadResult DownloadUpdate(const UpdateInfo& info, const std::string& targetDir,
                                  const ProgressFn& progress = {}, const std::atomic<bool>* cancel = nullptr);

    // Starts a setup program that DownloadUpdate verified in this run and that
    // still has the verified bytes; anything else is refused.
    qv::Status StartUpdate(const std::string& path);

    bool IsVerified(const std::string& path) const;

private:
    UpdaterSettings settings_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> verified_;  // canonical path -> SHA-256
};

}  // namespace qv::upgrade
