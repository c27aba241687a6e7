// How a page turn of the owner directory grows with the number of owners: one client, the
// owner view ("v_aa_houselist a", " 1=1 and a.useflag=0", "houseid asc", flag 1), the first,
// a middle and the last page, each turned to for the given time; and the opening of the list
// after a write (when its count is made again). The ratio of the largest to the smallest size
// is the figure with a target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "MemTable.h"
#include "QvClient.h"
#include "ServerProcess.h"

namespace qv::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct SizeFigures {
    int64_t owners = 0;
    double fillSeconds = 0;
    double opening = 0;  // median ms
    double turn[3] = {};  // median ms: first, middle, last page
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

// Returns the number of wrong replies.
int MeasureSize(int64_t owners, double seconds, SizeFigures* out) {
    out->owners = owners;
    const std::filesystem::path dir = PreparedDataFolder(owners, &out->fillSeconds);
    if (dir.empty()) {
        std::fprintf(stderr, "could not prepare %lld owners\n", static_cast<long long>(owners));
        return 1;
    }
    int wrong = 0;
    {
        test::ServerProcess server({"--admin-password", kPassword}, dir);
        test::QvClient client(server.baseUrl());
        if (!server.running() || client.login(1, 1, kPassword).str("myresult") != "0") {
            std::fprintf(stderr, "server or login failed\n");
            wrong = 1;
        } else {
            client.parseReplies = false;
            const int64_t rowsInUse = owners / 10 * 9;
            const int64_t pages = (rowsInUse + 99) / 100;
            auto turnTo = [&](int64_t page, double* ms) {
                const std::string body = PageBody(client, page);
                const auto t0 = Clock::now();
                test::Reply r = client.postRaw("AA_GetPackData/", body);
                *ms = Ms(Clock::now() - t0);
                const std::string why = CheckPage(r.raw, page, rowsInUse);
                if (!why.empty()) {
                    if (wrong == 0) std::printf("    %s\n", why.c_str());
                    ++wrong;
                }
            };
            // Opening after a write: the count and the kept keys are made again.
            std::vector<double> openings;
            for (int k = 0; k < 5; ++k) {
                test::Reply w = client.insert("aa_phrase", "name,namecode,defaultflag,useflag",
                                              "'p" + std::to_string(k) + "','',0,0", "", "短信", "phraseid");
                if (ParseReply(w.raw).str("msg") != "") ++wrong;
                double ms = 0;
                turnTo(1, &ms);
                openings.push_back(ms);
            }
            out->opening = Median(openings);
            const int64_t positions[3] = {1, std::max<int64_t>(1, pages / 2), pages};
            for (int i = 0; i < 3; ++i) {
                std::vector<double> times;
                const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(seconds));
                for (int64_t n = 0; Clock::now() < end || n < 20; ++n) {
                    // Back and forth around the position, as a person turning pages there.
                    const int64_t page = std::clamp<int64_t>(positions[i] + n % 3 - 1, 1, pages);
                    double ms = 0;
                    turnTo(page, &ms);
                    times.push_back(ms);
                }
                out->turn[i] = Median(times);
                out->turns[i] = static_cast<int64_t>(times.size());
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return wrong;
}

}  // namespace

int RunPageTurns(const BenchOptions& options) {
    std::printf("page turns of the owner directory (v_aa_houselist, owners in use, houseid order, 100 a page), "
                "one client, %.0f s per figure, median ms:\n",
                options.seconds);
    std::printf("  %10s %10s %10s %10s %12s   (owners written in)\n", "owners", "first", "middle", "last",
                "opening");
    std::vector<SizeFigures> figures;
    int wrong = 0;
    for (int64_t owners : options.sizes) {
        SizeFigures f;
        wrong += MeasureSize(owners, options.seconds, &f);
        std::printf("  %10lld %10.2f %10.2f %10.2f %12.2f   (%.1f s; %lld/%lld/%lld turns)\n",
                    static_cast<long long>(owners), f.turn[0], f.turn[1], f.turn[2], f.opening, f.fillSeconds,
                    static_cast<long long>(f.turns[0]), static_cast<long long>(f.turns[1]),
                    static_cast<long long>(f.turns[2]));
        std::fflush(stdout);
        figures.push_back(f);
    }
    if (figures.size() >= 2) {
        const SizeFigures& small = figures.front();
        const SizeFigures& large = figures.back();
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
    return wrong;
}

}  // namespace qv::bench
