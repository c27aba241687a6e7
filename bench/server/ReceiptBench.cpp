// Receipts through the real server, each figure against the same SQL run directly on SQLite in
// the same run (the two taking turns slice by slice, so the machine's other work weighs on both):
//   - the save: the entry's builder, the POST and the commit of a receipt with 20 lines, from 1
//     and from 8 clients at once, against the same inserts (header, 20 lines, counter row, log
//     row) in one transaction per receipt on a copy of the account set's file, 1 and 8 writers;
//   - "RE_Report/" flag 0 and flag 1 over one month of 20 000 receipts (three lines each) in an
//     account set of 200 000 receipts: time to the reply against the report's SQL stepped to its
//     last row.
// Every reply is checked; figures and ratios are printed, nothing is asserted.
//   bench_receipts [--seconds N] [--receipts 200000] [--month 20000] [--only save|report]
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/BenchSupport.h"
#include "bench/support/DirectRun.h"
#include "client/receipts/logic/BillSaveRequest.h"
#include "common/DatasetStream.h"
#include "common/MemTable.h"
#include "server/storage/Database.h"
#include "tests/client/receipts/logic/SaveFixtures.h"
#include "tests/e2e/server/QvClient.h"
#include "tests/e2e/server/ServerProcess.h"

using namespace qv;
using namespace qv::bench;

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Both parts run unless --only picks one. The receipts of the month are counted within `receipts`,
// not added to them: with the defaults 20 000 fall in the month and 180 000 before it.
struct Options {
    // The save spends this per side for each client count. The report doubles it, because there
    // both sides share one loop.
    double seconds = 6;  // per figure and side
    int64_t receipts = 200000;
    int64_t month = 20000;
    bool save = true, report = true;
};

// The golden bodies' ids: house 1, staff 2 to 5, area 1, charge items 1 and 2.
bool SeedIds(server::Connection& c) {
    // The ids are written out because later code names them as constants: staff 2 to 5,
    // departments 1 and 2, and charge items 1 to 3, which FillReceipts uses for its three lines.
    for (const char* sql :
         {"INSERT INTO aa_department(departmentid, name, billmark, useflag) VALUES(1, '东区', 'DQ', 0), (2, '西区', 'XQ', 0)",
          "INSERT INTO aa_staff(staffid, name, namecode, tablecode, useflag, loginflag_p) VALUES(2, '主管甲', '', 'Z1', 0, 0), "
          "(3, '会计乙', '', 'K1', 0, 0), (4, '收款丙', '', 'S1', 0, 0), (5, '业务丁', '', 'Y1', 0, 0)",
          "INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, useflag) VALUES"
          "(1, '物业费', 'WY001', 2, 0, 1, 0), (2, '水费', 'SF001', 3.5, 1, 4, 0), (3, '电费', 'DF001', 1, 1, 5, 0)"})
        if (!c.exec(sql).ok()) return false;
    server::Stmt h(c, "INSERT INTO aa_house(houseid, name, tablecode, useflag, departmentid, marea, units, floors) "
                      "VALUES(?, ?, ?, 0, ?, 88.5, 1, 3)");
    // FillReceipts spreads its receipts over houses 1 to 2000, so this count and its `i % 2000`
    // must change together.
    for (int i = 1; i <= 2000; ++i) {
        // Adding 10000 keeps the codes at five digits, A10001 to A12000, so that they sort as text
        // in the order of the ids. Departments alternate: house 1 is in 2, house 2 in 1.
        h.bind(1, i).bind(2, "业主" + std::to_string(i)).bind(3, "A" + std::to_string(10000 + i)).bind(4, 1 + i % 2);
        if (!h.run().ok()) return false;
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset has to come before the next turn's binds.
        h.reset();
    }
    return true;
}

// A data folder made by the server, with the ids seeded (and `receipts` receipts when asked).
std::filesystem::path Prepared(const std::function<bool(server::Connection&)>& fill) {
    // An empty path means failure, which both callers test before they go on. On success the
    // caller owns the folder and removes it at its end.
    const std::filesystem::path dir = test::NewTempPath("qv-bench-receipts");
    {
        // The server is started once only to create the account set's file with its tables. It is
        // stopped before the file is opened here, so the seeding does not compete with it for the
        // file.
        test::ServerProcess first({"--admin-password", kPassword}, dir);
        if (!first.running()) return {};
        first.stop();
    }
    server::Connection c;
    if (!server::Connection::Open(dir / "accounts" / "act_1.db", false, &c).ok()) return {};
    // Ids and receipts go in as one transaction, since a commit for each of several hundred
    // thousand inserts would dominate the preparation. The chain stops at the first failure, so
    // COMMIT is reached only when everything before it succeeded. The ids come first because the
    // receipts that `fill` writes refer to them.
    if (!c.exec("BEGIN").ok() || !SeedIds(c) || !fill(c) || !c.exec("COMMIT").ok()) return {};
    return dir;
}

