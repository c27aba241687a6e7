// What a costly condition costs the real server, each figure beside its anchor from the same run
// (2000 receipts, 100 000 lines):
//   - the read whose condition nests five correlated "exists" (refused), against a plain read
//     of ten receipts by the same operator;
//   - a read within the nesting that visits every pair of lines, stopped at a time limit of
//     --limit seconds, against that limit;
//   - another operator's login and plain read while one session has 64 such reads running or
//     waiting (on a server whose limit outlasts the run), against the same login and read on
//     that server idle.
// Exit 1 when an anchor or a figure fails (a refused plain read, an answered costly one).
//   bench_costly_condition [--rounds 5] [--limit 5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/server/CostlyConditions.h"

using namespace qv;
using namespace qv::test;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kPassword = "bench-Pw1";
constexpr const char* kPlainCondition = "a.saleid<=10";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool Answered(const Reply& r) { return r.ok() && r.str("msg").empty() && r.str("datacount") == "10"; }

// An operator logs in and reads ten receipts: its seconds, or -1 when either failed.
double LoginAndRead(const ServerProcess& server, int op, const std::string& password) {
    const auto t0 = Clock::now();
    QvClient c(server.baseUrl());
    if (c.login(1, op, password).str("myresult") != "0") return -1;
    if (!Answered(c.read("ss_sale a", "saleid", kPlainCondition, "", 1))) return -1;
    return Seconds(Clock::now() - t0);
}

// A server with this time limit and 2000 receipts of 100 000 lines.
std::unique_ptr<ServerProcess> Started(int limit) {
    const std::filesystem::path config = NewTempPath("qv-bench-costly") += ".conf";
    std::FILE* f = std::fopen(config.c_str(), "w");
    if (!f) return nullptr;
    std::fprintf(f, "query_timeout_seconds=%d\n", limit);
    std::fclose(f);
    auto server = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--config", config.string(), "--admin-password", kPassword});
    server->ownFile(config);
    if (!server->running()) {
        std::printf("server did not start: %s\n", server->output().c_str());
        return nullptr;
    }
    SeedReceiptLines(*server, 2000, 100000);
    return server;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int rounds = 5, limit = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--limit")) limit = std::max(1, std::atoi(argv[i + 1]));
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // The figures beside the 64 come from a server of their own with a long limit: the 64 stay
    // outstanding while the other operator is measured, until their sockets close.
    auto limited = Started(limit), patient = Started(600);
    if (!limited || !patient) return 1;
    ServerProcess& server = *limited;
    const int reader = AddReceiptReader(server, "bench-r", kPassword);
    QvClient c(server.baseUrl());
    const int slowReader = AddReceiptReader(*patient, "bench-r", kPassword);
    const int other = AddReceiptReader(*patient, "bench-o", kPassword);
    QvClient slow(patient->baseUrl());
    if (!reader || !other || !slowReader || c.login(1, reader, kPassword).str("myresult") != "0" ||
        slow.login(1, slowReader, kPassword).str("myresult") != "0") {
        std::printf("no operators\n");
        return 1;
    }
    int failures = 0;

    {
        std::vector<double> refused, plain;
        for (int i = 0; i < rounds; ++i) {
            auto t0 = Clock::now();
            const Reply deep = c.read("ss_sale a", "saleid", NestedExists(5), "", 1);
            refused.push_back(Seconds(Clock::now() - t0));
            if (deep.str("msg").empty()) ++failures;
            t0 = Clock::now();
            if (!Answered(c.read("ss_sale a", "saleid", kPlainCondition, "", 1))) ++failures;
            plain.push_back(Seconds(Clock::now() - t0));
        }
        std::printf("five correlated exists inside each other (median of %d):\n", rounds);
        std::printf("  refused:                      %9.4f s\n", Median(refused));
        std::printf("  a plain read of 10 receipts:  %9.4f s (anchor)\n", Median(plain));
        std::printf("  ratio refused/plain:          %9.2f\n", Median(refused) / Median(plain));
    }

    {
        const auto t0 = Clock::now();
        const Reply cross = c.read("ss_saledetail a", "saledetailid", kCrossCondition, "", 1);
        const double stopped = Seconds(Clock::now() - t0);
        if (cross.str("msg").empty()) ++failures;
        std::printf("a condition within the nesting visiting 10^10 pairs of lines:\n");
        std::printf("  stopped after:                %9.3f s (%s)\n", stopped, cross.str("msg").c_str());
        std::printf("  the time limit:               %9d s (anchor)\n", limit);
        std::printf("  ratio stopped/limit:          %9.2f\n", stopped / limit);
    }

    {
        std::vector<double> idle;
        for (int i = 0; i < rounds; ++i) idle.push_back(LoginAndRead(*patient, other, kPassword));
        const std::string cookie = SessionCookieOf(slow);
        std::vector<RawSocket> sockets;
        for (int i = 0; i < 64; ++i) {
            sockets.emplace_back(patient->port());
            sockets.back().send(RawRead(slow, cookie, "ss_saledetail a", kCrossCondition));
        }
        std::vector<double> beside;
        for (int i = 0; i < rounds; ++i) beside.push_back(LoginAndRead(*patient, other, kPassword));
        size_t answeredMeanwhile = 0;
        for (auto& s : sockets) answeredMeanwhile += s.readable(std::chrono::milliseconds(0)) ? 1 : 0;
        for (auto& s : sockets) s.close();
        const bool failed = std::min(*std::min_element(idle.begin(), idle.end()),
                                     *std::min_element(beside.begin(), beside.end())) < 0;
        std::printf("another operator's login and read of 10 receipts (median of %d):\n", rounds);
        if (failed) {
            std::printf("  a login or read failed\n");
            return 1;
        }
        std::printf("  beside 64 costly reads of one session: %9.3f s (%zu of the 64 answered meanwhile)\n",
                    Median(beside), answeredMeanwhile);
        std::printf("  on the idle server:                    %9.3f s (anchor)\n", Median(idle));
        std::printf("  ratio beside/idle:                     %9.2f\n", Median(beside) / Median(idle));
    }
    return failures ? 1 : 0;
}
