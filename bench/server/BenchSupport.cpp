/*
 * Runs the parts shared by the server benchmarks: it prepares a data folder full of owners, starts
 * the anchor as a child process, drives both servers with the same number of client threads and
 * prints the two results side by side. A line of results is built up turn by turn: each turn runs
 * the load against one server and reads that process's CPU time just before and just after, and
 * the sums and per-turn ratios gather in a Line that is printed at the end. The folder has to be
 * filled while no server runs on it, and both servers must be up before the turns begin, since
 * their process ids are needed for the CPU figures.
 */
#include "bench/server/BenchSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <latch>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "server/storage/Database.h"
#include "tests/e2e/server/ServerProcess.h"

#ifndef QV_ANCHOR_BINARY
#error "QV_ANCHOR_BINARY must name the bench_http_anchor program"
#endif

namespace qv::bench {

using Clock = std::chrono::steady_clock;

// Failure does not throw: port_ is set only once the child's "listening on" line has been read, so
// after any earlier exit running() is false.
AnchorProcess::AnchorProcess(const std::string& reply, int threads) {
    char tmpl[] = "/tmp/qv-bench-anchor-XXXXXX";
    const int fd = ::mkstemp(tmpl);
    if (fd < 0) return;
    ::close(fd);
    // Stored before anything else can fail, so the destructor removes the file on the early
    // returns below too.
    replyFile_ = tmpl;
    std::ofstream(replyFile_, std::ios::binary) << reply;
    int out[2];
    // With O_CLOEXEC both pipe ends vanish in the child at exec; only the copy that dup2 puts on
    // descriptor 1 stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    // Both argument strings are built before the fork, so the child has nothing to allocate
    // between fork and exec.
    const std::string threadText = std::to_string(threads);
    const std::string file = replyFile_.string();
    // The child asks for SIGTERM when its parent dies, so a benchmark cut short leaves no anchor
    // behind. If exec fails it exits with 127, which the parent notices as the end of the pipe.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(out[1], 1);
        ::execl(QV_ANCHOR_BINARY, QV_ANCHOR_BINARY, file.c_str(), threadText.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    const std::regex listening("listening on [0-9.]+:([0-9]+)");
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    char buf[256];
    while (Clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // Waits at most 200 ms at a time, so a silent child cannot hold the loop much past the 10
        // second deadline.
        if (::poll(&p, 1, 200) <= 0) continue;
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        // The parent has closed its own write end, so 0 bytes means the child has gone without
        // announcing a port.
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        std::smatch m;
        if (std::regex_search(text, m, listening)) {
            port_ = std::stoi(m[1]);
            break;
        }
    }
    ::close(out[0]);
}

// Waits for the child to end before deleting the reply file, which also leaves no zombie process.
AnchorProcess::~AnchorProcess() {
    // The check matters: pid_ is -1 when no child was started, and kill(-1) would signal every
    // process the user may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    if (!replyFile_.empty()) std::filesystem::remove(replyFile_, ec);
}

// Ends where the anchor's address pattern expects a method name and a closing slash, which the
// caller appends.
std::string AnchorProcess::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/QRVSrv/22.2/TServerMethods1/";
}

bool WriteOwners(const std::filesystem::path& accountFile, int64_t owners) {
    server::Connection c;
    if (!server::Connection::Open(accountFile, false, &c)) return false;
    server::Transaction tx(c);
    if (!tx.begun()) return false;
    if (!c.exec("INSERT INTO aa_department(name, namecode, useflag) VALUES('东区', 'DQ', 0), ('西区', 'XQ', 0), "
                "('南区', 'NQ', 0), ('北区', 'BQ', 0), ('中区', 'ZQ', 0)"))
        return false;
    if (!c.exec("INSERT INTO aa_housetype(parentid, name, namecode, tablecode, levelcode) VALUES(0, '住宅', 'ZZ', 'T1', "
                "'01'), (0, '商铺', 'SP', 'T2', '02'), (0, '车位', 'CW', 'T3', '03')"))
        return false;
    // Owner i gets its values from i alone: owner 7 has code YZ7, phone 13800000007, category 2
    // and area 3. Every i divisible by 10 gets useflag 1, and OwnerInUseKey relies on that:
    // position 8 gives key 9, position 9 gives key 11. The recursion starts from row 1 whatever
    // the bound is, so owners should be at least 1.
    server::Stmt owners_(c, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "INSERT INTO aa_house(name, namecode, tablecode, phone, housetypeid, departmentid, marea, "
                           "units, floors, useflag, birthday, remark) "
                           "SELECT '业主' || i, 'YZ' || i, 'B' || (10000000 + i), '138' || printf('%08d', i), "
                           "1 + i % 3, 1 + i % 5, 88.5, 1, 3, CASE WHEN i % 10 = 0 THEN 1 ELSE 0 END, "
                           "'1980-05-06', '' FROM n");
    owners_.bind(1, owners);
    if (!owners_.run()) return false;
    return tx.commit().ok();
}

// Returns 0 when the stat file cannot be read, for instance because the process has ended. Callers
// use the difference of two readings.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // After the command in parentheses: state is field 3, utime and stime are fields 14 and 15.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    // Skips the parenthesis and the space after it, so the first word read is field 3. Searching
    // from the end matters because the command name may itself contain spaces or parentheses.
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i)
        if (i >= 14) ticks += std::atof(f.c_str());
    // The kernel counts in clock ticks: at 100 ticks a second, 150 user and 50 system ticks make
    // 2.0 seconds.
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// request is called from several threads at once; the client number tells them apart, so state
// kept per client needs no lock.
Load RunLoad(int clients, double seconds, const std::function<std::string(int, int64_t)>& request) {
    std::atomic<int64_t> done{0}, failed{0};
    std::mutex errorMutex;
    std::string firstError;
    // One place more than there are clients, for the calling thread: no client passes before the
    // deadline below is set.
    std::latch start(clients + 1);
    Clock::time_point deadline;
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            int64_t n = 0;
            // Checked only between requests, so one begun just before the deadline still runs to
            // its end and is counted.
            while (Clock::now() < deadline) {
                const std::string why = request(t, n++);
                if (why.empty()) {
                    done.fetch_add(1, std::memory_order_relaxed);
                } else {
                    failed.fetch_add(1, std::memory_order_relaxed);
                    std::lock_guard<std::mutex> lock(errorMutex);
                    if (firstError.empty()) firstError = why;
                }
            }
        });
    const auto t0 = Clock::now();
    deadline = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    start.arrive_and_wait();
    for (auto& th : threads) th.join();
    Load load;
    // Measured after the joins, so the rate is divided by the time really taken, including
    // requests that ran past the deadline.
    load.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    load.requests = done.load();
    load.errors = failed.load();
    load.firstError = firstError;
    return load;
}

