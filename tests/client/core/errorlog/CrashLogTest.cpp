/*
 * Checks that a crashing program leaves one readable line in the day's error log and still dies of
 * its signal. Each crash happens in a forked child, which installs the crash log on a temporary
 * folder; the parent reads the exit status and then decodes the file the child left behind. A
 * second test calls the line builder directly and compares its text with what the ordinary log
 * writer puts down for the same moment, so the two formats cannot drift apart.
 */
#include <gtest/gtest.h>

#include "tests/support/client/QStringPrinter.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "client/core/errorlog/CrashLog.h"
#include "client/core/errorlog/ErrorLog.h"

namespace {

// Decoding starts at index 2, behind the byte order mark, and takes the low byte first: 2D 4E
// gives U+4E2D. The casts to unsigned char matter because a signed byte above 127 would be
// sign-extended and spoil the other half.
QString Utf16LeText(const QByteArray& bytes) {
    QString s;
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
        s.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8))));
    return s;
}

// The crash log is given the addresses of these, not their values, so they must live as long as it
// is installed. They come back in the line as actid 3 and opid 12.
int gAccount = 3, gOperator = 12;

// The target is volatile so that the write through it is not dropped as a store nobody reads.
volatile int* NullTarget() {
    static volatile int* p = nullptr;
    return p;
}

// Runs `crash` in a child with the crash log installed on `dir`; the signal that ended it.
int CrashInChild(const QString& dir, void (*crash)()) {
    // The crash has to end a process of its own, or it would take the test run with it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        qv::InstallCrashLog(dir, &gAccount, &gOperator);
        // Nothing of the test framework may catch it: an exception leaving here ends the program.
        [crash]() noexcept { crash(); }();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal gives its positive number, a normal exit zero or a negative one. A child that
    // survives its crash function returns 0 here and so cannot match an expected signal.
    return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}

}  // namespace

TEST(CrashLog, AFatalSignalOrAnUncaughtExceptionLeavesOneLineAndStillEndsTheProgram) {
    // A sanitizer would take the signal first and end the child its own way.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own handler ends the child";
#endif
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer.
        void (*crash)();
        int signal;
        QString code, msg;
    } cases[] = {
        {"null pointer", [] { *NullTarget() = 1; }, SIGSEGV, QStringLiteral("C_SIGSEGV"),
         QStringLiteral("程序异常终止（信号 11 SIGSEGV）")},
        {"abort", [] { std::abort(); }, SIGABRT, QStringLiteral("C_SIGABRT"),
         QStringLiteral("程序异常终止（信号 6 SIGABRT）")},
        {"uncaught exception", [] { throw std::runtime_error("printer gone"); }, SIGABRT,
         QStringLiteral("C_TERMINATE"), QStringLiteral("程序异常终止（未处理的异常：printer gone）")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QTemporaryDir dir;
        const QString day = QDate::currentDate().toString(u"yyyy-MM-dd");
        // The child must still die of the original signal after the line is written. An uncaught
        // exception ends in abort and so in SIGABRT too, but its line has the code C_TERMINATE and
        // the exception's text.
        EXPECT_EQ(CrashInChild(dir.path(), k.crash), k.signal);
        QFile f(dir.path() + QStringLiteral("/ErrorLog/") + day + QStringLiteral(".txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QByteArray bytes = f.readAll();
        ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
        const QStringList lines = Utf16LeText(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << "one line, also when abort follows the exception";
        // The comparison stops after the date, because the time of the crash is not known
        // beforehand.
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("opflag：0\tactid：3\topid：12\toptime：[") + day))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tcode：") + k.code + QStringLiteral("\tmsg：") + k.msg))
            << lines[0].toStdString();
    }
}

// The date cases at the end have the line builder work out the calendar from seconds. 2024 has a
// 29 February, while 2100 is no leap year, so there 1 March follows 28 February.
TEST(CrashLog, TheCrashLineHasTheFormOfTheErrorLogsOwnLines) {
    // The same moment written by the ordinary writer and built by the signal path.
    QTemporaryDir dir;
    const QDateTime at(QDate(2026, 12, 16), QTime(23, 59, 58));
    qv::WriteErrorLog(dir.path(), 0, 7, 9, QStringLiteral("C_SIGSEGV"), QStringLiteral("程序异常终止（信号 11 SIGSEGV）"), at);
    QFile f(dir.path() + QStringLiteral("/ErrorLog/2026-12-16.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    qv::InstallCrashLog(dir.path(), &gAccount, &gOperator);  // takes the clock's offset
    // The installation above was made in the test process itself. The default actions are put back
    // so that a later crash here is not handled by a log set up on this test's temporary folder.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, SIG_DFL);
    // The whole file is compared, so the built line must include the closing line break but no
    // byte order mark.
    EXPECT_EQ(qv::CrashLogLine(SIGSEGV, at.toSecsSinceEpoch(), 7, 9), Utf16LeText(f.readAll()));
    // Leap days and the turn of a year.
    for (const QDateTime& t : {QDateTime(QDate(2024, 2, 29), QTime(0, 0, 1)), QDateTime(QDate(1999, 12, 31), QTime(12, 0, 0)),
                               QDateTime(QDate(2100, 3, 1), QTime(6, 7, 8))})
        EXPECT_TRUE(qv::CrashLogLine(SIGBUS, t.toSecsSinceEpoch(), 0, 0)
                        .contains(QStringLiteral("[") + t.toString(u"yyyy-MM-dd hh:mm:ss") + u']'))
            << t.toString().toStdString();
}
