// Receipts saved at once and through crashes: 20 saves started together over their own
// connections get 20 different numbers; repeated saves with one "Idempotency-Key" are one
// receipt, also when the server dies (kill -9) after the commit; and a server killed at random
// moments while receipts of 200 lines are saved leaves every receipt whole or absent.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "tests/e2e/server/MethodBodies.h"
#include "tests/e2e/server/ReceiptSupport.h"

using namespace qv;
using namespace qv::test;

namespace {

constexpr int kClients = 20;

std::string Key(int n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "{6F9619FF-8B86-D011-B42D-%012d}", n);
    return buf;
}

// A receipt of `lines` lines of 1.25 each.
ReceiptSave ManyLines(int lines) {
    std::vector<std::pair<std::string, std::string>> l;
    for (int i = 0; i < lines; ++i) l.push_back(Line(1 + i % 2, 1.25, "2021-06-01", "2021-06-30", 0, 0, "第" + std::to_string(i) + "行"));
    return NewReceipt(1, 1, l, 1.25 * lines);
}

class ReceiptConcurrencyTest : public FreshServerTest {
protected:
    void SetUp() override {
        FreshServerTest::SetUp();
        for (const auto& sql : ReceiptSeedSql()) exec(sql);
    }
    void TearDown() override {
        FreshServerTest::TearDown();
        parked.clear();  // the killed programs, the first of which owns the data folder
    }
    // `kClients` clients, each logged in over its own connection, posting at the same moment.
    std::vector<Reply> saveAtOnce(const std::function<Json(int)>& body, const std::function<std::string(int)>& key) {
        std::vector<std::unique_ptr<QvClient>> clients;
        for (int i = 0; i < kClients; ++i) clients.push_back(LoggedIn(server->baseUrl(), 1, kAdminPassword));
        std::vector<Reply> replies(kClients);
        std::barrier start(kClients);
        std::vector<std::thread> threads;
        for (int i = 0; i < kClients; ++i)
            threads.emplace_back([&, i] {
                const Json b = body(i);
                start.arrive_and_wait();
                const std::string k = key(i);
                replies[i] = clients[i]->post("AA_EditBill", b, k.empty() ? std::vector<std::string>{}
                                                                          : std::vector<std::string>{"Idempotency-Key: " + k});
            });
        for (auto& t : threads) t.join();
        return replies;
    }

    std::vector<std::unique_ptr<ServerProcess>> parked;
};

}  // namespace

TEST_F(ReceiptConcurrencyTest, TwentySavesAtOnceGetTwentyNumbers) {
    auto replies = saveAtOnce([](int) { return ReceiptSaveBody(NewReceipt(1, 1, {Line(1, 10), Line(2, 5)}, 15)); },
                              [](int) { return std::string(); });
    std::set<std::string> ids;
    for (const auto& r : replies) {
        ASSERT_EQ(r.str("msg"), "") << r.raw;
        ids.insert(r.str("tbid"));
    }
    EXPECT_EQ(ids.size(), size_t{kClients});
    EXPECT_EQ(count("ss_sale"), kClients);
    EXPECT_EQ(scalar("SELECT count(DISTINCT billcode) FROM ss_sale"), std::to_string(kClients));
    EXPECT_EQ(count("ss_saledetail"), 2 * kClients);
    EXPECT_EQ(count("xt_log", "logflag = 2"), kClients);
    // Numbered one after the other: 0001 to 0020, none lost or given twice.
    EXPECT_EQ(scalar("SELECT min(billcode) || '|' || max(billcode) FROM ss_sale"), "SK-20210626-0001|SK-20210626-0020");
}