namespace {

constexpr double kSlice = 1.0;

void Add(Load* total, const Load& part, double cpu) {
    total->requests += part.requests;
    total->errors += part.errors;
    total->seconds += part.seconds;
    total->cpuSeconds += cpu;
    if (total->firstError.empty()) total->firstError = part.firstError;
}

}  // namespace

void TakeTurns(int clients, double seconds, pid_t oursPid, const Request& ours, pid_t anchorPid, const Request& anchor,
               Line* line) {
    // The last turn is shortened to fit: 2.5 seconds gives turns of 1, 1 and 0.5. The small
    // tolerance keeps a rounding remainder from adding a turn of almost no length.
    for (double done = 0; done < seconds - 1e-9; done += kSlice) {
        const double slice = std::min(kSlice, seconds - done);
        double cpu = CpuSeconds(oursPid);
        const Load oursPart = RunLoad(clients, slice, ours);
        Add(&line->ours, oursPart, CpuSeconds(oursPid) - cpu);
        cpu = CpuSeconds(anchorPid);
        const Load anchorPart = RunLoad(clients, slice, anchor);
        Add(&line->anchor, anchorPart, CpuSeconds(anchorPid) - cpu);
        // A turn in which the anchor answered nothing right has no ratio and is left out, so there
        // may be fewer ratios than turns.
        if (anchorPart.perSecond() > 0) line->turnRatios.push_back(oursPart.perSecond() / anchorPart.perSecond());
    }
}

