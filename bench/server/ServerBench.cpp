// Requests per second of 50 keep-alive clients through the real server, each line against a
// minimal cpp-httplib server (same settings, same thread count, a reply of the same bytes)
// measured in the same run, the two taking turns a second at a time; then the page-turn scaling (PageTurnBench.cpp). Every reply is
// checked against the one expected, not only for an empty "msg". Prints figures and ratios;
// asserts nothing.
//   bench_server [--seconds N] [--sizes 10000,100000,1000000] [--only throughput|pages]
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/storage/Database.h"
#include "tests/e2e/server/QvClient.h"
#include "tests/e2e/server/ServerProcess.h"
#include "bench/server/BenchSupport.h"
#include "common/MemTable.h"

using namespace qv;
using namespace qv::bench;

namespace {

constexpr int kClients = 50;
// The real server gets no thread option below, so this must stay equal to its default. Here it is
// only handed to the anchor and printed.
constexpr int kServerThreads = 64;  // the server's default http_threads
constexpr int64_t kOwners = 100000;

// The fixed order by houseid makes a page's bytes repeatable, which the comparison by hash in
// RunThroughput relies on.
std::string OwnerPageBody(int page) { return ReadBody(page, "v_aa_houselist a", " 1=1 and a.useflag=0", "houseid asc"); }

// The anchor's clients: its one reply expected back for every request.
struct AnchorClients {
    AnchorClients(const std::string& reply) : process(reply, kServerThreads), reply(reply) {
        for (int t = 0; t < kClients; ++t) {
            clients.push_back(std::make_unique<test::QvClient>(process.baseUrl()));
            clients.back()->parseReplies = false;
        }
    }
    // The returned function keeps a pointer to this object and its own copy of the body, so the
    // object must outlive it. Client t is used only for index t.
    Request requests(std::string body) {
        return [this, body](int t, int64_t) -> std::string {
            test::Reply r = clients[t]->postRaw("AA_GetPackData/", body);
            // An empty string means success, so a failed request whose body is empty has to be
            // turned into some text to be counted as an error.
            return r.status == 200 && r.raw == reply ? "" : (r.raw.empty() ? "no reply" : r.raw);
        };
    }
    // Declared before the clients because members are built in this order: the clients need its
    // baseUrl(), and they are destroyed before the process they talk to.
    AnchorProcess process;
    std::string reply;
    std::vector<std::unique_ptr<test::QvClient>> clients;
};

}  // namespace

