// The date conditions of 收据查询's tree (今日 … 去年, as the client builds them) through the real
// server over an account set of 200 000 receipts, against the same rows asked for with a range
// written by hand (billdate>='…' and billdate<'…') in the same run; and the function form the
// server ran before, over every row (the same condition with "+0", which no range replaces).
// Each read is page 1 with its count, as the window reads it; the three take turns run by run.
// Exit 1 when a form answers other rows than the range.
//   bench_date_conditions [--receipts 200000] [--runs 7]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/TextForms.h"
#include "common/money/DateHelpers.h"
#include "tests/e2e/server/E2eFixture.h"

using namespace qv;
using namespace qv::test;

namespace {

using Clock = std::chrono::steady_clock;

// Columns of the list as its layout shows them (none of the owner's balances, which are sums
// over his receipts for each row).
constexpr const char* kFields = "saleid,billcode,billdate,billstate,by_houseno,by_housename,by_op,by_department,"
                                "by_chargetype,ys_amt,ss_amt,printqty,m_remark";

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Receipts over the 900 days up to today, the newest last, one in three audited.
std::string Seed(const std::filesystem::path& file, int64_t receipts) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.string().c_str(), &db) != SQLITE_OK) return "cannot open " + file.string();
    const std::string n = std::to_string(receipts);
    const std::string sql =
        "BEGIN; INSERT INTO aa_department(departmentid, name, billmark, useflag) VALUES(1, '东区', 'DQ', 0);"
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<2000) INSERT INTO aa_house(houseid, name, "
        "tablecode, useflag, departmentid) SELECT i, '业主' || i, 'H' || printf('%04d', i), 0, 1 FROM k;"
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<" + n +
        ") INSERT INTO ss_sale(saleid, billcode, billdate, billsource, billtype, opid, houseid, departmentid, ys_amt, "
        "ss_amt, billstate, printqty) SELECT i, 'SK-' || printf('%07d', i), date('now', 'localtime', '-' || (900 - i * 900 / " +
        n + ") || ' days'), 0, 0, 1, 1 + i % 2000, 1, i % 97 + 0.5, i % 97 + 0.5, i % 3, 0 FROM k; COMMIT; ANALYZE;";
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string out = rc == SQLITE_OK ? "" : (error ? error : "seed failed");
    sqlite3_free(error);
    sqlite3_close(db);
    return out;
}

// The first days of the period of `unit` that holds today, moved by k periods.
std::string PeriodStart(const std::string& unit, int k) {
    const DateTime today = DateTime::today();
    if (unit == "day") return FormatDate(today.addDays(k));
    if (unit == "week") return FormatDate(today.addDays(-((today.dayNumber() + 4) % 7) + 7LL * k));  // Sundays
    if (unit == "month") return FormatDate(DateTime::fromParts(today.year(), today.month(), 1).addMonths(k));
    return FormatDate(DateTime::fromParts(today.year() + k, 1, 1));
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int64_t receipts = 200000;
    int runs = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--receipts")) receipts = std::max<int64_t>(1000, std::atoll(argv[i + 1]));
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    ConfiguredServer s("");
    if (!s.process->running()) return std::printf("server did not start: %s\n", s.process->output().c_str()), 1;
    const auto t0 = Clock::now();
    if (std::string e = Seed(s.process->dataDir() / "accounts" / "act_1.db", receipts); !e.empty())
        return std::printf("seed: %s\n", e.c_str()), 1;
    std::printf("收据查询's date conditions over %lld receipts (seeded in %.1f s), page 1 with its count, median of %d:\n",
                static_cast<long long>(receipts), std::chrono::duration<double>(Clock::now() - t0).count(), runs);
    QvClient c(s.process->baseUrl());
    if (c.login(1, 1, "pw").str("myresult") != "0") return std::printf("login failed\n"), 1;

    struct Node {
        const char* caption;
        const char* unit;
        int back;  // the period this many before today's
    };
    const Node nodes[] = {{"今日", "day", 0},   {"昨日", "day", 1},   {"本周", "week", 0}, {"上周", "week", 1},
                          {"本月", "month", 0}, {"上月", "month", 1}, {"今年", "year", 0}, {"去年", "year", 1}};
    int failures = 0;
    double worst = 0;
    for (const Node& node : nodes) {
        const std::string sent = DateRangeCondition(node.caption, "billdate");
        const std::string range = "billdate>='" + PeriodStart(node.unit, -node.back) + "' and billdate<'" +
                                  PeriodStart(node.unit, -node.back + 1) + "'";
        std::string function = sent;
        function.insert(function.find(")=") + 1, "+0");
        const std::string forms[] = {range, sent, function};
        std::vector<double> times[3];
        std::string counts[3];
        for (int run = 0; run <= runs; ++run) {
            for (int f = 0; f < 3; ++f) {
                const auto start = Clock::now();
                Reply r = c.read("v_ss_sale a", kFields, forms[f], "saleid desc", 1, 1);
                const double t = std::chrono::duration<double>(Clock::now() - start).count();
                if (!r.str("msg").empty()) {
                    std::printf("  %s: %s\n", forms[f].c_str(), r.str("msg").c_str());
                    return 1;
                }
                counts[f] = r.str("datacount");
                if (run > 0) times[f].push_back(t);  // the first run warms the statements up
            }
        }
        const double ranged = Median(times[0]), ours = Median(times[1]), before = Median(times[2]);
        const bool same = counts[1] == counts[0] && counts[2] == counts[0];
        failures += !same;
        worst = std::max(worst, ours / ranged);
        std::printf("  %-4s %7s rows: hand-written range %7.2f ms (anchor)  %-34s %7.2f ms ratio %5.2f  "
                    "function over every row %7.2f ms ratio %6.1f%s\n",
                    node.caption, counts[0].c_str(), ranged * 1e3, sent.c_str(), ours * 1e3, ours / ranged, before * 1e3,
                    before / ranged, same ? "" : "  ROWS DIFFER");
    }
    std::printf("  highest ratio of the sent condition to the range: %.2f (target at most 2)\n", worst);
    return failures ? 1 : 0;
}
