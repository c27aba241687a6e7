// A morning of logins on the real server: 64 operators log in at the same moment from one
// address; the time until the last is in, against the ideal of the same run: 64 × one login's
// time on the idle server divided by the password hashes that run at once; and against the
// same 64 password checks run in this process on as many threads as hashes run at once (what
// the machine's hashing allows when it is busy with other work).
// Exit 1 when a login fails or is refused.
//   bench_server_logins [--clients 64] [--rounds 3]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "server/storage/PasswordHash.h"
#include "tests/e2e/server/E2eFixture.h"

using namespace qv;
using namespace qv::test;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kPassword = "Bench-morning-1";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Seconds for `count` password checks on `threads` threads, without the server.
double ChecksDirectly(int count, int threads) {
    const std::string hash = server::HashPassword(kPassword);
    std::atomic<int> next{0};
    const auto t0 = Clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            while (next++ < count) (void)server::VerifyPassword(hash, kPassword);
        });
    for (auto& w : workers) w.join();
    return Seconds(Clock::now() - t0);
}

// Seconds from the common start until the last of the operators is in; -1 when one was not.
double AllAtOnce(const ServerProcess& server, const std::vector<int>& ids, int* refused) {
    std::atomic<int> ready{0}, failed{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> clients;
    std::vector<double> done(ids.size(), 0);
    Clock::time_point start;
    for (size_t i = 0; i < ids.size(); ++i) {
        clients.emplace_back([&, i] {
            QvClient c(server.baseUrl());
            c.guid = "{0F8FAD5B-D9CB-469F-A165-" + std::to_string(300000000000 + i) + "}";
            ++ready;
            while (!go) std::this_thread::yield();
            if (c.login(1, ids[i], kPassword).str("myresult") != "0") ++failed;
            done[i] = Seconds(Clock::now() - start);
        });
    }
    while (ready < static_cast<int>(ids.size())) std::this_thread::yield();
    start = Clock::now();
    go = true;
    for (auto& t : clients) t.join();
    *refused = failed.load();
    return failed > 0 ? -1 : *std::max_element(done.begin(), done.end());
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int clients = 64, rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--clients")) clients = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const int hashes = server::DefaultPasswordHashingParallel();
    ConfiguredServer s("password_hash_parallel = " + std::to_string(hashes) + "\n");
    if (!s.process->running()) {
        std::printf("server did not start: %s\n", s.process->output().c_str());
        return 1;
    }
    const std::vector<int> ids = AddOperators(*s.process, "bench-morning-", clients, kPassword);

    // One login at a time on the idle server (the first warms the server up).
    std::vector<double> single;
    for (int n = 0; n < 10; ++n) {
        QvClient c(s.process->baseUrl());
        const auto t0 = Clock::now();
        if (c.login(1, ids[static_cast<size_t>(n) % ids.size()], kPassword).str("myresult") != "0") {
            std::printf("a single login failed\n");
            return 1;
        }
        if (n > 0) single.push_back(Seconds(Clock::now() - t0));
    }
    const double one = Median(single);
    const double ideal = clients * one / hashes;

    // The rounds of both take turns, so that the machine's other work weighs on both alike.
    std::vector<double> together, direct;
    for (int r = 0; r < rounds; ++r) {
        int refused = 0;
        const double t = AllAtOnce(*s.process, ids, &refused);
        if (t < 0) {
            std::printf("round %d: %d of %d logins were not let in\n", r + 1, refused, clients);
            return 1;
        }
        together.push_back(t);
        direct.push_back(ChecksDirectly(clients, hashes));
    }
    const double last = Median(together);
    const double checks = Median(direct);
    std::printf("%d operators logging in at once from one address, %d hashes at once:\n", clients, hashes);
    std::printf("  one login on the idle server (median of 9):       %8.3f s\n", one);
    std::printf("  ideal: %d x one login / %d hashes:                  %8.3f s (anchor)\n", clients, hashes, ideal);
    std::printf("  until the last is in (median of %d rounds):        %8.3f s\n", rounds, last);
    std::printf("  ratio last in / ideal:                             %8.2f\n", last / ideal);
    std::printf("  %d checks on %d threads in this process (median):  %8.3f s (anchor)\n", clients, hashes, checks);
    std::printf("  ratio last in / checks in this process:            %8.2f\n", last / checks);
    return 0;
}
