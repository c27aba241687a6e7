/*
 * Carries one upgrade attempt from the version check to the launched setup program and turns its
 * end into an outcome, a message text and, where allowed, a box. RunUpgrade goes step by step on
 * the calling thread, and the first step that fails or declines ends the run. Every exit passes
 * through one local helper, which fills the result from the outcome tables here. The result is
 * therefore complete even when nothing was shown.
 */
#include "client/shell/upgrade/UpgradeFlow.h"

#include <QStandardPaths>

#include "client/platform/upgrade/Updater.h"

namespace qv {

namespace {

// Looks for the prefix at position 0 only, so the rest of a long text is not searched.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// Works on the opening words of the error text, so detail appended after them does not matter.
// These prefixes must stay the same as the updater's wording: a reworded error silently falls
// through to NoInfoFile, which has a different message option.
UpgradeOutcome ClassifyCheckError(const std::string& error) {
    if (StartsWith(error, "无法解析升级服务器地址") || StartsWith(error, "无法连接升级服务器"))
        return UpgradeOutcome::HostUnreachable;
    if (StartsWith(error, "升级服务器响应超时") || StartsWith(error, "下载失败") || StartsWith(error, "无法创建网络连接"))
        return UpgradeOutcome::ConnectionLost;
    // A missing, refused or unreadable file, a file whose signature fails, or
    // an installation without the address or the key.
    return UpgradeOutcome::NoInfoFile;
}

// Yields the single bit that RunUpgrade masks with the request's options. Declined and Started
// give 0, so no combination of options makes them show a box.
UpgradeMessages MessageOptionOf(UpgradeOutcome outcome) {
    switch (outcome) {
        case UpgradeOutcome::NoInfoFile: return mNoInfoFile;
        case UpgradeOutcome::HostUnreachable: return mHostUnreachable;
        case UpgradeOutcome::ConnectionLost: return mConnLost;
        case UpgradeOutcome::NoUpdate: return mNoUpdateAvailable;
        case UpgradeOutcome::DownloadFailed:
        case UpgradeOutcome::StartFailed: return mLostFile;
        case UpgradeOutcome::Declined:
        case UpgradeOutcome::Started: return 0;
    }
    return 0;
}

QString UpgradeMessageText(UpgradeOutcome outcome, const QString& version, const QString& reason) {
    const QString why = reason.isEmpty() ? QString() : QStringLiteral("\r\n原因：") + reason;
    switch (outcome) {
        case UpgradeOutcome::NoInfoFile: return QStringLiteral("没有找到可用的升级信息文件！") + why;
        case UpgradeOutcome::HostUnreachable: return QStringLiteral("连接升级服务器失败！") + why;
        case UpgradeOutcome::ConnectionLost: return QStringLiteral("与升级服务器的连接已中断！") + why;
        case UpgradeOutcome::NoUpdate: return QStringLiteral("当前已是最新版本，无需升级！");
        case UpgradeOutcome::Declined: return QString();
        case UpgradeOutcome::DownloadFailed: return QStringLiteral("下载升级程序失败！") + why;
        case UpgradeOutcome::StartFailed: return QStringLiteral("启动升级程序失败！") + why;
        case UpgradeOutcome::Started: return QStringLiteral("升级程序 %1 已启动。").arg(version);
    }
    return QString();
}

UpgradeResult RunUpgrade(upgrade::Updater& updater, const UpgradeRequest& request, const UpgradePrompts& prompts) {
    UpgradeResult r;
    // Example: NoUpdate maps to 32. The default options are 2+4+8+64 = 78, and 78 & 32 is 0, so
    // the run stays silent; the ribbon's 127 contains 32, so inform is called.
    const auto finish = [&](UpgradeOutcome outcome, const QString& reason) {
        r.outcome = outcome;
        r.message = UpgradeMessageText(outcome, r.version, reason);
        if ((request.messages & MessageOptionOf(outcome)) && prompts.inform && !r.message.isEmpty())
            prompts.inform(r.message);
        return r;
    };
    const upgrade::CheckResult check = updater.CheckForUpdate(request.infoUrl, request.currentBuild);
    if (!check.error.empty()) return finish(ClassifyCheckError(check.error), QString::fromStdString(check.error));
    // Set before any later exit, because the Started text and the question both insert it. After a
    // failed check it stays empty.
    r.version = QString::fromStdString(check.info.version);
    if (!check.available) return finish(UpgradeOutcome::NoUpdate, QString());
    if (request.messages & mAskUpgrade) {
        QString q = QStringLiteral("发现新版本 %1，是否立即升级？").arg(r.version);
        if (!check.info.notes.empty()) q += QStringLiteral("\r\n\r\n") + QString::fromStdString(check.info.notes);
        // A missing ask callback counts as No, so a run that must ask never downloads unasked.
        if (!prompts.ask || !prompts.ask(q)) return finish(UpgradeOutcome::Declined, QString());
    }
    if (prompts.downloading) prompts.downloading();
    const upgrade::DownloadResult got =
        updater.DownloadUpdate(check.info, request.downloadDir, prompts.progress, request.cancel);
    if (!got.ok) return finish(UpgradeOutcome::DownloadFailed, QString::fromStdString(got.error));
    r.setupPath = QString::fromStdString(got.path);
    // Reached only with a download reported ok. setupPath is already filled, so a StartFailed
    // result still tells where the file lies.
    if (const Status started = updater.StartUpdate(got.path); !started)
        return finish(UpgradeOutcome::StartFailed, QString::fromStdString(started.message()));
    return finish(UpgradeOutcome::Started, QString());
}

// Only builds the path and creates nothing. The temp folder steps in when the platform names no
// local data location.
QString UpgradeDownloadFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return base + QStringLiteral("/upgrade");
}

}  // namespace qv
