/*
 * Turns a fatal signal or an uncaught exception into one line of the day's log file, then lets the
 * process die. InstallCrashLog fills gState while the program still runs normally. OnFatalSignal
 * and OnTerminate later meet in WriteCrashLine, which formats the text in a stack buffer and
 * writes it with plain system calls. Afterwards each hands on to the handler that was in place
 * before installation. CrashLogLine runs the same formatting without a crash.
 */
#include "client/core/errorlog/CrashLog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <atomic>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>

#include "common/DateTime.h"

namespace qv {

namespace {

// The position of a signal here is also its index in State::previous.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxPath = 4096;

// Written by InstallCrashLog alone. An empty folder means that a crash leaves only the note on
// stderr.
struct State {
    char folder[kMaxPath] = {};  // ".../ErrorLog/" in the file system's encoding
    long utcOffset = 0;         // seconds east of UTC when installed (the log's times are local)
    const int* accountId = nullptr;
    const int* operatorId = nullptr;
    struct sigaction previous[sizeof(kSignals) / sizeof(kSignals[0])] = {};
    std::terminate_handler previousTerminate = nullptr;
};

State gState;
// Never reset: the SIGABRT that std::abort raises at the end of OnTerminate finds it set and adds
// no second line.
std::atomic<bool> gWriting{false};

// A UTF-16LE buffer filled without allocating.
struct Line {
    // Each add stops at 511 units and drops the rest; n is the length, as no terminator is
    // written.
    char16_t text[512];
    int n = 0;
    void add(const char16_t* s) {
        while (*s && n < 511) text[n++] = *s++;
    }
    void addAscii(const char* s) {
        while (*s && n < 511) text[n++] = static_cast<unsigned char>(*s++);
    }
    // Collects the digits last one first, pads with zeros, then copies them out backwards: 7 with
    // width 2 is stored as '7', '0' and comes out as "07".
    void addNumber(long long v, int width = 0) {
        char digits[24];
        int d = 0;
        const bool negative = v < 0;
        // Negating in unsigned arithmetic avoids the overflow that the smallest long long would
        // cause.
        unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        do {
            digits[d++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u && d < 23);
        while (d < width && d < 23) digits[d++] = '0';
        if (negative && n < 511) text[n++] = u'-';
        while (d > 0 && n < 511) text[n++] = static_cast<unsigned char>(digits[--d]);
    }
};

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "SIGNAL";
    }
}

struct Stamp {
    int y, mo, d, h, mi, s;
};

// C++ division rounds towards zero, so times before 1970 need the correction: second 0 at offset
// -3600 gives days 0 and rest -3600, which becomes day -1 and 82800, that is 23:00.
Stamp LocalStamp(long long unixSeconds) {
    const long long local = unixSeconds + gState.utcOffset;
    long long days = local / 86400, rest = local % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    Stamp st{};
    // Plain arithmetic, no allocation: safe inside a signal handler.
    CivilFromDays(days, st.y, st.mo, st.d);
    st.h = static_cast<int>(rest / 3600);
    st.mi = static_cast<int>(rest / 60 % 60);
    st.s = static_cast<int>(rest % 60);
    return st;
}

// Keeps the field order of WriteErrorLog, since both write to the same daily file. A sig of 0
// stands for an uncaught exception, and only then is `what` used.
void BuildLine(Line& l, int sig, const Stamp& t, int accountId, int operatorId, const char* what) {
    l.add(u"opflag：0\tactid：");
    l.addNumber(accountId);
    l.add(u"\topid：");
    l.addNumber(operatorId);
    l.add(u"\toptime：[");
    l.addNumber(t.y, 4);
    l.add(u"-");
    l.addNumber(t.mo, 2);
    l.add(u"-");
    l.addNumber(t.d, 2);
    l.add(u" ");
    l.addNumber(t.h, 2);
    l.add(u":");
    l.addNumber(t.mi, 2);
    l.add(u":");
    l.addNumber(t.s, 2);
    l.add(u"]\tcode：C_");
    l.addAscii(sig ? SignalName(sig) : "TERMINATE");
    l.add(u"\tmsg：");
    if (sig) {
        l.add(u"程序异常终止（信号 ");
        l.addNumber(sig);
        l.add(u" ");
        l.addAscii(SignalName(sig));
        l.add(u"）");
    } else {
        l.add(u"程序异常终止（未处理的异常");
        if (what && *what) {
            l.add(u"：");
            l.addAscii(what);  // ASCII of what() only: no conversion in a crash
        }
        l.add(u"）");
    }
    l.add(u"\r\n");
}

// One write may take only part of the data, so it goes on from where the last one stopped; an
// error ends it quietly.
void WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t w = ::write(fd, p, size);
        if (w <= 0) return;
        p += w;
        size -= static_cast<size_t>(w);
    }
}

