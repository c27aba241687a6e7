// The query jobs of the two receipt statistics windows through the real server, one month of
// 20 000 receipts (three lines each) in an account set of 200 000 receipts: from the job's start
// to the window enabled again with the rows in its grid (request, transfer, table load,
// grouping), each against
//   - the same SQL run directly on SQLite, stepped to its last row with every value read, and
//   - the bare report request of the client's request layer into a table (no window),
// the three taking turns run by run in the same process. Rows are checked; nothing is asserted.
//   bench_receipt_stats [--runs 7] [--receipts 200000] [--month 20000]
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchRun.h"
#include "bench/support/BenchServer.h"
#include "bench/support/DirectRun.h"
#include "client/core/http/HttpClient.h"
#include "client/core/jobs/Closures.h"
#include "client/core/requests/BillRequests.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/receipts/stats/RE_SS_SaleDetail1.h"
#include "client/receipts/stats/RE_SS_SaleTotal1.h"
#include "client/receipts/stats/StatsGroupings.h"
#include "common/MemTable.h"
#include "server/storage/Database.h"

using namespace qv;

namespace {

struct Options {
    int64_t runs = 7;
    int64_t receipts = 200000;
    int64_t month = 20000;
};

using bench::Median;
using bench::ReportDetailSql;
using bench::ReportTotalSql;
using bench::RunDirect;

// Areas, staff, houses, charge items; the receipts: the first `month` in June 2021, the others
// spread over 2019-01-01 to 2021-05-30; three lines each. All audited.
std::string Seed(test::RealServer& s, const Options& o) {
    const std::string n = std::to_string(o.receipts), m = std::to_string(o.month);
    for (const std::string& sql : {
             std::string("INSERT INTO aa_department(departmentid, name, billmark, useflag) VALUES(1, '东区', 'DQ', 0), "
                         "(2, '西区', 'XQ', 0)"),
             std::string("INSERT INTO aa_staff(staffid, name, namecode, tablecode, useflag, loginflag_p, sk_flag) VALUES"
                         "(91, '收款甲', '', 'B1', 0, 0, 1), (92, '收款乙', '', 'B2', 0, 0, 1), (93, '收款丙', '', 'B3', 0, 0, 1)"),
             std::string("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<2000) INSERT INTO "
                         "aa_house(houseid, name, tablecode, useflag, departmentid) SELECT i, '业主' || i, 'H' || "
                         "printf('%04d', i), 0, 1 + i % 2 FROM k"),
             std::string("INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, useflag) VALUES"
                         "(1, '物业费', 'WY001', 2, 0, 1, 0), (2, '水费', 'SF001', 3.5, 1, 4, 0), (3, '电费', 'DF001', 1, 1, 5, 0)"),
             "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<" + n +
                 ") INSERT INTO ss_sale(saleid, billcode, billdate, billsource, billtype, opid, houseid, skrid, departmentid, "
                 "chargetypeid, xm_amt, t_amt, ys_amt, ss_amt, billstate, printqty) SELECT i, 'SK-' || printf('%07d', i), "
                 "CASE WHEN i <= " + m + " THEN date('2021-06-01', '+' || (i % 30) || ' days') ELSE "
                 "date('2019-01-01', '+' || (i % 880) || ' days') END, 0, 0, 1, 1 + i % 2000, 91 + i % 3, 1 + i % 2, 1, "
                 "i % 97 + 0.5, i % 97 + 0.5, i % 97 + 0.5, i % 97 + 0.5, 1, 0 FROM k",
             std::string("INSERT INTO ss_saledetail(saleid, chargeitemid, qty, price, amt, d_remark) SELECT s.saleid, k.c, 1, "
                         "1, CASE k.c WHEN 1 THEN s.ss_amt - 1 ELSE 0.5 END, '' FROM ss_sale s CROSS JOIN (SELECT 1 AS c "
                         "UNION ALL SELECT 2 UNION ALL SELECT 3) k"),
             std::string("ANALYZE")})
        if (std::string e = s.exec(sql); !e.empty()) return e + " in " + sql.substr(0, 80);
    return {};
}

const char* kJune = "b.billdate>='2021-06-01' and b.billdate<='2021-06-30' and b.billstate=1";

// Runs the event loop until the window's jobs are done.
bool WaitIdle(StatsWindow* w, int capMs = 600000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < capMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (w->isEnabled() && RunningJobCount(w) == 0) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

struct Figure {
    const char* name;
    StatsWindow* window;
    std::string sql;
    QString c2, c3, sort;
    int flag;
};

int Bench(const Options& o) {
    std::printf("receipt statistics over %lld receipts (3 lines each), %lld of them in June 2021:\n",
                static_cast<long long>(o.receipts), static_cast<long long>(o.month));
    bench::BenchServer set;
    if (!set.start([&](test::RealServer& s) { return Seed(s, o); })) return 1;
    server::Connection& direct = set.direct();

    auto* detail = new TFrm_RE_SS_SaleDetail1;
    auto* total = new TFrm_RE_SS_SaleTotal1;
    int failures = 0;
    for (StatsWindow* w : {static_cast<StatsWindow*>(detail), static_cast<StatsWindow*>(total)}) {
        w->resize(1200, 700);
        w->show();
        if (!WaitIdle(w)) return std::fprintf(stderr, "window did not open\n"), 1;
        w->StatsCondition = QString::fromLatin1(kJune);
    }
    detail->RadioItems->button(5)->setChecked(true);  // 收款人统计: the rows grouped in the grid
    total->RadioItems->button(3)->setChecked(true);   // 收款人统计 by month
    total->CheckBox23->setChecked(true);
    // 统计 rebuilds the grids for the choices (grouped by cashier; by month in the total).
    for (StatsWindow* w : {static_cast<StatsWindow*>(detail), static_cast<StatsWindow*>(total)}) {
        w->SpeedButton3Click();
        WaitIdle(w);
        w->StatsCondition = QString::fromLatin1(kJune);
    }
    const TotalRequestParts parts = TotalRequest(QStringLiteral("b.by_skr"), true);
    Figure figures[] = {
        {"收据明细统计, by 收款人", detail, ReportDetailSql(kJune), {}, {}, DetailStatsSort(), 0},
        {"收据汇总统计, 收款人 by month", total, ReportTotalSql(kJune), parts.condition2, parts.condition3, parts.sort, 1},
    };
    for (Figure& f : figures) {
        const int64_t expected = RunDirect(direct, f.sql);
        std::vector<double> ours, sql, bare;
        std::string wrong;
        HttpClient http{30000, 5000};
        for (int64_t run = 0; run < o.runs; ++run) {
            QElapsedTimer t;
            t.start();
            f.window->StartStatsQueryThread();
            if (!WaitIdle(f.window)) wrong = "the job did not end";
            ours.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
            if (f.window->FDM_Master1.recordCount() != expected)
                wrong = "window has " + std::to_string(f.window->FDM_Master1.recordCount()) + " rows, direct " +
                        std::to_string(expected);
            if (f.window->cxGrid1->groupCount() != (f.flag == 0 ? 3 : 1)) wrong = "not grouped as chosen";
            t.restart();
            if (RunDirect(direct, f.sql) != expected) wrong = "direct rows differ";
            sql.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
            MemTable rows;
            t.restart();
            GetReport(rows, http, 0, f.flag, 0, QString(), QString(), QString::fromLatin1(kJune), f.c2, f.c3, f.sort);
            bare.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
            if (rows.recordCount() != expected) wrong = "bare request rows differ";
        }
        const double m = Median(ours), d = Median(sql), b = Median(bare);
        std::printf("  %-28s %lld rows: query job %8.1f ms  direct SQL %8.1f ms  ratio %.2f  bare request %8.1f ms  "
                    "ratio %.2f  (%d runs)%s%s\n",
                    f.name, static_cast<long long>(expected), m * 1e3, d * 1e3, d > 0 ? m / d : 0, b * 1e3,
                    b > 0 ? m / b : 0, static_cast<int>(o.runs), wrong.empty() ? "" : "  WRONG: ", wrong.c_str());
        failures += !wrong.empty();
        std::fflush(stdout);
    }
    delete detail;
    delete total;
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    return bench::RunClientBench(argc, argv,
                                 {{"--runs", &o.runs, 1}, {"--receipts", &o.receipts, 1}, {"--month", &o.month, 1}},
                                 "bench_receipt_stats [--runs N] [--receipts N] [--month N]", [&] { return Bench(o); });
}
