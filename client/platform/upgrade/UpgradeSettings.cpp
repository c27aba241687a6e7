/*
 * Builds the information file's address and reads the updater's settings from an ini file.
 */
#include "client/platform/upgrade/UpgradeSettings.h"

#include <QFile>
#include <QSettings>

namespace qv::upgrade {

std::string UpgradeInfoUrl(const std::string& makerWebUrl, const std::string& versionText) {
    // Trailing slashes are dropped so that the join has just one; a base made only of slashes
    // becomes empty and yields an empty address.
    std::string base = makerWebUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.empty()) return {};
    return base + "/down/upload/soft/x86/" + versionText + "/c/clt.inf";
}

UpdaterSettings LoadUpdaterSettings(const QString& iniPath) {
    UpdaterSettings out;
    if (!QFile::exists(iniPath)) return out;
    const QSettings s(iniPath, QSettings::IniFormat);
    out.publicKey = s.value(QStringLiteral("Other/upgradepublickey")).toString().trimmed().toStdString();
    bool ok = false;
    const int timeout = s.value(QStringLiteral("Other/upgradetimeout")).toString().trimmed().toInt(&ok);
    // Text such as "5s" leaves ok false, so 30000 stays.
    if (ok && timeout > 0) out.responseTimeoutMs = timeout;
    return out;
}

}  // namespace qv::upgrade
