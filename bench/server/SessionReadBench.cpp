// Small authenticated reads (the 5 rows of aa_department) over kept-alive connections, many of
// one session and of many sessions, through the real server against a reference build of the
// server (another program: the build of the commit before the time limit, the hang-up watch and
// the session share, see run-session-reads), the two taking turns a second at a time in the same
// run. Every reply is checked against the one its server gave first. Prints figures and ratios;
// asserts nothing.
//   bench_session_reads --reference PATH [--seconds 20] [--shape N]   (N: only the Nth load, from 1)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/BenchSupport.h"
#include "common/Cores.h"
#include "common/MemTable.h"
#include "tests/e2e/server/QvClient.h"
#include "tests/e2e/server/ServerProcess.h"

using namespace qv;
using namespace qv::bench;

namespace {

constexpr int64_t kOwners = 1000;  // the departments come with them (WriteOwners)
constexpr int kServerThreads = 64;  // the server's default http_threads
constexpr const char* kUsage = "usage: bench_session_reads --reference PATH [--seconds 20] [--shape N]\n";

struct Shape {
    const char* name;
    int sessions, connections;
    double target;  // the least ratio wanted, 0 for none
};

constexpr Shape kShapes[] = {
    {"10 sessions x 5 connections", 10, 5, 0.9},
    {"8 sessions x 1 connection", 8, 1, 0.9},
    {"1 session x 50 connections", 1, 50, 0},
};

// One server (ours or the reference) with its own data folder, and the clients of one shape:
// each session logged in once, its further connections carrying the same cookie.
struct Side {
    explicit Side(const std::string& program) : program(program) {}
    ~Side() {
        clients.clear();
        server.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }

    // "" when the server runs, else what failed.
    std::string start() {
        dir = PreparedDataFolder(kOwners, nullptr, program);
        if (dir.empty()) return "could not prepare the data folder of " + label();
        server = std::make_unique<test::ServerProcess>(std::vector<std::string>{"--admin-password", kPassword}, dir,
                                                       program);
        return server->running() ? "" : label() + " did not start: " + server->output();
    }

    std::string connect(const Shape& shape) {
        clients.clear();
        std::vector<std::unique_ptr<test::QvClient>> first(static_cast<size_t>(shape.sessions));
        {
            std::vector<std::thread> logins;  // side by side: each login hashes the password
            for (int s = 0; s < shape.sessions; ++s)
                logins.emplace_back([&, s] {
                    auto c = std::make_unique<test::QvClient>(server->baseUrl());
                    c->guid = "{BENCH-" + std::to_string(s) + "}";
                    if (c->loginWhenFree(1, 1, kPassword).str("myresult") == "0") first[static_cast<size_t>(s)] = std::move(c);
                });
            for (auto& t : logins) t.join();
        }
        for (auto& c : first) {
            if (!c) return "a login failed on " + label();
            const std::vector<std::string> cookies = c->cookies();
            clients.push_back(std::move(c));
            for (int k = 1; k < shape.connections; ++k) {
                clients.push_back(std::make_unique<test::QvClient>(server->baseUrl()));
                for (const auto& line : cookies) clients.back()->setCookie(line);
            }
        }
        const test::Reply r = clients[0]->postRaw("AA_GetPackData/", body);
        MemTable departments;
        if (!test::LoadDataset(r, departments) || departments.recordCount() != 5)
            return "unexpected small read on " + label() + ": " + r.raw.substr(0, 300);
        expected = r.raw;
        // Every connection is open and answered before the figures start.
        for (auto& c : clients) {
            c->parseReplies = false;
            if (const std::string why = read(*c); !why.empty()) return why;
        }
        return "";
    }

    std::string read(test::QvClient& c) const {
        const test::Reply r = c.postRaw("AA_GetPackData/", body);
        return r.status == 200 && r.raw == expected ? "" : (r.raw.empty() ? "no reply" : r.raw);
    }
    Request requests() {
        return [this](int t, int64_t) { return read(*clients[static_cast<size_t>(t)]); };
    }
    std::string label() const { return program.empty() ? "our server" : "the reference server"; }

    std::string program;
    std::filesystem::path dir;
    std::unique_ptr<test::ServerProcess> server;
    std::vector<std::unique_ptr<test::QvClient>> clients;
    std::string body = SmallReadBody(), expected;
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    double seconds = 20;
    std::string reference;
    int only = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--shape") && i + 1 < argc) {
            only = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::max(1.0, std::atof(argv[++i]));
        } else if (!std::strcmp(argv[i], "--reference") && i + 1 < argc) {
            reference = argv[++i];
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (reference.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Side ours(""), ref(reference);
    for (Side* side : {&ours, &ref})
        if (const std::string why = side->start(); !why.empty()) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
    const unsigned cores = UsableCores();
    const size_t share = std::max<size_t>(2, std::min<size_t>(kServerThreads / 4, cores / 2));
    std::printf("kept-alive small reads (5 rows of aa_department): %d server threads, a session's share %zu, "
                "%u cores, %.0f s per figure; anchor: %s\n",
                kServerThreads, share, cores, seconds, reference.c_str());
    int failures = 0;
    for (int n = 1; const Shape& shape : kShapes) {
        if (const int index = n++; only > 0 && index != only) continue;
        for (Side* side : {&ours, &ref})
            if (const std::string why = side->connect(shape); !why.empty()) {
                std::fprintf(stderr, "%s\n", why.c_str());
                return 1;
            }
        std::fprintf(stderr, "[bench] %s\n", shape.name);
        Line line{shape.name, {}, {}, {}};
        const int clients = shape.sessions * shape.connections;
        TakeTurns(clients, seconds, ours.server->pid(), ours.requests(), ref.server->pid(), ref.requests(), &line);
        char target[96] = "(one session's share of the workers)";
        if (shape.target > 0) {
            // Judged by the turns' median: a burst of other work during a few turns weighs on one side only.
            const bool met = line.ours.errors == 0 && Median(line.turnRatios) >= shape.target;
            std::snprintf(target, sizeof target, "(target: median >= %.2f: %s)", shape.target, met ? "met" : "NOT met");
        }
        Print(line, target);
        failures += line.ours.errors > 0 || line.anchor.errors > 0;
    }
    std::printf("wrong replies in figures: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
