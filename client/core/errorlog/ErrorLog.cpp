/*
 * Appends one error line to the day's log file. WriteErrorLog builds the whole line first, then
 * under a process-wide mutex checks whether the file is new and writes the mark, if needed, and
 * the text in one call. Any failure just ends the call.
 */
#include "client/core/errorlog/ErrorLog.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace qv {

namespace {

// A character beyond U+FFFF goes out as its two surrogates, so four bytes.
QByteArray Utf16Le(const QString& s) {
    QByteArray bytes;
    bytes.reserve(s.size() * 2);
    for (QChar c : s) {
        const char16_t u = c.unicode();
        bytes.append(static_cast<char>(u & 0xFF));
        bytes.append(static_cast<char>(u >> 8));
    }
    return bytes;
}

// Lines of two threads must not interleave, nor two first calls of a day both
// write the byte order mark.
QMutex& LogMutex() {
    static QMutex m;
    return m;
}

}  // namespace

void WriteErrorLog(const QString& programDir, int opflag, int actid, int opid, const QString& code,
                   const QString& msg, const QDateTime& now) {
    try {
        const QString line = QStringLiteral("opflag：") + QString::number(opflag) + u'\t' + QStringLiteral("actid：") +
                             QString::number(actid) + u'\t' + QStringLiteral("opid：") + QString::number(opid) +
                             u'\t' + QStringLiteral("optime：[") + now.toString(u"yyyy-MM-dd hh:mm:ss") + u']' +
                             u'\t' + QStringLiteral("code：") + code + u'\t' + QStringLiteral("msg：") + msg +
                             QStringLiteral("\r\n");
        const QString folder = programDir + QStringLiteral("/ErrorLog/");
        // mkpath also succeeds when the folder is already there.
        if (!QDir().mkpath(folder)) return;
        // File name and optime both come from `now`, so a line from around midnight lands in the
        // file of its own date.
        const QString path = folder + now.date().toString(u"yyyy-MM-dd") + QStringLiteral(".txt");

        QMutexLocker lock(&LogMutex());
        QFile file(path);
        // A file that exists but is empty still needs its mark.
        const bool fresh = !file.exists() || file.size() == 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        QByteArray bytes;
        if (fresh) bytes.append("\xFF\xFE", 2);
        bytes.append(Utf16Le(line));
        file.write(bytes);
        file.close();
    } catch (...) {
    }
}

}  // namespace qv
