/*
 * Carries out the server refresh, clock setting, backup, download and calculator lookup, and
 * reports the outcomes as return values. For the server messages and the download an empty text
 * means success, and the callers add the wording. A backup takes two steps: PostBackup yields the
 * server's file name, and DownloadBackup needs that name to fetch the file.
 */
#include "client/shell/settings/ServerToolRequests.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include "client/platform/system/DesktopOpen.h"
#include "client/core/session/Globals.h"
#include "client/core/requests/Requests.h"
#include "client/platform/sntp/TimeServerSettings.h"
#include "client/platform/system/WholeFile.h"

namespace qv {

QString PostRefresh(HttpClient& http, int refreshFlag, const ClockSyncFunction& clockSync) {
    const QString failed = QStringLiteral("刷新失败！");
    // The clock kind never reaches the server. Calling an empty std::function would throw, so a
    // missing one counts as a failure.
    if (refreshFlag == RefreshClock) return clockSync ? clockSync() : failed;
    RequestBody body = RequestBody::Envelope();
    body.add("refreshflag", refreshFlag);
    return PostForMessage(http, MethodPath(method::kRefresh), body, failed);
}

// The clock's own success text is not empty and passes through unchanged.
QString RefreshResultText(const QString& result) { return result.isEmpty() ? QStringLiteral("刷新成功！") : result; }

QString SyncClockFromTimeServer(const QString& iniPath, const sntp::ClockSetter& setter) {
    const sntp::TimeServerSettings s = sntp::LoadTimeServerSettings(iniPath);
    return QString::fromStdString(sntp::SyncClockFromTimeServer(s.host, s.port, s.timeoutMs, setter));
}

QString SyncClockFromTimeServer() { return SyncClockFromTimeServer(gExeDir + QStringLiteral("/config.ini")); }

QString PostBackup(HttpClient& http, QString* backfile) {
    RequestBody body = RequestBody::Envelope();
    body.add("op", gOperatorName);
    const auto reply = PostRequest(http, MethodPath(method::kBakMyData), body);
    const QString failed = QStringLiteral("备份失败！");
    if (!reply) return failed;
    const QString name = ResultText(*reply, "backfile").value_or(QString());
    // Handed over before the message is judged, so the caller gets the name even with a failure
    // text. Without a reply the caller's string stays untouched.
    if (backfile) *backfile = name;
    // A reply without "msg" counts as failed; only a "msg" that is present and empty can mean
    // success.
    const QString msg = ResultText(*reply, "msg").value_or(failed);
    // A success that names no file has made no backup anyone can find.
    if (msg.isEmpty() && name.trimmed().isEmpty()) return failed;
    return msg;
}

QString BackupFilePart(const QString& backfile) {
    // Either separator may occur, so the later one wins: in "D:\bak\a.bak" the cut is 6 and the
    // result "a.bak". Without a separator both searches give -1 and the whole name is returned.
    const int cut = std::max(backfile.lastIndexOf(u'/'), backfile.lastIndexOf(u'\\'));
    return cut < 0 ? backfile : backfile.mid(cut + 1);
}

QString BackupDoneText(const QString& backfile) { return QStringLiteral("备份成功！已备份到服务器电脑上：") + backfile; }

QString BackupDoneQuestion(const QString& backfile) {
    return BackupDoneText(backfile) + QStringLiteral("\r\n\r\n\r\n是否将该备份文件下载到本机电脑上？");
}

QString DownloadDoneText(const QString& savePath) { return QStringLiteral("下载成功！已下载到本机电脑上：") + savePath; }

QString DownloadBackup(HttpClient& http, const QString& backfile, const QString& savePath) {
    const QString failed = QStringLiteral("下载文件失败！");
    if (savePath.isEmpty()) return failed;
    const std::optional<std::string> bytes = PostGetFile(http, QStringLiteral("0"), backfile);
    if (!bytes) return failed;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an existing
    // file survives a failed or short write.
    QSaveFile out(savePath);
    if (!out.open(QIODevice::WriteOnly)) return failed;
    if (out.write(bytes->data(), static_cast<qint64>(bytes->size())) != static_cast<qint64>(bytes->size())) {
        out.cancelWriting();
        return failed;
    }
    return CommitWhole(out) ? QString() : failed;
}

QString CalculatorProgram(const QString& iniPath) {
    QString configured;
    if (QFile::exists(iniPath)) {
        const QSettings s(iniPath, QSettings::IniFormat);
        configured = s.value(QStringLiteral("Other/calculator")).toString().trimmed();
    }
    // A missing file, a missing key and a value of blanks all end here.
    if (configured.isEmpty()) return FindCalculatorProgram();
    // The setting names a program, never a command line: it is started without a shell.
    const QFileInfo asPath(configured);
    // A full path that does not name an executable file gives an empty result; it does not fall
    // back to the usual calculators.
    if (asPath.isAbsolute()) return asPath.isFile() && asPath.isExecutable() ? asPath.absoluteFilePath() : QString();
    return QStandardPaths::findExecutable(configured);
}

}  // namespace qv
