#pragma once
// A crash leaves a line: on a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) or an exception nobody caught, one line goes into the day's error
// log (ErrorLog.h) and to stderr before the program ends the way it would have
// without the handler (a sanitizer's or the debugger's own handler still runs).
// The signal path only makes async-signal-safe calls: the folder, the texts and
// the clock's offset are prepared when it is installed.
#include <QString>

namespace qv {

// Once at start, with the program folder; the account set and the operator of
// the line are read through the pointers at the time of the crash.
void InstallCrashLog(const QString& programDir, const int* accountId, const int* operatorId);

// The line a crash by `signal` writes, as the signal path builds it (tests).
QString CrashLogLine(int signal, long long unixSeconds, int accountId, int operatorId);

}  // namespace qv