TEST_F(ReceiptConcurrencyTest, RepeatedKeysAreOneReceiptEach) {
    // Two saves with one key: one receipt.
    const Json body = ReceiptSaveBody(NewReceipt(1, 1, {Line(1, 10)}, 10));
    Reply first = admin->post("AA_EditBill", body, {"Idempotency-Key: " + Key(999)});
    Reply second = admin->post("AA_EditBill", body, {"Idempotency-Key: " + Key(999)});
    ASSERT_EQ(first.str("msg"), "") << first.raw;
    EXPECT_EQ(second.str("msg"), "");
    EXPECT_EQ(second.str("tbid"), first.str("tbid"));
    EXPECT_EQ(count("ss_sale"), 1);
    // Another operator's repeat of the key is refused.
    const int clerk = addOperator("clerk", "Clerk-pw-1", {"0101403"});
    auto c = LoggedIn(server->baseUrl(), clerk, "Clerk-pw-1");
    EXPECT_EQ(c->post("AA_EditBill", ReceiptSaveBody(NewReceipt(clerk, 1, {Line(1, 10)}, 10)),
                      {"Idempotency-Key: " + Key(999)})
                  .str("msg"),
              "该保存请求的标识已被其他操作员使用，请重新保存！");

    // 20 keys at once: 20 receipts with 20 numbers; the same 20 again: the same receipts.
    auto make = [](int) { return ReceiptSaveBody(NewReceipt(1, 1, {Line(1, 10)}, 10)); };
    auto replies = saveAtOnce(make, Key);
    std::set<std::string> ids;
    for (const auto& r : replies) {
        ASSERT_EQ(r.str("msg"), "") << r.raw;
        ids.insert(r.str("tbid"));
    }
    EXPECT_EQ(ids.size(), size_t{kClients});
    EXPECT_EQ(count("ss_sale"), kClients + 1);
    EXPECT_EQ(scalar("SELECT count(DISTINCT billcode) FROM ss_sale"), std::to_string(kClients + 1));
    auto again = saveAtOnce(make, Key);
    for (int i = 0; i < kClients; ++i) EXPECT_EQ(again[i].str("tbid"), replies[i].str("tbid")) << i;
    EXPECT_EQ(count("ss_sale"), kClients + 1);
}

// A key answers only the repeat of its own body, and only keys of the client's form are taken:
// anything else is refused and stores nothing.
TEST_F(ReceiptConcurrencyTest, AKeyWithAnotherBodyOrOfAnotherFormIsRefused) {
    const Json body = ReceiptSaveBody(NewReceipt(1, 1, {Line(1, 10)}, 10));
    Reply first = admin->post("AA_EditBill", body, {"Idempotency-Key: " + Key(7)});
    ASSERT_EQ(first.str("msg"), "") << first.raw;
    const std::string stored = scalar("SELECT group_concat(saleid || ':' || ss_amt, ',') FROM ss_sale");
    const std::string badKey = "保存请求的标识（Idempotency-Key）不正确，请重新保存！";
    const struct {
        const char* what;
        Json body;
        std::string key, refusal;
    } cases[] = {
        {"another amount", ReceiptSaveBody(NewReceipt(1, 1, {Line(1, 99)}, 99)), Key(7),
         "该保存请求的标识已用于内容不同的收据（上次保存可能已成功），请到收据查询中核对后重新开单！"},
        {"another house", ReceiptSaveBody(NewReceipt(1, 2, {Line(1, 10)}, 10)), Key(7),
         "该保存请求的标识已用于内容不同的收据（上次保存可能已成功），请到收据查询中核对后重新开单！"},
        {"x", body, "x", badKey},
        {"lower case", body, "{6f9619ff-8b86-d011-b42d-000000000007}", badKey},
        {"no braces", body, "6F9619FF-8B86-D011-B42D-000000000007", badKey},
        {"not hexadecimal", body, "{6F9619FF-8B86-D011-B42D-00000000000G}", badKey},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Reply r = admin->post("AA_EditBill", k.body, {"Idempotency-Key: " + k.key});
        EXPECT_EQ(r.str("msg"), k.refusal);
        EXPECT_EQ(scalar("SELECT group_concat(saleid || ':' || ss_amt, ',') FROM ss_sale"), stored);
    }
    // The same body again is the repeat it always was.
    Reply again = admin->post("AA_EditBill", body, {"Idempotency-Key: " + Key(7)});
    EXPECT_EQ(again.str("msg"), "");
    EXPECT_EQ(again.str("tbid"), first.str("tbid"));
    EXPECT_EQ(count("ss_sale"), 1);
}