// ---------------------------------------------------------------- the save

// The entry's receipt with 20 lines (10 of each item), as the builder gets it.
struct EntryReceipt {
    test::SaveCase c;
    EntryReceipt() {
        test::FixtureTiers tiers;
        test::MakeLineTable(*c.lines);
        // Called while the table has no rows yet, so none of the 20 lines appended below is there
        // when the loaded amounts are remembered.
        RememberLoadedAmounts(*c.lines);
        // Ten turns of two lines make the 20 that DirectSaves::save() inserts as well. The two
        // counts must stay equal, or the sides no longer do the same work.
        for (int i = 0; i < 10; ++i) {
            test::AppendPropertyFee(*c.lines, tiers);
            test::AppendWaterFee(*c.lines, tiers);
        }
        // This replaces the whole of c.in, so the account and the operator have to be set after
        // it. They are the 1 and 1 that the clients log in with.
        c.in = test::NewFullReceipt().in;
        test::FillTotals(c, "5", "1", "2", "0.5");
        c.in.accountId = 1;
        c.in.operatorId = 1;
    }
};

// Sums over the slices of one side. RunSaves fills it by position, so the order of the fields
// matters there.
struct SaveFigure {
    int64_t saves = 0, errors = 0;
    double seconds = 0;
    std::string firstError;
    double perSecond() const { return seconds > 0 ? static_cast<double>(saves) / seconds : 0; }
};

// `one` gets the number of the client, which the callers use as an index into their own clients,
// receipts and connections, so `clients` must not exceed kMost. It returns an empty text for a
// good save and otherwise the reason.
SaveFigure RunSaves(int clients, double seconds, const std::function<std::string(int)>& one) {
    Load l = RunLoad(clients, seconds, [&](int t, int64_t) { return one(t); });
    return {l.requests, l.errors, l.seconds, l.firstError};
}

