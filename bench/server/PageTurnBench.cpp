// How a page turn of the owner directory grows with the number of owners: a server and a client
// for each size, the owner view ("v_aa_houselist a", " 1=1 and a.useflag=0", "houseid asc",
// flag 1), the first, a middle and the last page, each turned to for the given time with the
// sizes taking turns request by request (so that the machine's other work weighs on all alike);
// and the opening of the list after a write (when its count is made again). Each turn is set
// against the statements the server runs for that page, stepped on a direct SQLite connection
// to the same file right after it. The ratio of the largest to the smallest size is the figure
// with a target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/server/BenchSupport.h"
#include "bench/support/DirectRun.h"
#include "common/MemTable.h"
#include "tests/e2e/server/QvClient.h"
#include "tests/e2e/server/ServerProcess.h"

namespace qv::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct SizeFigures {
    int64_t owners = 0;
    double fillSeconds = 0;
    double opening = 0;  // median ms
    double turn[3] = {};  // median ms: first, middle, last page
    double sqlite[3] = {};  // median ms of the same pages' statements on SQLite directly
    int64_t turns[3] = {};
};

// "" when the reply is page `page` of the owners in use.
std::string CheckPage(const std::string& raw, int64_t page, int64_t rowsInUse) {
    test::Reply r = ParseReply(raw);
    MemTable t;
    if (!test::LoadDataset(r, t)) return "no dataset: " + raw.substr(0, 300);
    const int64_t offset = (page - 1) * 100;
    const int64_t rows = std::min<int64_t>(100, rowsInUse - offset);
    if (r.str("datacount") != std::to_string(rowsInUse) || t.recordCount() != rows ||
        FirstKey(t) != OwnerInUseKey(offset))
        return "page " + std::to_string(page) + " wrong: " + raw.substr(0, 300);
    return "";
}

std::string PageBody(const test::QvClient& c, int64_t page) {
    test::Json b;
    b["loginflag"] = "0";
    b["accountid"] = std::to_string(c.account);
    b["opid"] = std::to_string(c.op);
    b["flag"] = "1";
    b["tablename"] = "v_aa_houselist a";
    b["fldname"] = "*";
    b["sort"] = "houseid asc";
    b["curpage"] = std::to_string(page);
    b["condition"] = " 1=1 and a.useflag=0";
    return b.dump();
}

// One size's server, its data folder and its logged-in client.
struct SizeRun {
    explicit SizeRun(int64_t n) : owners(n) {
        figures.owners = n;
        dir = PreparedDataFolder(n, &figures.fillSeconds);
        if (dir.empty()) return;
        server = std::make_unique<test::ServerProcess>(std::vector<std::string>{"--admin-password", kPassword}, dir);
        if (!server->running()) return;
        client = std::make_unique<test::QvClient>(server->baseUrl());
        if (client->login(1, 1, kPassword).str("myresult") != "0") {
            client.reset();
            return;
        }
        client->parseReplies = false;
        rowsInUse = owners / 10 * 9;
        pages = (rowsInUse + 99) / 100;
        const auto file = dir / "accounts" / "act_1.db";
        if (!server::Connection::Open(file, false, &direct).ok()) {
            client.reset();
            return;
        }
        pool = std::make_unique<server::ConnectionPool>(file);
    }
    ~SizeRun() {
        direct = server::Connection();
        client.reset();
        server.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    bool ready() const { return client != nullptr; }

    // Turns to the page; the time of the request alone, the reply checked afterwards.
    double turnTo(int64_t page) {
        const std::string body = PageBody(*client, page);
        const auto t0 = Clock::now();
        test::Reply r = client->postRaw("AA_GetPackData/", body);
        const double ms = Ms(Clock::now() - t0);
        const std::string why = CheckPage(r.raw, page, rowsInUse);
        if (!why.empty()) {
            if (wrong == 0) std::printf("    %s\n", why.c_str());
            ++wrong;
        }
        return ms;
    }

    // The page's statements as the server runs them, stepped directly; -1 when the anchor failed.
    double sqliteTo(int64_t page) {
        std::vector<std::string>& statements = pageStatements[page];
        if (statements.empty())
            statements = ServerReadStatements(direct, *pool, {"v_aa_houselist a", "*", "houseid asc", " 1=1 and a.useflag=0",
                                                              true, page, 100});
        const auto t0 = Clock::now();
        const int64_t rows = RunDirectAll(direct, statements);
        const double ms = Ms(Clock::now() - t0);
        if (statements.empty() || rows != std::min<int64_t>(100, rowsInUse - (page - 1) * 100)) {
            if (anchorFailures++ == 0) std::printf("    the SQLite anchor of page %lld failed\n", static_cast<long long>(page));
            return -1;
        }
        return ms;
    }

    int64_t owners;
    int64_t rowsInUse = 0, pages = 0;
    server::Connection direct;
    std::unique_ptr<server::ConnectionPool> pool;
    std::map<int64_t, std::vector<std::string>> pageStatements;
    int anchorFailures = 0;
    std::filesystem::path dir;
    std::unique_ptr<test::ServerProcess> server;
    std::unique_ptr<test::QvClient> client;
    SizeFigures figures;
    int wrong = 0;
};

}  // namespace

