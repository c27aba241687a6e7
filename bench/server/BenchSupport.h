#pragma once
// Parts of the server benchmark: the anchor program, owners written straight into the file of a
// stopped server, and the load of many clients for a fixed time.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/MemTable.h"
#include "tests/e2e/server/QvClient.h"

namespace qv::bench {

inline constexpr const char* kPassword = "bench-pw";

struct BenchOptions {
    double seconds = 10;  // per figure
    std::vector<int64_t> sizes = {10000, 100000, 1000000};
    bool throughput = true;
    bool pages = true;
};

// The two parts of the benchmark; 0 when every reply was right.
int RunThroughput(const BenchOptions& options);
int RunPageTurns(const BenchOptions& options);

// bench_http_anchor answering every request with `reply`; stopped (SIGTERM) when destroyed.
class AnchorProcess {
public:
    AnchorProcess(const std::string& reply, int threads);
    ~AnchorProcess();
    AnchorProcess(const AnchorProcess&) = delete;
    AnchorProcess& operator=(const AnchorProcess&) = delete;
    bool running() const { return port_ > 0; }
    std::string baseUrl() const;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::filesystem::path replyFile_;
};

// Five residential areas, three house categories and `owners` owners (one in ten out of use,
// spread over the areas and categories) in the account set's file, in one transaction.
bool WriteOwners(const std::filesystem::path& accountFile, int64_t owners);

// CPU time (user and system) the process has used so far, in seconds.
double CpuSeconds(pid_t pid);

struct Load {
    int64_t requests = 0;  // answered right
    int64_t errors = 0;    // anything else
    double seconds = 0;
    double cpuSeconds = 0;  // of the server process while it ran
    double cpuMicrosPerRequest() const { return requests > 0 ? cpuSeconds * 1e6 / static_cast<double>(requests) : 0; }
    std::string firstError;
    double perSecond() const { return seconds > 0 ? static_cast<double>(requests) / seconds : 0; }
};

// `clients` threads, started together, each calling request(client, n) for n = 0, 1, … until
// `seconds` have passed. request returns "" for a right reply, else what was wrong.
Load RunLoad(int clients, double seconds, const std::function<std::string(int, int64_t)>& request);

// A figure of ours beside its anchor, each of the loads that took turns, and the ratio of each
// turn of ours to the anchor's turn after it.
struct Line {
    const char* name;
    Load ours, anchor;
    std::vector<double> turnRatios;
};

// Ours and the anchor take turns, a second each, `clients` threads each turn, until each had
// `seconds`: whatever else the machine does meanwhile weighs on both alike.
using Request = std::function<std::string(int, int64_t)>;
void TakeTurns(int clients, double seconds, pid_t oursPid, const Request& ours, pid_t anchorPid, const Request& anchor,
               Line* line);
// Both figures, their ratio (and the median of the turns' ratios, which a burst of other work
// on the machine during a few turns does not move), errors and CPU per request; `target` follows
// when not empty.
void Print(const Line& l, const char* target);

// A data folder (new, under the temporary folder) made by the server itself (`program`, this
// build's when empty), whose account set then gets `owners` owners (WriteOwners) while the server
// is stopped. Empty on failure.
std::filesystem::path PreparedDataFolder(int64_t owners, double* fillSeconds, const std::string& program = {});

// The body of an "AA_GetPackData/" read of operator 1 in account set 1: page `page` of `table`.
std::string ReadBody(int page, const char* table, const char* condition, const char* sort);
// The small read of the benchmarks: the 5 areas of aa_department.
std::string SmallReadBody();

// A reply as QvClient would have parsed it.
test::Reply ParseReply(const std::string& raw);

// The key of the owner at `position` (0-based) of the owners in use, in key order: every tenth
// owner is out of use.
inline int64_t OwnerInUseKey(int64_t position) { return position / 9 * 10 + position % 9 + 1; }

// The first column of the first row as a whole number (-1 when there is none).
int64_t FirstKey(const MemTable& t);

double Median(std::vector<double> v);
double Mean(const std::vector<double>& v);

}  // namespace qv::bench
