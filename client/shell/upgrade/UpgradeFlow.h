#pragma once
// One run of the online upgrade: read the update information file, compare
// the builds, ask (when asked to), download the setup program and start it
// once the upgrade component has verified it. Which outcomes are told to the
// user depends on the message options, as the component's messages do.
// Runs on a job thread; the prompts are the caller's synchronised steps.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

namespace upgrade {
class Updater;
}

// The component's messages, each one switchable.
enum UpgradeMessage : unsigned {
    mAskUpgrade = 1u << 0,          // ask before downloading
    mConnLost = 1u << 1,            // the connection broke off
    mHostUnreachable = 1u << 2,     // the server could not be reached
    mLostFile = 1u << 3,            // the setup program could not be had, checked or started
    mNoInfoFile = 1u << 4,          // no (usable) information file
    mNoUpdateAvailable = 1u << 5,   // no newer build published
    mPasswordRequest = 1u << 6,     // a protected address asks for a password (never asked: not supported)
};
using UpgradeMessages = unsigned;
// What the component tells unless switched off.
inline constexpr UpgradeMessages kDefaultUpgradeMessages = mConnLost | mHostUnreachable | mLostFile | mPasswordRequest;
// The ribbon's 在线升级 adds these to the defaults.
inline constexpr UpgradeMessages kRibbonUpgradeMessages =
    kDefaultUpgradeMessages | mAskUpgrade | mNoInfoFile | mNoUpdateAvailable;

enum class UpgradeOutcome { NoInfoFile, HostUnreachable, ConnectionLost, NoUpdate, Declined, DownloadFailed,
                            StartFailed, Started };

struct UpgradeRequest {
    std::string infoUrl;
    std::int64_t currentBuild = 0;
    std::string downloadDir;
    UpgradeMessages messages = kDefaultUpgradeMessages;
    const std::atomic<bool>* cancel = nullptr;
};

struct UpgradePrompts {
    std::function<bool(const QString&)> ask;     // Yes/No question; true on Yes
    std::function<void(const QString&)> inform;  // information box
    std::function<void(std::uint64_t received, std::uint64_t total)> progress;
    // Right before the download starts (after a Yes), so the caller can show it.
    std::function<void()> downloading;
};

struct UpgradeResult {
    UpgradeOutcome outcome = UpgradeOutcome::NoInfoFile;
    QString message;   // what was or would have been told
    QString version;   // the published version, when the file was read
    QString setupPath; // the verified setup program
};

// Which failure of the information file's read a reason names.
UpgradeOutcome ClassifyCheckError(const std::string& error);

// The message of an outcome (reason: the component's detail text).
QString UpgradeMessageText(UpgradeOutcome outcome, const QString& version, const QString& reason);
// The option that lets an outcome's message show.
UpgradeMessages MessageOptionOf(UpgradeOutcome outcome);

UpgradeResult RunUpgrade(upgrade::Updater& updater, const UpgradeRequest& request, const UpgradePrompts& prompts);

// Where setup programs are downloaded to: a folder of the user's own data.
QString UpgradeDownloadFolder();

}  // namespace qv