int RunPageTurns(const BenchOptions& options) {
    std::printf("page turns of the owner directory (v_aa_houselist, owners in use, houseid order, 100 a page), "
                "one client per size, the sizes taking turns request by request, %.0f s per figure, median ms:\n",
                options.seconds);
    std::vector<std::unique_ptr<SizeRun>> runs;
    for (int64_t owners : options.sizes) {
        runs.push_back(std::make_unique<SizeRun>(owners));
        if (!runs.back()->ready()) {
            std::fprintf(stderr, "could not prepare or start the server of %lld owners\n", static_cast<long long>(owners));
            return 1;
        }
    }
    // Opening after a write: the count and the kept keys are made again.
    std::vector<std::vector<double>> openings(runs.size());
    for (int k = 0; k < 5; ++k)
        for (size_t r = 0; r < runs.size(); ++r) {
            SizeRun& run = *runs[r];
            test::Reply w = run.client->insert("aa_phrase", "name,namecode,defaultflag,useflag",
                                               "'p" + std::to_string(k) + "','',0,0", "", "短信", "phraseid");
            if (ParseReply(w.raw).str("msg") != "") ++run.wrong;
            openings[r].push_back(run.turnTo(1));
        }
    for (size_t r = 0; r < runs.size(); ++r) runs[r]->figures.opening = Median(openings[r]);
    // Page turns back and forth around the first, a middle and the last page, as a person turning
    // pages there; every size has its time at each place.
    for (int i = 0; i < 3; ++i) {
        std::vector<std::vector<double>> times(runs.size()), sqlite(runs.size());
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                            options.seconds * static_cast<double>(runs.size())));
        for (int64_t n = 0; Clock::now() < end || n < 20; ++n)
            for (size_t r = 0; r < runs.size(); ++r) {
                SizeRun& run = *runs[r];
                const int64_t at = i == 0 ? 1 : i == 1 ? std::max<int64_t>(1, run.pages / 2) : run.pages;
                const int64_t page = std::clamp<int64_t>(at + n % 3 - 1, 1, run.pages);
                times[r].push_back(run.turnTo(page));
                sqlite[r].push_back(run.sqliteTo(page));
            }
        for (size_t r = 0; r < runs.size(); ++r) {
            runs[r]->figures.turn[i] = Median(times[r]);
            runs[r]->figures.sqlite[i] = Median(sqlite[r]);
            runs[r]->figures.turns[i] = static_cast<int64_t>(times[r].size());
        }
    }
    std::printf("  %10s %10s %10s %10s %12s   (owners written in; turns measured)\n", "owners", "first", "middle",
                "last", "opening");
    int wrong = 0, anchorFailures = 0;
    for (const auto& run : runs) {
        const SizeFigures& f = run->figures;
        wrong += run->wrong;
        anchorFailures += run->anchorFailures;
        std::printf("  %10lld %10.2f %10.2f %10.2f %12.2f   (%.1f s; %lld/%lld/%lld)\n", static_cast<long long>(f.owners),
                    f.turn[0], f.turn[1], f.turn[2], f.opening, f.fillSeconds, static_cast<long long>(f.turns[0]),
                    static_cast<long long>(f.turns[1]), static_cast<long long>(f.turns[2]));
    }
    if (anchorFailures > 0) {
        std::printf("  the SQLite anchor failed %d times: no ratio to it\n", anchorFailures);
    } else {
        std::printf("  the same pages' statements on SQLite directly, and the server's time over them:\n");
        for (const auto& run : runs) {
            const SizeFigures& f = run->figures;
            std::printf("  %10lld %10.2f %10.2f %10.2f   ratio %.2f %.2f %.2f\n", static_cast<long long>(f.owners),
                        f.sqlite[0], f.sqlite[1], f.sqlite[2], f.turn[0] / f.sqlite[0], f.turn[1] / f.sqlite[1],
                        f.turn[2] / f.sqlite[2]);
        }
    }
    std::fflush(stdout);
    if (runs.size() >= 2) {
        const SizeFigures& small = runs.front()->figures;
        const SizeFigures& large = runs.back()->figures;
        double worst = 0;
        const char* names[3] = {"first", "middle", "last"};
        std::printf("  ratio %lld / %lld owners:", static_cast<long long>(large.owners),
                    static_cast<long long>(small.owners));
        for (int i = 0; i < 3; ++i) {
            const double ratio = small.turn[i] > 0 ? large.turn[i] / small.turn[i] : 0;
            worst = std::max(worst, ratio);
            std::printf(" %s %.2f", names[i], ratio);
        }
        std::printf(" (target: within 3: %s); opening %.2f (no target)\n", worst <= 3 ? "met" : "NOT met",
                    small.opening > 0 ? large.opening / small.opening : 0);
    }
    std::printf("  wrong replies: %d\n", wrong);
    return wrong + anchorFailures;
}

}  // namespace qv::bench