// The anchor's statements: the inserts of one receipt, prepared once per connection.
class DirectSaves {
public:
    explicit DirectSaves(const std::filesystem::path& file, std::shared_ptr<std::mutex> lock) {
        // The connection stays open for the life of the object, so opening it is not part of a
        // measured save. The mutex is the same one for all the writers of the anchor.
        ok_ = server::Connection::Open(file, false, &c_).ok();
        c_.setWriteLock(std::move(lock));
    }
    bool ok() const { return ok_; }
    // Writes one whole receipt and returns an empty text once it is committed. A failed step
    // returns its name before the commit is reached.
    std::string save() {
        server::Transaction tx(c_);
        if (!tx.begun()) return tx.beginStatus().message();
        // The last number is read in the same transaction that writes the next one. Read outside
        // it, two writers could take the same number and so the same bill code.
        server::Stmt last(c_, "SELECT lastno FROM qv_billcounter WHERE counterkey = ?");
        last.bind(1, "收据|20210626");
        // With no counter row yet the value falls back to 0, so the first receipt gets number 1
        // and the code DX-20210626-000001.
        const int64_t no = last.scalarInt().value_or(0) + 1;
        server::Stmt counter(c_, "INSERT INTO qv_billcounter(counterkey, lastno) VALUES(?, ?) "
                                 "ON CONFLICT(counterkey) DO UPDATE SET lastno = excluded.lastno");
        counter.bind(1, "收据|20210626").bind(2, no);
        if (!counter.run().ok()) return "counter";
        char code[64];
        std::snprintf(code, sizeof code, "DX-20210626-%06lld", static_cast<long long>(no));
        server::Stmt h(c_, "INSERT INTO ss_sale(billsource, billdate, opid, billtype, houseid, linkman, phone, zgid, kjid, "
                           "skrid, ywyid, departmentid, chargetypeid, sectionid, m_remark, xm_amt, bj_amt, zn_amt, t_amt, "
                           "dk_amt, yh_amt, ys_amt, ss_amt, cnamt, f1, j1, y1, s1, b1, q1, w1, sw1, bw1, qw1, yy1, sy1, "
                           "by1, qy1, billstate, printqty, dj_smsqty, billcode) VALUES(0, '2021-06-26', 1, 0, 1, '张三', "
                           "'13800138000', 2, 3, 4, 5, 1, 1, 1, '六月', 2190, 5, 1, 2196, 2, 0.5, 2193.5, 2193.5, '大写', "
                           "'0', '5', '3', '9', '1', '2', '', '', '', '', '', '', '', '', 0, 0, 0, ?)");
        h.bind(1, code);
        if (!h.run().ok()) return "header";
        // Must be taken before the lines are inserted, because each insert into ss_saledetail
        // changes the connection's last row id. The lines and the log row both need the header's
        // id.
        const int64_t saleid = c_.lastInsertId();
        server::Stmt l(c_, "INSERT INTO ss_saledetail(saleid, chargeitemid, startdate, enddate, startqty, endqty, qty, price, "
                           "amt, d_remark, f1, j1, y1, s1, b1, q1, w1, sw1, bw1, qw1, yy1, sy1, by1, qy1) VALUES(?, ?, "
                           "'2021-06-01', '2021-06-30', 100, 112, 12, 3.5, 42, '六月水费', '0', '0', '2', '4', '', '', '', "
                           "'', '', '', '', '', '', '')");
        for (int i = 0; i < 20; ++i) {
            // Charge items 1 and 2 alternate, ten lines of each, as in EntryReceipt.
            l.bind(1, saleid).bind(2, 1 + i % 2);
            if (!l.run().ok()) return "line";
            l.reset();
        }
        server::Stmt log(c_, "INSERT INTO xt_log(billid, logflag, loginflag, opid, opdate, billcode, opcontent) "
                             "VALUES(?, 2, 0, 1, '2021-06-26 10:00:00', ?, '新增收据（收据明细：新增20条）')");
        log.bind(1, saleid).bind(2, code);
        if (!log.run().ok()) return "log";
        return tx.commit().ok() ? "" : "commit";
    }

private:
    server::Connection c_;
    bool ok_ = false;
};

