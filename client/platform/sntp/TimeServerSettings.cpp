/*
 * Reads the time server's host, port and timeout from an ini file, starting from the defaults and
 * replacing what the file names.
 */
#include "client/platform/sntp/TimeServerSettings.h"

#include <QFile>
#include <QSettings>

namespace qv::sntp {
namespace {

// " 123 " gives 123; "abc" and an empty value give -1.
int ReadInt(const QSettings& s, const QString& key, int fallback) {
    if (!s.contains(key)) return fallback;
    bool ok = false;
    const int v = s.value(key).toString().trimmed().toInt(&ok);
    return ok ? v : -1;
}

}  // namespace

TimeServerSettings LoadTimeServerSettings(const QString& iniPath) {
    TimeServerSettings out;
    if (!QFile::exists(iniPath)) return out;
    const QSettings s(iniPath, QSettings::IniFormat);
    const QString hostKey = QStringLiteral("Other/timeserver");
    // A key with an empty value gives an empty host, which QuerySntp rejects.
    if (s.contains(hostKey)) out.host = s.value(hostKey).toString().trimmed().toStdString();
    out.port = ReadInt(s, QStringLiteral("Other/timeserverport"), out.port);
    out.timeoutMs = ReadInt(s, QStringLiteral("Other/timeservertimeout"), out.timeoutMs);
    return out;
}

}  // namespace qv::sntp