TEST_F(ReceiptConcurrencyTest, ARepeatAfterAKilledServerReturnsTheStoredReceipt) {
    const Json body = ReceiptSaveBody(NewReceipt(1, 1, {Line(1, 10)}, 10));
    const auto dir = server->dataDir();
    // The reply came, then the server died: the key was committed with the receipt.
    Reply r = admin->post("AA_EditBill", body, {"Idempotency-Key: " + Key(1)});
    ASSERT_EQ(r.str("msg"), "");
    auto restart = [&] {
        ::kill(server->pid(), SIGKILL);
        server->waitForExit(20);
        admin.reset();
        // The folder outlives the killed program: it belongs to the fixture's first process.
        auto* next = new ServerProcess({"--admin-password", kAdminPassword}, dir);
        ASSERT_TRUE(next->running()) << next->output();
        std::swap(server, next);
        parked.emplace_back(next);
        admin = adminClient();
    };
    restart();
    Reply again = admin->post("AA_EditBill", body, {"Idempotency-Key: " + Key(1)});
    EXPECT_EQ(again.str("msg"), "");
    EXPECT_EQ(again.str("tbid"), r.str("tbid"));
    EXPECT_EQ(count("ss_sale"), 1);

    // Killed while the save runs, at moments spread over it: the repeat finds the receipt stored
    // or stores it now, and either way there is one receipt per key.
    std::mt19937 random(27);
    for (int round = 2; round <= 6; ++round) {
        SCOPED_TRACE(round);
        const Json big = ReceiptSaveBody(ManyLines(200));
        std::thread sender([&, round] {
            QvClient c(server->baseUrl());
            c.login(1, 1, kAdminPassword);
            c.post("AA_EditBill", big, {"Idempotency-Key: " + Key(round)});
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 120)(random)));
        restart();
        sender.join();
        Reply repeat = admin->post("AA_EditBill", big, {"Idempotency-Key: " + Key(round)});
        ASSERT_EQ(repeat.str("msg"), "") << repeat.raw;
        EXPECT_EQ(count("ss_sale"), round);
        EXPECT_EQ(count("ss_saledetail", "saleid = " + repeat.str("tbid")), 200);
    }
}

TEST_F(ReceiptConcurrencyTest, AServerKilledDuringSavesLeavesEveryReceiptWholeOrAbsent) {
    const auto dir = server->dataDir();
    std::mt19937 random(2027);
    const Json big = ReceiptSaveBody(ManyLines(200));
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> stop{false};
        std::atomic<int> saved{0};
        std::vector<std::thread> senders;
        for (int i = 0; i < 4; ++i)
            senders.emplace_back([&] {
                QvClient c(server->baseUrl());
                c.login(1, 1, kAdminPassword);
                while (!stop) {
                    Reply r = c.post("AA_EditBill", big);
                    if (!r.ok()) break;  // the server is gone
                    if (r.str("msg") == "") ++saved;
                }
            });
        // Wait for a first save to land, then kill at a random moment of the following ones.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (saved == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GT(saved.load(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 150)(random)));
        ::kill(server->pid(), SIGKILL);
        server->waitForExit(20);
        stop = true;
        for (auto& t : senders) t.join();
        admin.reset();
        auto* next = new ServerProcess({"--admin-password", kAdminPassword}, dir);
        ASSERT_TRUE(next->running()) << next->output();
        std::swap(server, next);
        parked.emplace_back(next);
        admin = adminClient();

        // Whole or absent: 200 lines and matching totals each, no line without its receipt.
        EXPECT_EQ(count("ss_sale", "(SELECT count(*) FROM ss_saledetail d WHERE d.saleid = ss_sale.saleid) <> 200"), 0);
        EXPECT_EQ(count("ss_sale", "abs(xm_amt - (SELECT sum(amt) FROM ss_saledetail d WHERE d.saleid = ss_sale.saleid)) > 1e-6"),
                  0);
        EXPECT_EQ(count("ss_saledetail", "saleid NOT IN (SELECT saleid FROM ss_sale)"), 0);
        EXPECT_EQ(count("xt_log", "logflag = 2"), count("ss_sale"));
        // The next save gets a number no stored receipt carries.
        const std::string before = scalar("SELECT group_concat(billcode, '|') FROM ss_sale");
        Reply r = admin->post("AA_EditBill", big);
        ASSERT_EQ(r.str("msg"), "") << r.raw;
        const std::string code = scalar("SELECT billcode FROM ss_sale WHERE saleid = " + r.str("tbid"));
        EXPECT_EQ(("|" + before + "|").find("|" + code + "|"), std::string::npos) << code;
    }
}