// Returns how many of the two client counts had an error on either side, or 1 when the preparation
// failed. The early returns use the comma operator: the message is printed, then 1 is returned.
int BenchSaves(const Options& o) {
    const std::filesystem::path dir = Prepared([](server::Connection&) { return true; });
    if (dir.empty()) return std::fprintf(stderr, "could not prepare the data folder\n"), 1;
    // The anchor writes into a copy of the same file, with the server's connection settings.
    const std::filesystem::path copy = dir / "direct.db";
    // Copied before the server starts, while nothing writes to the file, so both sides begin with
    // the same content. The copy lies inside the folder and is removed with it.
    std::filesystem::copy_file(dir / "accounts" / "act_1.db", copy);
    int failures = 0;
    {
        test::ServerProcess server({"--admin-password", kPassword}, dir);
        if (!server.running()) return std::fprintf(stderr, "server did not start\n%s", server.output().c_str()), 1;
        constexpr int kMost = 8;
        std::vector<std::unique_ptr<test::QvClient>> clients;
        // All eight clients log in before any timing starts, so logins are not in the figures.
        // They are the same operator and differ only in their guid.
        for (int t = 0; t < kMost; ++t) {
            clients.push_back(std::make_unique<test::QvClient>(server.baseUrl()));
            clients.back()->guid = "{BENCH-SAVE-" + std::to_string(t) + "}";
            if (clients.back()->login(1, 1, kPassword).str("myresult") != "0") return std::fprintf(stderr, "login\n"), 1;
        }
        // One receipt per client, so that no two threads work on the same line table.
        std::vector<std::unique_ptr<EntryReceipt>> receipts;
        for (int t = 0; t < kMost; ++t) receipts.push_back(std::make_unique<EntryReceipt>());
        // The body is built anew for each save, because the builder's time belongs to the figure.
        // A save counts as good only with an empty msg and a positive tbid; a tbid that is missing
        // or no number reads as 0 and is reported with the start of the reply.
        auto ours = [&](int t) -> std::string {
            BillSaveBody b = BuildBillSaveBody(receipts[t]->c.in, *receipts[t]->c.lines);
            if (b.kind != BillSaveBody::Kind::Send) return "not built: " + b.message.toStdString();
            test::Reply r = clients[t]->post("AA_EditBill", b.body);
            return r.str("msg").empty() && std::atoll(r.str("tbid").c_str()) > 0 ? "" : r.raw.substr(0, 300);
        };
        auto lock = std::make_shared<std::mutex>();
        std::vector<std::unique_ptr<DirectSaves>> direct;
        for (int t = 0; t < kMost; ++t) {
            direct.push_back(std::make_unique<DirectSaves>(copy, lock));
            if (!direct.back()->ok()) return std::fprintf(stderr, "direct connection\n"), 1;
        }
        auto anchor = [&](int t) { return direct[t]->save(); };
        // One save outside the measured time. A refusal common to all saves ends the run here with
        // its text, before any figure is taken.
        if (std::string e = ours(0); !e.empty()) return std::fprintf(stderr, "first save refused: %s\n", e.c_str()), 1;

        std::printf("receipt save, 20 lines, builder + POST + commit, %.0f s per side:\n", o.seconds);
        for (int n : {1, kMost}) {
            SaveFigure s, d;
            // The time is cut into slices of at most a second: 2.5 s gives 1, 1 and 0.5. The small
            // margin keeps a rounding remainder from becoming a slice of its own.
            for (double done = 0; done < o.seconds - 1e-9; done += 1.0) {
                const double slice = std::min(1.0, o.seconds - done);
                // The two initialisers run in order, so the server's slice is over before the
                // direct one starts and the sides never load the machine together.
                SaveFigure a = RunSaves(n, slice, ours), b = RunSaves(n, slice, anchor);
                s.saves += a.saves, s.errors += a.errors, s.seconds += a.seconds;
                d.saves += b.saves, d.errors += b.errors, d.seconds += b.seconds;
                if (s.firstError.empty()) s.firstError = a.firstError;
                if (d.firstError.empty()) d.firstError = b.firstError;
            }
            // The ratio compares rates, so below 1 means the server is slower: 200 saves/s against
            // 400 print as 0.500. The report's ratio compares times and reads the other way round.
            std::printf("  %d client%s: ours %8.1f saves/s  direct SQLite %8.1f saves/s  ratio %.3f  errors %lld/%lld\n", n,
                        n == 1 ? " " : "s", s.perSecond(), d.perSecond(), d.perSecond() > 0 ? s.perSecond() / d.perSecond() : 0,
                        static_cast<long long>(s.errors), static_cast<long long>(d.errors));
            if (!s.firstError.empty()) std::printf("    first wrong reply: %s\n", s.firstError.c_str());
            if (!d.firstError.empty()) std::printf("    first direct failure: %s\n", d.firstError.c_str());
            failures += s.errors > 0 || d.errors > 0;
            std::fflush(stdout);
        }
        // The server has to be down before its data folder is deleted below. The direct
        // connections are closed by then too, as they end with this block.
        server.stop();
    }
    // With an error code remove_all does not throw, so a folder that cannot be deleted does not
    // change the result.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return failures;
}

// ---------------------------------------------------------------- the report

