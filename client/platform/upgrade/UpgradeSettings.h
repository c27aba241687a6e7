#pragma once
// Where the client looks for updates and how it checks them.
//
// The information file lies on the maker's web service at
//   makerweburl + "/down/upload/soft/x86/" + version text + "/c/clt.inf"
// and the setup program beside it under the name the file gives (the
// publishing tool proposes "cltupdate.exe", which makes it ".../c/cltupdate.exe").
//
// "config.ini", section "Other": "upgradepublickey" (Base64 of the publisher's
// Ed25519 public key; without it no update is ever started) and
// "upgradetimeout" (milliseconds, the response time-out).
#include <QString>
#include <string>

#include "client/platform/upgrade/Updater.h"

namespace qv::upgrade {

inline constexpr const char* kSetupFileName = "cltupdate.exe";

// Empty when no web service is set.
std::string UpgradeInfoUrl(const std::string& makerWebUrl, const std::string& versionText);

// A missing file or key keeps the default; a time-out that is not a positive
// number keeps the default too, since any wrong value only shortens or
// lengthens a wait.
UpdaterSettings LoadUpdaterSettings(const QString& iniPath);

}  // namespace qv::upgrade
