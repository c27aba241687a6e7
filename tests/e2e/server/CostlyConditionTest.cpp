// Conditions that cost much: sub-queries nest only as deep as the client's, a statement stops at
// the request's time and when its client hangs up, and one session cannot take every worker.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/e2e/server/CostlyConditions.h"
#include "tests/e2e/server/E2eFixture.h"

using namespace qv;
using namespace qv::test;

namespace {

constexpr const char* kTooCostly = "查询条件过于复杂，执行超时，请简化条件后重试！";
constexpr const char* kClientGone = "客户端已断开连接，已停止执行";
constexpr const char* kSessionBusy = "您同时发出的请求太多，服务器正忙，请稍后再试！";
constexpr int kReceipts = 2000;
constexpr int kLines = 100000;

// A server of the suite's own, started with these settings, with its receipts and lines.
void StartSeeded(const std::string& settings, ServerProcess** server) {
    const std::filesystem::path config = NewTempPath("qv-costly") += ".conf";
    std::ofstream(config) << settings;
    *server = new ServerProcess({"--config", config.string(), "--admin-password", kAdminPassword});
    (*server)->ownFile(config);
    ASSERT_TRUE((*server)->running()) << (*server)->output();
    SeedReceiptLines(**server, kReceipts, kLines);
}

size_t Occurrences(const std::filesystem::path& file, const std::string& text) {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    const std::string s = all.str();
    size_t n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size())) ++n;
    return n;
}

std::unique_ptr<QvClient> Reader(const ServerProcess& s, const std::string& code) {
    auto c = std::make_unique<QvClient>(s.baseUrl());
    const int id = AddReceiptReader(s, code, "pw-" + code);
    EXPECT_EQ(c->login(1, id, "pw-" + code).str("myresult"), "0");
    return c;
}

// The reply's "msg", or the rows it counts ("rows N") when it has none.
std::string Outcome(const Reply& r) {
    if (!r.ok()) return "NO REPLY: " + r.raw.substr(0, 200);
    const std::string msg = r.result.contains("msg") ? r.str("msg") : "";
    const bool rows = r.result.contains("datacontent") && !r.str("datacontent").empty();
    if (!msg.empty()) return rows ? "ROWS WITH " + msg : msg;
    return "rows " + r.str("datacount");
}

}  // namespace

// A short time limit: statements within the nesting that still visit every pair of lines.
class CostlyConditionTest : public E2eTest {
protected:
    static void SetUpTestSuite() { StartSeeded("query_timeout_seconds=3\n", &server); }
};

TEST_F(CostlyConditionTest, SubqueriesNestNoDeeperThanTheClientsConditions) {
    auto reader = Reader(*server, "cc-nest");
    const std::string deep = NestedExists(5);
    // The refusal names the "exists" that goes one level too deep.
    const std::string secondExists = "（第" + std::to_string(deep.find("exists", 1) + 1) + "个字符）";
    const struct {
        const char* what;
        std::string table, condition, outcome;
    } cases[] = {
        {"the client's own form", "ss_sale a",
         "exists (select 1 from ss_saledetail x where a.saleid=x.saleid and x.d_remark like '%x%')",
         "rows " + std::to_string(kReceipts / 10)},
        {"two conditions of one level each", "ss_sale a",
         "exists (select 1 from ss_saledetail x where a.saleid=x.saleid and x.d_remark like '%x%') and "
         "not exists (select 1 from ss_saledetail y where a.saleid=y.saleid and y.d_remark like '%never%')",
         "rows " + std::to_string(kReceipts / 10)},
        {"two levels", "ss_sale a", NestedExists(2),
         "查询条件无法识别：子查询之中不能再有子查询（exists）" + secondExists},
        {"five levels", "ss_sale a", deep, "查询条件无法识别：子查询之中不能再有子查询（exists）" + secondExists},
    };
    for (const auto& k : cases) {
        const Reply r = reader->read(k.table, "saleid", k.condition, "", 1);
        EXPECT_EQ(Outcome(r), k.outcome) << k.what;
    }
}

TEST_F(CostlyConditionTest, AStatementPastTheTimeIsRefusedAndItsWriteUndone) {
    auto reader = Reader(*server, "cc-time");
    EXPECT_EQ(Outcome(reader->read("ss_saledetail a", "saledetailid", kCrossCondition, "", 1)), kTooCostly);
    // The operator's connection and session go on.
    EXPECT_EQ(Outcome(reader->read("ss_sale a", "saleid", "a.saleid<=10", "", 1)), "rows 10");

    // Every owner against every line: the write stops, and no owner is changed.
    exec("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
         "INSERT INTO aa_house(houseid, name, tablecode, useflag, departmentid) SELECT i, '业主' || i, 'H' || i, 0, 1 FROM n");
    const Reply write = admin->update(
        "aa_house", "useflag=1", "houseid=0", "houseid=0",
        "exists (select 1 from ss_saledetail x where x.saledetailid<>houseid and x.d_remark like '%never%')");
    EXPECT_EQ(write.str("msg"), kTooCostly) << write.raw.substr(0, 300);
    EXPECT_EQ(count("aa_house", "useflag=1"), 0);
}

