// Many clients at once: every request answered, every write kept. By default
// a small crowd; bench/server/run-load sets QV_LOAD_CLIENTS and
// QV_LOAD_REQUESTS for the full 50 clients with 200 requests each.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "tests/e2e/server/E2eFixture.h"

using namespace qv;
using namespace qv::test;

namespace {

// Runs a crowd of clients in threads against one server and then compares the clients' own counts
// with the database. Each thread logs in and repeats a cycle of one insert, one counter update and
// three reads, and ends at its first bad reply. Setting reads the size of the crowd from the
// environment and falls back when a variable is unset, not a number, zero or negative.
int Setting(const char* name, int fallback) {
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

}  // namespace

TEST_F(E2eTest, ManyClientsAtOnceLoseNothing) {
    // Rounded down to whole cycles of five, so 52 becomes 50. The totals below rely on that.
    const int kClients = Setting("QV_LOAD_CLIENTS", 10), kRequests = Setting("QV_LOAD_REQUESTS", 50) / 5 * 5;
    exec("INSERT INTO oa_callboard(callboardid, title, opid, viewcnt) VALUES(9001, '负载', 1, 0)");
    for (int i = 0; i < 300; ++i) exec("INSERT INTO aa_house(name, tablecode) VALUES('业主" + std::to_string(i) + "', 'LD-" + std::to_string(i) + "')");

    std::atomic<int> failures{0}, inserts{0}, updates{0};
    std::mutex firstMutex;
    std::string firstFailure;
    auto fail = [&](const std::string& what) {
        // The increment is atomic, so one thread alone sees 0 and writes the text; later failures
        // are just counted.
        if (failures++ == 0) {
            std::lock_guard<std::mutex> lock(firstMutex);
            firstFailure = what;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kClients; ++t) {
        threads.emplace_back([&, t] {
            QvClient c(server->baseUrl());
            c.guid = "{LOAD-" + std::to_string(t) + "}";
            // One operator logs in from one address many times at once.
            const Reply login = c.loginWhenFree(1, 1, kAdminPassword);
            if (login.str("myresult") != "0") return fail("login: " + login.raw);
            for (int i = 0; i < kRequests; ++i) {
                Reply r;
                switch (i % 5) {
                case 0:
                    // Client and request number make the name unique: client 3 at request 10
                    // writes c3-10.
                    r = c.insert("aa_phrase", "name,namecode,defaultflag,useflag",
                                 "'c" + std::to_string(t) + "-" + std::to_string(i) + "','',0,0",
                                 "name='c" + std::to_string(t) + "-" + std::to_string(i) + "'", "短信", "phraseid");
                    if (r.str("msg") == "" && std::stoi(r.str("mytbid")) > 0) ++inserts;
                    break;
                case 1:
                    // All clients raise the same row, so an update lost between two of them leaves
                    // the final count short.
                    r = c.update("oa_callboard", "viewcnt=viewcnt+1", "callboardid=9001", "callboardid=0", "callboardid=9001");
                    if (r.str("msg") == "") ++updates;
                    break;
                default:
                    // The last argument varies from 1 to 3, but datacount must remain the full
                    // 300.
                    r = c.read("v_aa_houselist a", "*", " a.tablecode like 'LD-%' and a.useflag=0", "houseid asc", 1, 1 + i % 3);
                    if (r.str("datacount") != "300") fail("read: " + r.raw.substr(0, 200));
                    break;
                }
                if (!r.ok() || r.str("msg") != "") return fail("request " + std::to_string(i) + ": " + r.raw.substr(0, 300));
            }
        });
    }
    // The threads use locals of this test by reference, so they must finish before the results are
    // read.
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0) << firstFailure;
    // One request in five is an insert: 10 clients with 50 requests give 100.
    EXPECT_EQ(inserts.load(), kClients * kRequests / 5);
    EXPECT_EQ(updates.load(), kClients * kRequests / 5);
    EXPECT_EQ(count("aa_phrase", "name LIKE 'c%-%'"), kClients * kRequests / 5);
    EXPECT_EQ(scalar("SELECT viewcnt FROM oa_callboard WHERE callboardid = 9001"), std::to_string(kClients * kRequests / 5));
}
