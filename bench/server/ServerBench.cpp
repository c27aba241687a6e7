// Paged reads of a 100 000-row view through the real server against the same statements run
// directly on SQLite in the same run, and the requests per second of 50 concurrent clients.
// Prints figures and ratios; asserts nothing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "server/storage/Database.h"
#include "tests/e2e/server/QvClient.h"
#include "tests/e2e/server/ServerProcess.h"

using namespace qv;
using namespace qv::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kHouses = 100000;
constexpr int kReceipts = 20000;
constexpr const char* kPassword = "bench-pw";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Populate(const std::filesystem::path& file) {
    server::Connection c;
    if (!server::Connection::Open(file, false, &c)) return;
    server::Transaction tx(c);
    server::Stmt house(c, "INSERT INTO aa_house(name, namecode, tablecode, phone, departmentid, marea, units, floors, "
                          "useflag, birthday, remark) VALUES(?, ?, ?, '13800000000', NULL, 88.5, 1, 3, ?, '1980-05-06', '')");
    for (int i = 1; i <= kHouses; ++i) {
        house.reset();
        house.bind(1, "业主" + std::to_string(i)).bind(2, "YZ").bind(3, "B" + std::to_string(100000 + i)).bind(4, i % 10 == 0 ? 1 : 0);
        house.run();
    }
    c.exec("INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, chargeflag) VALUES(1, '物业费', 'F1', 0), (2, '押金', 'F2', 4)");
    server::Stmt sale(c, "INSERT INTO ss_sale(houseid, billcode, billdate, billstate, ys_amt, ss_amt) VALUES(?, ?, '2021-06-01', 1, 100, 90)");
    server::Stmt line(c, "INSERT INTO ss_saledetail(saleid, chargeitemid, amt) VALUES(?, ?, ?)");
    for (int i = 1; i <= kReceipts; ++i) {
        sale.reset();
        sale.bind(1, (i * 7) % kHouses + 1).bind(2, "SK-" + std::to_string(i));
        sale.run();
        const int64_t id = c.lastInsertId();
        for (int k = 1; k <= 2; ++k) {
            line.reset();
            line.bind(1, id).bind(2, k).bind(3, 50.0);
            line.run();
        }
    }
    tx.commit();
}

// The two statements a paged read of the owner directory runs, straight on SQLite, every
// column of every row read.
double DirectRead(server::Connection& c, int page, int64_t* rows) {
    const auto t0 = Clock::now();
    const std::string where = " FROM v_aa_houselist a WHERE ((a.useflag = 0))";
    server::Stmt count(c, "SELECT count(*) FROM (SELECT 1" + where + ")");
    *rows = count.scalarInt().value_or(0);
    server::Stmt s(c, "SELECT a.*" + where + " ORDER BY a.houseid ASC LIMIT 100 OFFSET " + std::to_string((page - 1) * 100));
    while (s.step())
        for (int i = 0; i < s.columnCount(); ++i) {
            sqlite3_column_type(s.get(), i);
            sqlite3_column_text(s.get(), i);
        }
    return Ms(Clock::now() - t0);
}

}  // namespace

int main() {
    ServerProcess server({"--admin-password", kPassword});
    if (!server.running()) {
        std::fprintf(stderr, "server did not start:\n%s\n", server.output().c_str());
        return 1;
    }
    const auto file = server.dataDir() / "accounts" / "act_1.db";
    const auto tp = Clock::now();
    Populate(file);
    std::printf("populated %d owners and %d receipts in %.0f ms\n", kHouses, kReceipts, Ms(Clock::now() - tp));

    QvClient client(server.baseUrl());
    if (client.login(1, 1, kPassword).str("myresult") != "0") {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }
    server::Connection direct;
    server::Connection::Open(file, false, &direct);

    constexpr int kReads = 200;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pageOf(1, kHouses * 9 / 10 / 100);
    std::vector<int> pages(kReads);
    for (auto& p : pages) p = pageOf(rng);
    // Warm both paths once.
    int64_t rows = 0;
    DirectRead(direct, 1, &rows);
    client.read("v_aa_houselist a", "*", " 1=1 and a.useflag=0", "houseid asc", 1, 1);

    std::vector<double> viaServer, viaSqlite;
    for (int i = 0; i < kReads; ++i) {
        const auto t0 = Clock::now();
        Reply r = client.read("v_aa_houselist a", "*", " 1=1 and a.useflag=0", "houseid asc", 1, pages[i]);
        viaServer.push_back(Ms(Clock::now() - t0));
        if (r.str("datacount") != std::to_string(rows)) {
            std::fprintf(stderr, "unexpected reply: %s\n", r.raw.substr(0, 300).c_str());
            return 1;
        }
        viaSqlite.push_back(DirectRead(direct, pages[i], &rows));
    }
    auto avg = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return s / static_cast<double>(v.size());
    };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("paged read of v_aa_houselist (%lld matching rows, 100 per page, %d pages read):\n",
                static_cast<long long>(rows), kReads);
    std::printf("  through the server: avg %.2f ms, median %.2f ms\n", avg(viaServer), median(viaServer));
    std::printf("  directly on SQLite: avg %.2f ms, median %.2f ms\n", avg(viaSqlite), median(viaSqlite));
    std::printf("  ratio server/direct: %.2f (target: within 3)\n", avg(viaServer) / avg(viaSqlite));

    // Requests per second of 50 concurrent clients, three workloads: one page of a small
    // table (the server's own cost per request), the owner directory's page of the 100 000-row
    // view, and the small read with one insert in five.
    constexpr int kClients = 50, kEach = 100;
    std::atomic<int> errors{0};
    std::vector<std::unique_ptr<QvClient>> clients;
    for (int t = 0; t < kClients; ++t) {
        clients.push_back(std::make_unique<QvClient>(server.baseUrl()));
        clients.back()->guid = "{BENCH-" + std::to_string(t) + "}";
        if (clients.back()->login(1, 1, kPassword).str("myresult") != "0") ++errors;
    }
    const char* names[] = {"small reads", "pages of the 100 000-row view", "small reads and one insert in five"};
    for (int kind = 0; kind < 3; ++kind) {
        const auto t0 = Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < kClients; ++t)
            threads.emplace_back([&, t, kind] {
                QvClient& c = *clients[t];
                for (int i = 0; i < kEach; ++i) {
                    Reply r;
                    if (kind == 2 && i % 5 == 0)
                        r = c.insert("aa_phrase", "name,namecode,defaultflag,useflag",
                                     "'b" + std::to_string(t) + "-" + std::to_string(i) + "','',0,0", "", "短信", "phraseid");
                    else if (kind == 1)
                        r = c.read("v_aa_houselist a", "*", " 1=1 and a.useflag=0", "houseid asc", 1, 1 + (t * kEach + i) % 900);
                    else
                        r = c.read("aa_chargetype a", "*", " 1=1 and a.useflag=0", "chargetypeid asc", 1, 1);
                    if (!r.ok() || r.str("msg") != "") ++errors;
                }
            });
        for (auto& th : threads) th.join();
        const double secs = Ms(Clock::now() - t0) / 1000.0;
        std::printf("%d concurrent clients x %d requests, %s: %.2f s, %.0f requests/s\n", kClients, kEach, names[kind],
                    secs, kClients * kEach / secs);
    }
    std::printf("errors: %d\n", errors.load());
    return errors.load() == 0 ? 0 : 1;
}