// A client that sends its next request on the same connection while a statement runs has not
// hung up: the statement runs to its time limit, and both requests are answered in turn.
TEST_F(CostlyConditionTest, ANextRequestSentMeanwhileIsNoHangUp) {
    auto reader = Reader(*server, "cc-next");
    const std::string cookie = SessionCookieOf(*reader);
    ASSERT_FALSE(cookie.empty());
    RawSocket socket(server->port());
    ASSERT_TRUE(socket.send(RawRead(*reader, cookie, "ss_saledetail a", kCrossCondition)));
    // Sent while the first one runs: it waits unread in the socket, nothing else closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(socket.send(RawRead(*reader, cookie, "ss_sale a", "a.saleid<=10")));
    const std::string first = socket.answer(std::chrono::seconds(60));
    const std::string second = socket.answer(std::chrono::seconds(60));
    EXPECT_EQ(AnswerMessage(first), kTooCostly) << first.substr(0, 300);
    EXPECT_EQ(AnswerStatus(second), 200) << second.substr(0, 300);
    EXPECT_NE(second.find("\"datacount\":\"10\""), std::string::npos) << second.substr(0, 300);
    EXPECT_EQ(Occurrences(server->dataDir() / "server.log", kClientGone), 0u) << "taken for a hang-up";
}

// Slow but what an office asks: a text inside the remarks of 100 000 lines.
TEST_F(CostlyConditionTest, ALikeOverAHundredThousandLinesIsAnswered) {
    auto reader = Reader(*server, "cc-like");
    const struct {
        std::string table, condition;
        int rows;
    } cases[] = {
        {"ss_saledetail a", "a.d_remark like '%x%'", kLines / 10},
        {"ss_sale a", "exists (select 1 from ss_saledetail x where a.saleid=x.saleid and x.d_remark like '%x%')",
         kReceipts / 10},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Outcome(reader->read(k.table, "*", k.condition, "", 1)), "rows " + std::to_string(k.rows))
            << k.condition;
}

// A long time limit: what ends a slow statement here is its client hanging up, and what keeps
// the others going is the session's share of the workers.
class SessionShareTest : public E2eTest {
protected:
    static void SetUpTestSuite() { StartSeeded("query_timeout_seconds=600\nhttp_threads=16\n", &server); }
};

TEST_F(SessionShareTest, OneSessionsSlowRequestsLeaveWorkersToTheOthersAndStopWhenItHangsUp) {
    auto slow = Reader(*server, "ss-slow");
    const std::string cookie = SessionCookieOf(*slow);
    ASSERT_FALSE(cookie.empty());
    std::vector<RawSocket> sockets;
    for (int i = 0; i < 64; ++i) {
        sockets.emplace_back(server->port());
        ASSERT_TRUE(sockets.back().send(RawRead(*slow, cookie, "ss_saledetail a", kCrossCondition)));
    }
    // Another operator logs in and reads while every one of the 64 still runs or waits.
    auto other = Reader(*server, "ss-other");
    EXPECT_EQ(Outcome(other->read("ss_sale a", "saleid", "a.saleid<=10", "", 1)), "rows 10");
    for (auto& s : sockets) EXPECT_FALSE(s.readable(std::chrono::milliseconds(0))) << "a slow request was answered";

    // The slow operator hangs up: the statements that run stop (the log says so, one line each,
    // for at least the smallest share a session holds), and his next request gets a worker.
    for (auto& s : sockets) s.close();
    const auto log = server->dataDir() / "server.log";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // a hang guard only
    while (Occurrences(log, kClientGone) < 2 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(Occurrences(log, kClientGone), 2u);
    EXPECT_EQ(Outcome(slow->read("ss_sale a", "saleid", "a.saleid<=10", "", 1)), "rows 10");
}

// A session at its share: a further request of it waits, holding no worker, and hears at the end
// of its wait (as long as a request may run) that the server is busy; another session is answered
// meanwhile.
class SessionBusyTest : public E2eTest {
protected:
    static void SetUpTestSuite() { StartSeeded("query_timeout_seconds=2\nhttp_threads=16\n", &server); }
};

TEST_F(SessionBusyTest, ARequestPastItsSessionsShareWaitsThenHearsTheServerIsBusy) {
    auto busy = Reader(*server, "sb-busy");
    const std::string cookie = SessionCookieOf(*busy);
    ASSERT_FALSE(cookie.empty());
    // Requests whose bodies never come whole hold the session's places (a quarter of the 16
    // workers at most) while their workers wait for the rest; the ones past the share wait too.
    const std::string head =
        MethodHead("AA_GetPackData", "Cookie: QVSESSION=" + cookie + "\r\nContent-Length: 100000\r\n");
    std::vector<RawSocket> holding;
    for (int i = 0; i < 8; ++i) {
        holding.emplace_back(server->port());
        ASSERT_TRUE(holding.back().send(head + "{\"loginflag\":"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // they came first
    RawSocket waiting(server->port());
    ASSERT_TRUE(waiting.send(RawRead(*busy, cookie, "ss_sale a", "a.saleid<=10")));
    auto other = Reader(*server, "sb-other");
    EXPECT_EQ(Outcome(other->read("ss_sale a", "saleid", "a.saleid<=10", "", 1)), "rows 10");
    const std::string answer = waiting.answer(std::chrono::seconds(30));  // a hang guard only
    EXPECT_EQ(AnswerStatus(answer), 200) << answer.substr(0, 300);
    EXPECT_EQ(AnswerMessage(answer), kSessionBusy) << answer.substr(0, 300);
}
