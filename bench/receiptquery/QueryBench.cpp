// The jobs of 收据查询 through the real server over an account set of 200 000 receipts with
// three lines each, each against the statements the server runs for the same reads stepped
// directly on SQLite (every value of every row read), the two taking turns run by run in the
// same process:
//   - opening the window (columns, first page under 全部, the first receipt's lines shown),
//   - one page read with its count (下一页),
//   - 按收费名称查询 page 1 (the sub-query over the lines),
//   - 全部 (every receipt in one read; the client's response time-out is 30 000 ms).
// Rows are checked; nothing is asserted.
//   bench_receipt_query [--runs 5] [--receipts 200000]
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchRun.h"
#include "bench/support/BenchServer.h"
#include "bench/support/DirectRun.h"
#include "client/core/http/HttpClient.h"
#include "client/core/jobs/Closures.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/receipts/query/SS_SaleQuery1.h"
#include "common/MemTable.h"

using namespace qv;

namespace {

struct Options {
    int64_t runs = 5;
    int64_t receipts = 200000;
};

using bench::Median;
using bench::RunDirectAll;
using bench::ServerReadStatements;

// Areas, staff, houses, four charge items; receipts over 2019-01-01 to 2021-06-30 with three
// lines each, every 50th with 燃气费 as its third line (what 按收费名称查询 looks for).
std::string Seed(test::RealServer& s, const Options& o) {
    const std::string n = std::to_string(o.receipts);
    for (const std::string& sql : {
             std::string("INSERT INTO aa_department(departmentid, name, billmark, useflag) VALUES(1, '东区', 'DQ', 0), "
                         "(2, '西区', 'XQ', 0)"),
             std::string("INSERT INTO aa_staff(staffid, name, namecode, tablecode, useflag, loginflag_p, sk_flag) VALUES"
                         "(91, '收款甲', '', 'B1', 0, 0, 1), (92, '收款乙', '', 'B2', 0, 0, 1)"),
             std::string("INSERT INTO aa_chargetype(chargetypeid, name, useflag) VALUES(71, '内部划账', 0)"),
             std::string("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<2000) INSERT INTO "
                         "aa_house(houseid, name, tablecode, linkman, phone, useflag, departmentid) SELECT i, '业主' || i, "
                         "'H' || printf('%04d', i), '联系人' || i, '1380000' || printf('%04d', i), 0, 1 + i % 2 FROM k"),
             std::string("INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, useflag) VALUES"
                         "(1, '物业费', 'WY001', 2, 0, 1, 0), (2, '水费', 'SF001', 3.5, 1, 4, 0), (3, '电费', 'DF001', 1, 1, 5, 0),"
                         "(4, '燃气费', 'RQ001', 3, 1, 6, 0)"),
             "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<" + n +
                 ") INSERT INTO ss_sale(saleid, billcode, billdate, billsource, billtype, opid, houseid, skrid, departmentid, "
                 "chargetypeid, linkman, phone, m_remark, xm_amt, t_amt, ys_amt, ss_amt, billstate, printqty) SELECT i, "
                 "'SK-' || printf('%07d', i), date('2019-01-01', '+' || (i * 900 / " + n + ") || ' days'), 0, 0, 1, "
                 "1 + i % 2000, 91 + i % 2, 1 + i % 2, 71, '联系人', '13800000000', '', i % 97 + 0.5, i % 97 + 0.5, "
                 "i % 97 + 0.5, i % 97 + 0.5, i % 3, i % 2 FROM k",
             std::string("INSERT INTO ss_saledetail(saleid, chargeitemid, qty, price, amt, d_remark) SELECT s.saleid, "
                         "CASE WHEN k.c = 3 AND s.saleid % 50 = 0 THEN 4 ELSE k.c END, 1, 1, "
                         "CASE k.c WHEN 1 THEN s.ss_amt - 1 ELSE 0.5 END, '' FROM ss_sale s CROSS JOIN (SELECT 1 AS c "
                         "UNION ALL SELECT 2 UNION ALL SELECT 3) k"),
             std::string("ANALYZE")})
        if (std::string e = s.exec(sql); !e.empty()) return e + " in " + sql.substr(0, 80);
    return {};
}

// Runs the event loop until the window's jobs are done and the lines have arrived.
bool WaitIdle(TFrm_SS_SaleQuery1* w, int capMs = 600000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < capMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (w->isEnabled() && RunningJobCount(w) == 0 && !w->List->AID_Detail1->isVisible() &&
            w->List->FDM_Master1.isOpen())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

double Seconds(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

void Print(const char* name, int64_t rows, const std::vector<double>& ours, const std::vector<double>& sql,
           const std::vector<double>& bare, int runs, const std::string& wrong) {
    const double m = Median(ours), d = Median(sql), b = Median(bare);
    char anchor2[96] = "";
    if (!bare.empty()) std::snprintf(anchor2, sizeof anchor2, "  bare request %9.1f ms  ratio %5.2f", b * 1e3, b > 0 ? m / b : 0);
    if (d <= 0 || !wrong.empty())
        std::printf("  %-34s %7lld rows: window job %9.1f ms  no ratio: %s\n", name, static_cast<long long>(rows), m * 1e3,
                    wrong.empty() ? "the anchor failed" : wrong.c_str());
    else
        std::printf("  %-34s %7lld rows: window job %9.1f ms  direct SQL %9.1f ms  ratio %6.2f%s  (%d runs)\n", name,
                    static_cast<long long>(rows), m * 1e3, d * 1e3, m / d, anchor2, runs);
    std::fflush(stdout);
}

int Bench(const Options& o) {
    std::printf("收据查询 over %lld receipts (3 lines each), page size 100:\n", static_cast<long long>(o.receipts));
    bench::BenchServer set;
    if (!set.start([&](test::RealServer& s) { return Seed(s, o); })) return 1;
    server::Connection& direct = set.direct();
    const int runs = static_cast<int>(o.runs);
    int failures = 0;

    // The root node: no date condition, every receipt (the window opens on 今日, which holds none here).
    const auto openWindow = [] {
        auto* w = new TFrm_SS_SaleQuery1;
        w->resize(1200, 700);
        w->TreeView1->selectNode(w->TreeView1->nodeAt(0));
        return w;
    };
    const std::string key = std::to_string(o.receipts);  // the newest receipt, whose lines open with the window
    // The anchor steps the very statements the server runs for each read (see ServerReadStatements).
    server::ConnectionPool pool(set.server().accountFile());
    const auto lines = ServerReadStatements(direct, pool, {"v_ss_saledetail a", "saleid,saledetailid,by_chargeitemno,"
        "by_chargeitemname,by_chargeflag,by_cycleflag,startdate,enddate,startqty,endqty,qty,price,amt,d_remark",
        "by_chargeitemno asc", "saleid=" + key});
    QString fields;
    {
        // 1. Opening: columns, page 1 with its count, the first receipt's lines.
        std::vector<double> ours, sql;
        std::string wrong;
        int64_t rows = 0;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer t;
            t.start();
            TFrm_SS_SaleQuery1* w = openWindow();
            // FormShow selects 今日; the root is chosen again before the first read builds its condition.
            w->show();
            w->TreeView1->selectNode(w->TreeView1->nodeAt(0));
            if (!WaitIdle(w)) wrong = "the window did not open";
            ours.push_back(Seconds(t));
            fields = w->List->MasterFields;
            rows = w->List->FDM_Master1.recordCount();
            if (rows != 100 || w->List->DetailSaleId != o.receipts || w->List->FDM_Detail1.recordCount() != 3)
                wrong = "first page " + std::to_string(rows) + " rows, lines " +
                        std::to_string(w->List->FDM_Detail1.recordCount());
            delete w;
            const auto page = ServerReadStatements(direct, pool, {"v_ss_sale a", fields.toStdString(), "saleid desc", "1=1", true});
            t.restart();
            const int64_t n = RunDirectAll(direct, page);
            RunDirectAll(direct, lines);
            sql.push_back(Seconds(t));
            if (page.empty() || lines.empty() || n != rows) wrong = "direct rows differ";
        }
        Print("opening, page 1 and its lines", rows, ours, sql, {}, runs, wrong);
        failures += !wrong.empty();
    }

    TFrm_SS_SaleQuery1* w = openWindow();
    w->show();
    w->TreeView1->selectNode(w->TreeView1->nodeAt(0));
    if (!WaitIdle(w)) return std::fprintf(stderr, "window did not open\n"), 1;
    // The root's condition for the reads below.
    QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {},
                      w->TreeView1->visualItemRect(w->TreeView1->nodeAt(0)).center());
    WaitIdle(w);
    struct Figure {
        const char* name;
        std::function<void()> command;
        bool paged;
        int64_t rows;
    };
    Figure figures[] = {
        {"下一页, one page with its count", [&] { w->List->PageClick(PageAction::First); }, true,
         std::clamp<int64_t>(o.receipts - 100, 0, 100)},
        {"按收费名称查询, page 1", [&] {
             w->ComboBox1->setCurrentIndex(10);
             w->Edit1->setText(QStringLiteral("燃气"));
             w->SpeedButton3Click();
         },
         true, std::min<int64_t>(100, o.receipts / 50)},
        {"全部, every receipt", [&] {
             w->KeywordCondition = QStringLiteral("1=1");
             w->List->PageClick(PageAction::All);
         },
         false, o.receipts},
    };
    for (Figure& f : figures) {
        std::vector<double> ours, sql, bare;
        std::string wrong;
        HttpClient http{30000, 5000};
        for (int run = 0; run < runs; ++run) {
            if (std::strncmp(f.name, "下一页", 9) == 0) {
                // Back on page 1 first, outside the time.
                w->KeywordCondition = QStringLiteral("1=1");
                w->List->PageClick(PageAction::First);
                WaitIdle(w);
                QElapsedTimer t;
                t.start();
                w->List->PageClick(PageAction::Next);
                if (!WaitIdle(w)) wrong = "the job did not end";
                ours.push_back(Seconds(t));
            } else {
                QElapsedTimer t;
                t.start();
                f.command();
                if (!WaitIdle(w)) wrong = "the job did not end";
                ours.push_back(Seconds(t));
            }
            if (w->List->FDM_Master1.recordCount() != f.rows)
                wrong = "window has " + std::to_string(w->List->FDM_Master1.recordCount()) + " rows";
            const auto statements = ServerReadStatements(direct, pool, {"v_ss_sale a", w->List->MasterFields.toStdString(),
                "saleid desc", w->List->QueryCondition.toStdString(), f.paged, w->List->Pager.CurPage});
            QElapsedTimer t;
            t.start();
            const int64_t n = RunDirectAll(direct, statements);
            RunDirectAll(direct, lines);
            sql.push_back(Seconds(t));
            if (statements.empty() || n != f.rows) wrong = "direct has " + std::to_string(n) + " rows";
            // The same read through the request layer into a table, without the window.
            MemTable rows;
            t.restart();
            GetPackData(rows, http, f.paged ? 1 : 0, QStringLiteral("v_ss_sale a"), w->List->MasterFields,
                        QStringLiteral("saleid desc"), w->List->Pager.CurPage, w->List->QueryCondition);
            bare.push_back(Seconds(t));
            if (rows.recordCount() != f.rows) wrong = "bare request has " + std::to_string(rows.recordCount()) + " rows";
        }
        Print(f.name, f.rows, ours, sql, bare, runs, wrong);
        failures += !wrong.empty();
    }
    delete w;
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    return bench::RunClientBench(argc, argv, {{"--runs", &o.runs, 1}, {"--receipts", &o.receipts, 1}},
                                 "bench_receipt_query [--runs N] [--receipts N]", [&] { return Bench(o); });
}