// `receipts` receipts of three lines, `month` of them in June 2021, the others spread over the
// 24 months before; nine in ten audited.
bool FillReceipts(server::Connection& c, int64_t receipts, int64_t month) {
    server::Stmt h(c, "INSERT INTO ss_sale(saleid, billcode, billdate, billsource, billtype, opid, houseid, zgid, skrid, "
                      "departmentid, chargetypeid, sectionid, m_remark, xm_amt, bj_amt, zn_amt, t_amt, dk_amt, yh_amt, ys_amt, "
                      "ss_amt, cnamt, billstate, printqty, dj_smsqty, empdate) VALUES(?, ?, ?, 0, 0, 1, ?, ?, ?, ?, ?, 1, ?, "
                      "?, 0, 0, ?, 0, 0, ?, ?, '大写', ?, 0, 0, ?)");
    server::Stmt l(c, "INSERT INTO ss_saledetail(saleid, chargeitemid, startdate, enddate, startqty, endqty, qty, price, amt, "
                      "d_remark) VALUES(?, ?, ?, ?, 0, 0, 1, ?, ?, ?)");
    // The lowest ids are the month's receipts. A `month` as large as `receipts` or larger puts all
    // of them in June 2021.
    for (int64_t i = 1; i <= receipts; ++i) {
        char date[16];
        if (i <= month) {
            std::snprintf(date, sizeof date, "2021-06-%02d", static_cast<int>(1 + i % 30));
        } else {
            // The five added months shift the start to June: 0 gives 2019-06 and 23 gives 2021-05,
            // so none of these falls in the reported month. Receipt 20007 has m = 15, so 20 / 12 =
            // 1 and 20 % 12 = 8 give 2020-09, and its day is 16. Days stop at 28 so that February
            // has them all.
            const int m = static_cast<int>(i % 24);  // 2019-06 … 2021-05
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2019 + (m + 5) / 12, 1 + (m + 5) % 12, static_cast<int>(1 + i % 28));
        }
        // The amounts are multiples of 0.25, which a double holds exactly, so the header's total
        // equals the sum of its lines. Receipt 10 has 110, 42.5 and 3.25, in all 155.75.
        const double amounts[3] = {100 + static_cast<double>(i % 50), 42.5, static_cast<double>(i % 7) + 0.25};
        const double total = amounts[0] + amounts[1] + amounts[2];
        // Ids that end in 0 stay unaudited. Of the default month's 20 000 receipts the report's
        // condition billstate=1 thus leaves 18 000.
        const bool audited = i % 10 != 0;
        h.bind(1, i).bind(2, "SK-" + std::to_string(1000000 + i)).bind(3, date).bind(4, 1 + i % 2000);
        h.bind(5, 2 + static_cast<int>(i % 2)).bind(6, 4).bind(7, 1 + static_cast<int>(i % 2)).bind(8, 1 + static_cast<int>(i % 4));
        // The four amounts are the same total because the statement sets the other charges and the
        // deductions to 0.
        h.bind(9, i % 3 == 0 ? "补交" : "").bind(10, total).bind(11, total).bind(12, total).bind(13, total);
        h.bind(14, audited ? 1 : 0);
        // A reset keeps the bound values in SQLite. Without the explicit null an unaudited receipt
        // would carry the audit time of the one before it.
        if (audited) h.bind(15, std::string(date) + " 12:00:00");
        else h.bindNull(15);
        if (!h.run().ok()) return false;
        h.reset();
        // The three lines take charge items 1 to 3. Their quantity is fixed at 1, so price and
        // amount are the same value.
        for (int k = 0; k < 3; ++k) {
            l.bind(1, i).bind(2, k + 1).bind(3, date).bind(4, date).bind(5, amounts[k]).bind(6, amounts[k]);
            l.bind(7, k == 1 ? "水表" : "");
            if (!l.run().ok()) return false;
            l.reset();
        }
    }
    return true;
}