// target must not be null, as its first character is read; pass "" for none.
void Print(const Line& l, const char* target) {
    std::printf("  %-44s ours %8.0f/s  anchor %8.0f/s  ratio %.3f  errors %lld/%lld%s%s\n", l.name, l.ours.perSecond(),
                l.anchor.perSecond(), l.anchor.perSecond() > 0 ? l.ours.perSecond() / l.anchor.perSecond() : 0.0,
                static_cast<long long>(l.ours.errors), static_cast<long long>(l.anchor.errors), target[0] ? "  " : "",
                target);
    std::printf("  %-44s median of %zu turns' ratios %.3f; CPU per request: ours %.0f us, anchor %.0f us\n", "",
                l.turnRatios.size(), Median(l.turnRatios), l.ours.cpuMicrosPerRequest(), l.anchor.cpuMicrosPerRequest());
    if (!l.ours.firstError.empty()) std::printf("    first wrong reply (ours): %.300s\n", l.ours.firstError.c_str());
    if (!l.anchor.firstError.empty()) std::printf("    first wrong reply (anchor): %.300s\n", l.anchor.firstError.c_str());
    std::fflush(stdout);
}

std::filesystem::path PreparedDataFolder(int64_t owners, double* fillSeconds, const std::string& program) {
    const std::filesystem::path dir = test::NewTempPath("qv-bench");
    {
        // The server creates the folder's databases on its first start; it is stopped before
        // WriteOwners opens the account file directly.
        test::ServerProcess first({"--admin-password", kPassword}, dir, program);
        if (!first.running()) return {};
        first.stop();
    }
    const auto t0 = Clock::now();
    const bool ok = WriteOwners(dir / "accounts" / "act_1.db", owners);
    // Covers only the writing of the owners, not the server's start, and is set even when the
    // writing failed.
    if (fillSeconds) *fillSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        return {};
    }
    // From here the folder belongs to the caller; nothing here deletes it after success.
    return dir;
}

std::string ReadBody(int page, const char* table, const char* condition, const char* sort) {
    test::Json b;
    b["loginflag"] = "0";
    b["accountid"] = "1";
    b["opid"] = "1";
    b["flag"] = "1";
    b["tablename"] = table;
    b["fldname"] = "*";
    b["sort"] = sort;
    // The page travels as text like every other value of the body: page 3 is sent as "3".
    b["curpage"] = std::to_string(page);
    b["condition"] = condition;
    return b.dump();
}

std::string SmallReadBody() { return ReadBody(1, "aa_department a", " 1=1 and a.useflag=0", "departmentid asc"); }

test::Reply ParseReply(const std::string& raw) {
    test::Reply r;
    r.raw = raw;
    r.status = 200;
    // Parsing without exceptions: malformed text gives a value that is not an object, so result
    // stays as it was and only raw tells what came.
    test::Json j = test::Json::parse(raw, nullptr, false);
    // Accepts an object whose first member is an array starting with an object, and takes that
    // inner object as the result.
    if (j.is_object() && !j.empty() && j.begin()->is_array() && !j.begin()->empty() && (*j.begin())[0].is_object())
        r.result = (*j.begin())[0];
    return r;
}

// Also gives -1 when the first value is held as something other than a 64-bit integer.
int64_t FirstKey(const MemTable& t) {
    if (t.recordCount() == 0 || t.fieldCount() == 0) return -1;
    const Value& v = t.valueAt(0, 0);
    return std::holds_alternative<int64_t>(v) ? std::get<int64_t>(v) : -1;
}

// Sorts its own copy, so the caller's order stays. For an even count it takes the upper of the two
// middle values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Mean(const std::vector<double>& v) {
    if (v.empty()) return 0;
    double s = 0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
}

}  // namespace qv::bench
