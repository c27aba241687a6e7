// Slow, stalled, idle and many clients cannot keep the others waiting, and the server stops
// at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/RawSocket.h"

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

const std::string kLinkBody = R"({"loginflag":"0","cltpwd":""})";

std::string LinkRequest() {
    return MethodHead("AA_LinkSrv", "Content-Length: " + std::to_string(kLinkBody.size()) + "\r\n") + kLinkBody;
}

}  // namespace

// The time-outs are long here, so that only the way connections are served keeps the normal
// client from waiting for them.
TEST(Availability, StalledConnectionsDoNotKeepANormalClientWaiting) {
    ConfiguredServer s("header_timeout_seconds = 120\nbody_timeout_seconds = 120\nkeepalive_seconds = 120\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    const int port = s.process->port();
    struct Kind {
        const char* what;
        std::string bytes;
        bool thenIdle;  // a whole request whose answer is read, then nothing more
    } kinds[] = {
        {"half a head", "POST /QRVSrv/22.2/TServerMethods1/AA_LinkSrv/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le", false},
        {"half a small body", MethodHead("AA_LinkSrv", "Content-Length: 1000\r\n") + std::string(500, '{'), false},
        {"half a large body", MethodHead("AA_LinkSrv", "Content-Length: 50000000\r\n") + std::string(200000, ' '), false},
        {"a huge body announced", MethodHead("AA_LinkSrv", "Content-Length: 1000000000000\r\n"), false},
        {"chunks announced", MethodHead("AA_LinkSrv", "Transfer-Encoding: chunked\r\n"), false},
        {"idle after a request", LinkRequest(), true},
    };
    std::vector<RawSocket> stalled;
    for (int i = 0; i < 204; ++i) {
        const Kind& k = kinds[i % 6];
        RawSocket c(port);
        ASSERT_TRUE(c.connected()) << k.what << " " << i;
        ASSERT_TRUE(c.send(k.bytes)) << k.what << " " << i;
        if (k.thenIdle) {
            ASSERT_EQ(AnswerStatus(c.answer(20s)), 200) << i;
        }
        stalled.push_back(std::move(c));
    }
    // A normal client connects, logs in and reads.
    const auto t0 = Clock::now();
    QvClient normal(s.process->baseUrl());
    Reply link = normal.link();
    const auto linked = Clock::now();
    Reply login = normal.login(1, 1, "pw");
    Reply read = normal.read("aa_department", "*", "");
    const auto done = Clock::now();
    EXPECT_EQ(link.str("linkstatus"), "ok") << link.raw;
    EXPECT_EQ(login.str("myresult"), "0") << login.raw;
    EXPECT_EQ(read.str("msg"), "") << read.raw;
    EXPECT_LT(Seconds(linked - t0), 10) << "the connection test waited for the stalled connections";
    EXPECT_LT(Seconds(done - t0), 20);
    std::printf("with %zu stalled connections: connection test %.3f s, with login and read %.3f s\n", stalled.size(),
                Seconds(linked - t0), Seconds(done - t0));
    // The huge announced bodies were refused at once, without waiting for them.
    for (size_t i = 3; i < stalled.size(); i += 6)
        EXPECT_EQ(AnswerStatus(stalled[i].answer(10s)), 413) << i;
}

TEST(Availability, FiveHundredConnectionsAtOnceAreAllTaken) {
    ConfiguredServer s("");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    std::vector<RawSocket> clients;
    for (int i = 0; i < 500; ++i) clients.emplace_back(s.process->port(), "127.0.0." + std::to_string(1 + i % 4));
    int connected = 0, answered = 0;
    for (auto& c : clients) connected += c.connected() && c.send(LinkRequest());
    for (auto& c : clients) {
        const std::string a = c.answer(30s);
        answered += AnswerStatus(a) == 200 && a.find("\"linkstatus\":\"ok\"") != std::string::npos;
    }
    EXPECT_EQ(connected, 500);
    EXPECT_EQ(answered, 500);
}

// Connections busy on a worker (a body arriving) still count to the address's cap: past it the
// address is refused, and served again once it holds fewer.
TEST(Availability, OneAddressCannotTakeEveryConnection) {
    ConfiguredServer s("max_connections_per_address = 8\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    std::vector<RawSocket> held;
    for (int i = 0; i < 8; ++i) {
        held.emplace_back(s.process->port(), "127.0.0.1");
        ASSERT_TRUE(held.back().send(MethodHead("AA_LinkSrv", "Content-Length: 900000\r\n") + std::string(100000, ' ')));
    }
    // Wait until the server holds all eight: then the next one from the address is refused.
    RawSocket probe(s.process->port(), "127.0.0.2");
    ASSERT_TRUE(probe.send(LinkRequest()));
    ASSERT_EQ(AnswerStatus(probe.answer(20s)), 200);
    RawSocket ninth(s.process->port(), "127.0.0.1");
    ASSERT_TRUE(ninth.connected());
    ninth.send(LinkRequest());
    const std::string refused = ninth.answer(20s);
    EXPECT_EQ(AnswerStatus(refused), 503) << refused;
    EXPECT_NE(AnswerMessage(refused).find("连接数已满"), std::string::npos) << AnswerMessage(refused);
    // Another address is served meanwhile.
    QvClient other(s.process->baseUrl());
    other.setLocalAddress("127.0.0.2");
    EXPECT_EQ(other.link().str("linkstatus"), "ok");
    // Once the address holds fewer connections, it is served again.
    held.pop_back();
    bool servedAgain = false;
    for (int i = 0; i < 100 && !servedAgain; ++i) {
        RawSocket again(s.process->port(), "127.0.0.1");
        again.send(LinkRequest());
        servedAgain = AnswerStatus(again.answer(20s)) == 200;
        if (!servedAgain) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(servedAgain);
}

// An address at its cap of 256 with requests that never finish (time-outs long enough not to
// end them here): whole requests from the same address are served, each in the place of the
// address's oldest unfinished connection.
TEST(Availability, HalfSentRequestsGiveWayToWholeOnesFromTheSameAddress) {
    ConfiguredServer s("header_timeout_seconds = 120\nbody_timeout_seconds = 120\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    const std::string halfSent[] = {
        MethodHead("AA_LinkSrv", "Content-Length: 100\r\n") + "{",
        "POST /QRVSrv/22.2/TServerMethods1/AA_LinkSrv/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le",
        "",  // connected, nothing sent
    };
    std::vector<RawSocket> held;
    for (int i = 0; i < 256; ++i) {
        held.emplace_back(s.process->port(), "127.0.0.1");
        ASSERT_TRUE(held.back().connected()) << i;
        ASSERT_TRUE(held.back().send(halfSent[i % 3])) << i;
    }
    RawSocket probe(s.process->port(), "127.0.0.2");
    ASSERT_TRUE(probe.send(LinkRequest()));
    ASSERT_EQ(AnswerStatus(probe.answer(20s)), 200);
    // Each stays open: each needs a place of its own.
    constexpr int kWhole = 12;
    std::vector<RawSocket> whole;
    for (int i = 0; i < kWhole; ++i) {
        whole.emplace_back(s.process->port(), "127.0.0.1");
        ASSERT_TRUE(whole.back().send(LinkRequest())) << i;
        const std::string a = whole.back().answer(20s);
        EXPECT_EQ(AnswerStatus(a), 200) << i << ": " << a;
        EXPECT_NE(a.find("\"linkstatus\":\"ok\""), std::string::npos) << i << ": " << a;
    }
    QvClient office(s.process->baseUrl());
    office.setLocalAddress("127.0.0.1");
    EXPECT_EQ(office.link().str("linkstatus"), "ok");
    EXPECT_EQ(office.login(1, 1, "pw").str("myresult"), "0");
    // The oldest gave way; the newest are still held.
    for (int i = 0; i < kWhole; ++i) EXPECT_TRUE(held[i].closedWithin(5s)) << i;
    for (int i = 250; i < 256; ++i) EXPECT_FALSE(held[i].closedWithin(0ms)) << i;
}

// The cap of all connections: unfinished requests of other addresses do not give way, so a
// new connection past it is refused.
TEST(Availability, UnfinishedRequestsOfOtherAddressesHoldTheTotalCap) {
    ConfiguredServer s("max_connections = 16\nheader_timeout_seconds = 120\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    std::vector<RawSocket> held;
    for (int i = 0; i < 16; ++i) {
        held.emplace_back(s.process->port(), "127.0.0." + std::to_string(1 + i % 4));
        ASSERT_TRUE(held.back().send(MethodHead("AA_LinkSrv", "Content-Length: 100\r\n") + "{")) << i;
    }
    // The server reads what they sent before it takes the next connection.
    std::this_thread::sleep_for(500ms);
    RawSocket over(s.process->port(), "127.0.0.5");
    ASSERT_TRUE(over.connected());
    over.send(LinkRequest());
    const std::string refused = over.answer(20s);
    EXPECT_EQ(AnswerStatus(refused), 503) << refused;
    EXPECT_NE(AnswerMessage(refused).find("连接数已满"), std::string::npos) << AnswerMessage(refused);
    for (size_t i = 0; i < held.size(); ++i) EXPECT_FALSE(held[i].closedWithin(0ms)) << i;
}

TEST(Availability, IdleKeepAliveClientsDoNotDelayTheStop) {
    // Idle connections would stay open for a minute.
    ConfiguredServer s("keepalive_seconds = 60\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    std::vector<std::unique_ptr<QvClient>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<QvClient>(s.process->baseUrl()));
        ASSERT_EQ(idle.back()->link().str("linkstatus"), "ok");
    }
    RawSocket raw(s.process->port());
    ASSERT_TRUE(raw.send(LinkRequest()));
    ASSERT_EQ(AnswerStatus(raw.answer(10s)), 200);
    const auto t0 = Clock::now();
    const int status = s.process->stop();
    const double took = Seconds(Clock::now() - t0);
    EXPECT_EQ(status, 0) << "the program ended by itself, normally";
    EXPECT_LT(took, 10) << "the idle connections were closed at the stop";
    std::printf("stop with idle keep-alive clients: %.3f s\n", took);
    EXPECT_TRUE(raw.closedWithin(1s));
}