int BenchReports(const Options& o) {
    std::printf("RE_Report over %lld receipts (3 lines each), %lld of them in June 2021:\n",
                static_cast<long long>(o.receipts), static_cast<long long>(o.month));
    // The printed time covers all of Prepared, including the server's first start and stop.
    const auto t0 = Clock::now();
    const std::filesystem::path dir = Prepared([&](server::Connection& c) { return FillReceipts(c, o.receipts, o.month); });
    if (dir.empty()) return std::fprintf(stderr, "could not prepare the data folder\n"), 1;
    std::printf("  written in %.1f s\n", Seconds(Clock::now() - t0));
    int failures = 0;
    {
        test::ServerProcess server({"--admin-password", kPassword}, dir);
        if (!server.running()) return std::fprintf(stderr, "server did not start\n"), 1;
        test::QvClient client(server.baseUrl());
        if (client.login(1, 1, kPassword).str("myresult") != "0") return std::fprintf(stderr, "login\n"), 1;
        // Switched off only after the login, whose reply is read by field. From here the client
        // hands back the raw text, and it is parsed after the clock has stopped.
        client.parseReplies = false;
        // Opened on the server's own file, not on a copy as for the save, since the anchor only
        // reads and has to see the same rows.
        server::Connection direct;
        if (!server::Connection::Open(dir / "accounts" / "act_1.db", false, &direct).ok()) return 1;

        // The server gets `opening` and the direct SQL gets `where`. They are one condition but
        // for the leading blank, so a change to one must be made to the other or the row counts
        // will not agree.
        const std::string opening = " b.billdate>='2021-06-01' and b.billdate<='2021-06-30' and b.billstate=1";
        const std::string where = "b.billdate>='2021-06-01' and b.billdate<='2021-06-30' and b.billstate=1";
        struct Figure {
            const char* name;
            test::Json body;
            std::string sql;
        } figures[] = {
            {"flag 0, the opening condition", {}, ReportDetailSql(where)},
            {"flag 1, 收款人 by month", {}, ReportTotalSql(where)},
        };
        // All values are sent as text, the numbers too. The dates stay blank with dateflag 0, and
        // the period comes from condition1 alone.
        auto body = [&](int flag, const std::string& select, const std::string& group, const std::string& sort) {
            test::Json b;
            for (const auto& [k, v] : std::vector<std::pair<const char*, std::string>>{
                     {"loginflag", "0"}, {"accountid", "1"}, {"opid", "1"}, {"modalflag", "0"},
                     {"reportflag", std::to_string(flag)}, {"dateflag", "0"}, {"startdate", ""}, {"enddate", ""},
                     {"condition1", opening}, {"condition2", select}, {"condition3", group}, {"sort", sort}})
                b[k] = v;
            return b;
        };
        figures[0].body = body(0, "", "", "b.billcode,a.by_chargeitemno asc");
        // Style 120 writes a date as yyyy-mm-dd, so its first seven characters are the month, such
        // as 2021-06. The same expression has to stand in the selection and in the grouping.
        figures[1].body = body(1, "convert(nvarchar(7),b.billdate,120) as by_date,b.by_skr",
                               "convert(nvarchar(7),b.billdate,120),b.by_skr", "by_date desc,by_name asc");
        for (auto& f : figures) {
            // The row count that both sides are held to. This run is not timed, and it reads the
            // data once before the first measured turn.
            const int64_t expected = RunDirect(direct, f.sql);
            std::vector<double> ours, anchor;
            size_t replyBytes = 0;
            std::string wrong;
            const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds * 2));
            // At least three turns are made however long they take, and at most 50 however short
            // they are. The limit is twice `seconds` because each turn times the server and the
            // direct SQL one after the other.
            while ((ours.size() < 3 || Clock::now() < until) && ours.size() < 50) {
                auto a = Clock::now();
                test::Reply r = client.post("RE_Report", f.body);
                ours.push_back(Seconds(Clock::now() - a));
                replyBytes = r.raw.size();
                MemTable t;
                // Checked between the two timings, so loading the dataset counts for neither side.
                // Once a fault is noted, later replies are not loaded.
                if (wrong.empty() && (!test::LoadDataset(bench::ParseReply(r.raw), t) || t.recordCount() != expected))
                    wrong = "reply of " + std::to_string(t.recordCount()) + " rows, direct " + std::to_string(expected);
                a = Clock::now();
                if (RunDirect(direct, f.sql) != expected) wrong = "direct rows differ";
                anchor.push_back(Seconds(Clock::now() - a));
            }
            // Medians keep a single slow turn from moving the figure. The ratio is time over time,
            // so above 1 means the server takes longer than its SQL alone.
            const double m = Median(ours), d = Median(anchor);
            std::printf("  %-32s %lld rows, reply %.1f MB: ours %8.1f ms  direct SQL %8.1f ms  ratio %.2f  (%zu runs)%s%s\n",
                        f.name, static_cast<long long>(expected), static_cast<double>(replyBytes) / 1e6, m * 1e3, d * 1e3,
                        d > 0 ? m / d : 0, ours.size(), wrong.empty() ? "" : "  WRONG: ", wrong.c_str());
            failures += !wrong.empty();
            std::fflush(stdout);
        }
        server.stop();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last without its value fails the `i + 1 < argc` test and ends in the
        // usage text with exit code 2, as an unknown word does.
        if (a == "--seconds" && i + 1 < argc) o.seconds = std::atof(argv[++i]);
        else if (a == "--receipts" && i + 1 < argc) o.receipts = std::atoll(argv[++i]);
        else if (a == "--month" && i + 1 < argc) o.month = std::atoll(argv[++i]);
        else if (a == "--only" && i + 1 < argc) {
            const std::string what = argv[++i];
            o.save = what == "save";
            o.report = what == "report";
        } else {
            std::fprintf(stderr, "usage: bench_receipts [--seconds N] [--receipts 200000] [--month 20000] [--only save|report]\n");
            return 2;
        }
    }
    // The report runs even when the save had failures. Their sum only decides between exit code 0
    // and 1.
    int failures = 0;
    if (o.save) failures += BenchSaves(o);
    if (o.report) failures += BenchReports(o);
    return failures == 0 ? 0 : 1;
}
