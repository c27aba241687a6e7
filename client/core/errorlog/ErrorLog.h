#pragma once
// The local error log: one UTF-16LE text file per day, "ErrorLog/yyyy-mm-dd.txt"
// under the program folder, one tab-separated line per error. People read it
// with an editor; the client never reads it back.
#include <QDateTime>
#include <QString>

namespace qv {

// Appends "opflag：…\tactid：…\topid：…\toptime：[yyyy-mm-dd hh:mm:ss]\tcode：…\tmsg：…\r\n"
// to the day's file of `now`, creating the folder, and the file with its byte
// order mark, when missing. Never throws; a failure is dropped silently.
void WriteErrorLog(const QString& programDir, int opflag, int actid, int opid, const QString& code,
                   const QString& msg, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace qv