namespace qv::bench {

// Returns how many of the three lines had wrong replies, or 1 as soon as a step of the preparation
// fails. Expected replies are gathered before the timing, since the anchors serve those same
// bytes.
int RunThroughput(const BenchOptions& options) {
    double fill = 0;
    const std::filesystem::path dir = PreparedDataFolder(kOwners, &fill);
    if (dir.empty()) {
        std::fprintf(stderr, "could not prepare the data folder\n");
        return 1;
    }
    std::printf("requests per second: %lld owners written in %.1f s; %d keep-alive clients, %d server threads, "
                "%.0f s per figure\n",
                static_cast<long long>(kOwners), fill, kClients, kServerThreads, options.seconds);
    int failures = 0;
    {
        // The server lives in this inner block so that it and its clients are gone before the data
        // folder is removed at the end.
        test::ServerProcess server({"--admin-password", kPassword}, dir);
        if (!server.running()) {
            std::fprintf(stderr, "server did not start:\n%s\n", server.output().c_str());
            return 1;
        }
        // Sessions of their own, logged in side by side (each login hashes the password).
        std::vector<std::unique_ptr<test::QvClient>> clients(kClients);
        {
            std::vector<std::thread> logins;
            // Each thread writes only its own element of a vector already at full size, so no lock
            // is needed. The elements are read after the joins.
            for (int t = 0; t < kClients; ++t)
                logins.emplace_back([&, t] {
                    clients[t] = std::make_unique<test::QvClient>(server.baseUrl());
                    clients[t]->guid = "{BENCH-" + std::to_string(t) + "}";
                    // A thread cannot return from RunThroughput, so a refused login leaves a null
                    // pointer for the loop after the joins to find.
                    if (clients[t]->login(1, 1, kPassword).str("myresult") != "0") clients[t].reset();
                });
            for (auto& th : logins) th.join();
        }
        for (const auto& c : clients)
            if (!c) {
                std::fprintf(stderr, "a login failed\n");
                return 1;
            }

        // The replies expected, checked once in full.
        const std::string smallBody = SmallReadBody();
        // Kept for the whole run: its raw bytes are both what later small reads are compared with
        // and what the small anchor serves.
        test::Reply small = clients[0]->postRaw("AA_GetPackData/", smallBody);
        MemTable departments;
        if (!test::LoadDataset(small, departments) || departments.recordCount() != 5 || small.str("datacount") != "5") {
            std::fprintf(stderr, "unexpected small read: %.300s\n", small.raw.c_str());
            return 1;
        }
        // Nine owners in ten are in use: 100000 / 10 * 9 = 90000 rows, and (90000 + 99) / 100 =
        // 900 pages. Rounding up would count a partly filled last page.
        const int64_t rowsInUse = kOwners / 10 * 9;
        const int pages = static_cast<int>((rowsInUse + 99) / 100);
        std::vector<size_t> pageHash(static_cast<size_t>(pages) + 1);
        std::string firstPage;
        for (int p = 1; p <= pages; ++p) {
            test::Reply r = clients[0]->postRaw("AA_GetPackData/", OwnerPageBody(p));
            MemTable t;
            // The page's first row counted from 0: page 1 starts at 0, page 2 at 100, page 900 at
            // 89900. Its key shows that the right page came back, not just one of the right size.
            const int64_t first = OwnerInUseKey(static_cast<int64_t>(p - 1) * 100);
            if (!test::LoadDataset(r, t) || t.recordCount() != std::min<int64_t>(100, rowsInUse - (p - 1) * 100) ||
                r.str("datacount") != std::to_string(rowsInUse) || FirstKey(t) != first) {
                std::fprintf(stderr, "unexpected page %d: %.300s\n", p, r.raw.c_str());
                return 1;
            }
            // A hash per page avoids holding 900 bodies in memory. Pages count from 1, so element
            // 0 stays unused. Only the first body is kept, for the page anchor.
            pageHash[static_cast<size_t>(p)] = std::hash<std::string>()(r.raw);
            if (p == 1) firstPage = r.raw;
        }
        // Must come after the checks above, which read fields of parsed replies. From here on the
        // raw bytes are compared, which keeps parsing out of the client's work.
        for (auto& c : clients) c->parseReplies = false;

        auto smallRead = [&](int t, int64_t) -> std::string {
            test::Reply r = clients[t]->postRaw("AA_GetPackData/", smallBody);
            return r.status == 200 && r.raw == small.raw ? "" : r.raw;
        };
        // Spreads the clients over the pages: client 1 starts at 7919 % 900 = 719, page 720, and
        // its next request gives page 733. As 13 and 900 share no factor, 900 consecutive values
        // of n reach every page once.
        auto pageOf = [&](int t, int64_t n) { return 1 + static_cast<int>((t * 7919 + n * 13) % pages); };
        auto pageRead = [&](int t, int64_t n) -> std::string {
            const int p = pageOf(t, n);
            test::Reply r = clients[t]->postRaw("AA_GetPackData/", OwnerPageBody(p));
            return r.status == 200 && std::hash<std::string>()(r.raw) == pageHash[static_cast<size_t>(p)] ? "" : r.raw;
        };
        auto mixed = [&](int t, int64_t n) -> std::string {
            // Requests 0, 5, 10 and so on insert; the four between them are small reads.
            if (n % 5 != 0) return smallRead(t, n);
            test::Reply raw = clients[t]->insert("aa_phrase", "name,namecode,defaultflag,useflag",
                                                 "'b" + std::to_string(t) + "-" + std::to_string(n) + "','',0,0", "",
                                                 "短信", "phraseid");
            // An insert's reply carries a new id, so it cannot be compared with stored bytes. It
            // is parsed here because the clients no longer do so, and needs an empty msg and a
            // positive id.
            test::Reply r = ParseReply(raw.raw);
            return r.str("msg") == "" && std::atoll(r.str("mytbid").c_str()) > 0 ? "" : raw.raw;
        };

        Line lines[3] = {{"small read (5 rows of aa_department)", {}, {}, {}},
                         {"page of the 90 000-row owner view", {}, {}, {}},
                         {"small reads, one insert in five", {}, {}, {}}};
        AnchorClients smallAnchor(small.raw), pageAnchor(firstPage);
        if (!smallAnchor.process.running() || !pageAnchor.process.running()) {
            std::fprintf(stderr, "bench_http_anchor did not start\n");
            return 1;
        }
        const std::string pageBody = OwnerPageBody(1);
        // Same order as lines, anchorPids and ours, which share one index. The mixed load is set
        // against plain small reads, and the page anchor returns page 1 for every request.
        const Request anchors[3] = {smallAnchor.requests(smallBody), pageAnchor.requests(pageBody),
                                    smallAnchor.requests(smallBody)};
        const pid_t anchorPids[3] = {smallAnchor.process.pid(), pageAnchor.process.pid(), smallAnchor.process.pid()};
        const Request ours[3] = {smallRead, pageRead, mixed};
        for (int i = 0; i < 3; ++i) {
            std::fprintf(stderr, "[bench] %s\n", lines[i].name);
            TakeTurns(kClients, options.seconds, server.pid(), ours[i], anchorPids[i], anchors[i], &lines[i]);
        }
        server.stop();

        char target[160];
        // Both limits must hold without a wrong reply: 12000/s against an anchor of 40000/s is
        // 0.30 and met, against 50000/s it is 0.24 and not met.
        std::snprintf(target, sizeof target, "(targets: >= 10000/s and >= 0.25: %s)",
                      lines[0].ours.perSecond() >= 10000 &&
                              lines[0].ours.perSecond() >= 0.25 * lines[0].anchor.perSecond() &&
                              lines[0].ours.errors == 0
                          ? "met"
                          : "NOT met");
        Print(lines[0], target);
        Print(lines[1], "");
        Print(lines[2], "");
        for (const Line& l : lines) failures += l.ours.errors > 0 || l.anchor.errors > 0;
    }
    std::error_code ec;
    // With the error code passed in, a folder that cannot be removed does not throw and leaves the
    // result unchanged.
    std::filesystem::remove_all(dir, ec);
    return failures;
}

}  // namespace qv::bench

int main(int argc, char** argv) {
    BenchOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last without its value fails this test and ends in the usage text with
        // exit code 2.
        if (a == "--seconds" && i + 1 < argc) {
            options.seconds = std::atof(argv[++i]);
        } else if (a == "--sizes" && i + 1 < argc) {
            // The given list replaces the default sizes instead of adding to them.
            options.sizes.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');) options.sizes.push_back(std::atoll(item.c_str()));
        } else if (a == "--only" && i + 1 < argc) {
            const std::string what = argv[++i];
            options.throughput = what == "throughput";
            options.pages = what == "pages";
        } else {
            std::fprintf(stderr, "usage: bench_server [--seconds N] [--sizes 10000,100000,1000000] "
                                 "[--only throughput|pages]\n");
            return 2;
        }
    }
    int failures = 0;
    if (options.throughput) failures += RunThroughput(options);
    if (options.pages) failures += RunPageTurns(options);
    std::printf("wrong replies in figures: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