void WriteCrashLine(int sig, const char* what) {
    if (gWriting.exchange(true)) return;  // once, however many threads fall
    const long long now = static_cast<long long>(::time(nullptr));
    const Stamp t = LocalStamp(now);
    Line l;
    BuildLine(l, sig, t, gState.accountId ? *gState.accountId : 0, gState.operatorId ? *gState.operatorId : 0, what);

    // stderr gets a short note too: the folder might be unwritable.
    const char* name = sig ? SignalName(sig) : "uncaught exception";
    for (const char* part : {"quorvel: fatal error (", name, "), a line goes to the error log\n"})
        WriteAll(STDERR_FILENO, part, std::strlen(part));

    if (!gState.folder[0]) return;
    // The folder with its terminator fits in kMaxPath, and "yyyy-mm-dd.txt" with its own needs 15
    // of the 32 extra bytes.
    char path[kMaxPath + 32];
    size_t len = std::strlen(gState.folder);
    std::memcpy(path, gState.folder, len);
    char date[16];
    int k = 0;
    const int parts[] = {t.y, t.mo, t.d};
    const int widths[] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        if (i) date[k++] = '-';
        // Fills each number from its right end: month 7 puts '7' in the second place, then '0' in
        // the first.
        for (int w = widths[i] - 1, v = parts[i]; w >= 0; --w) {
            date[k + w] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        k += widths[i];
    }
    // The fifth byte is the terminator, which the strlen below relies on.
    std::memcpy(date + k, ".txt", 5);
    std::memcpy(path + len, date, std::strlen(date) + 1);
    ::mkdir(gState.folder, 0755);
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size == 0) WriteAll(fd, "\xFF\xFE", 2);
    // Low byte first, whatever the machine's order: 'A' (0x0041) becomes 41 00.
    unsigned char bytes[sizeof(l.text)];
    for (int i = 0; i < l.n; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(l.text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(l.text[i] >> 8);
    }
    WriteAll(fd, bytes, static_cast<size_t>(l.n) * 2);
    ::fsync(fd);
    ::close(fd);
}

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
    WriteCrashLine(sig, nullptr);
    // Then whatever would have happened without us: the previous handler, else the default.
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
        if (kSignals[i] != sig) continue;
        // Putting the saved action back first means that the same signal, raised again inside the
        // previous handler, no longer comes here.
        const struct sigaction& prev = gState.previous[i];
        ::sigaction(sig, &prev, nullptr);
        // SA_SIGINFO tells which of the two handler forms the saved action holds.
        if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
            prev.sa_sigaction(sig, info, context);
            return;
        }
        // An ignored signal is treated like a default one: the loop runs out and the signal is
        // raised again with its default action.
        if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler) {
            prev.sa_handler(sig);
            return;
        }
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void OnTerminate() {
    const char* what = nullptr;
    // Declared outside the try block because `what` points into it until the line is written.
    std::string text;
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            text = ex.what();
            for (char& c : text)
                if (static_cast<unsigned char>(c) >= 0x80) c = '?';
            what = text.c_str();
        } catch (...) {
        }
    }
    WriteCrashLine(0, what);
    if (gState.previousTerminate) gState.previousTerminate();
    std::abort();
}

}  // namespace

// Uses the offset in gState, so before InstallCrashLog has run the time is UTC.
QString CrashLogLine(int signal, long long unixSeconds, int accountId, int operatorId) {
    Line l;
    BuildLine(l, signal, LocalStamp(unixSeconds), accountId, operatorId, nullptr);
    return QString::fromUtf16(l.text, l.n);
}

// The two pointers are kept and read at the crash, so their targets must live as long as the
// process. Call it once: a second call would save OnFatalSignal as its own predecessor, and it
// would then call itself without end.
void InstallCrashLog(const QString& programDir, const int* accountId, const int* operatorId) {
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(programDir) + QStringLiteral("/ErrorLog/"));
    // The strict comparison leaves room for the terminator; a longer path leaves the folder empty.
    if (folder.size() < kMaxPath) std::memcpy(gState.folder, folder.constData(), static_cast<size_t>(folder.size()) + 1);
    gState.utcOffset = QDateTime::currentDateTime().offsetFromUtc();
    gState.accountId = accountId;
    gState.operatorId = operatorId;
    // A stack of its own, so that an overflowed stack still gets its line.
    static char altStack[64 * 1024];
    // An alternate stack belongs to the calling thread alone; SA_ONSTACK below makes the handler
    // use it.
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Comes after gState is filled, since a signal may arrive as soon as its handler is in place.
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        ::sigaction(kSignals[i], &action, &gState.previous[i]);
    gState.previousTerminate = std::set_terminate(OnTerminate);
}

}  // namespace qv
