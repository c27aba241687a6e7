/*
 * Tests the SNTP client in two layers: the conversion between system time and 64-bit NTP
 * timestamps, and whole queries over loopback UDP. For the queries, a fake server builds a good
 * reply from the client's request and a test case then bends one part of it. The outcome is read
 * from the result's ok flag and a fragment of its error text, so a refusal must also give the
 * right reason. Silent ports, closed ports and a real chrony server complete the picture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "client/platform/sntp/SntpClient.h"
#include "tests/support/client/SntpTestServers.h"

namespace qv::sntp {
namespace {

using namespace std::chrono;
using testing::Packet;

system_clock::time_point FromUnix(long long sec) { return system_clock::time_point(seconds(sec)); }

// NTP counts from 1900 and Unix from 1970, 2208988800 seconds apart, and the seconds field wraps
// at 2^32. For 2040 the sum is 2208988800 + 2208988800 = 4417977600, less 4294967296 leaves
// 123010304. Decoding has to infer the era, so that a field of 0 becomes 2036 and not 1900.
TEST(SntpTimestamp, ConvertsBothErasAndBack) {
    struct Case {
        long long unixSec;
        std::uint64_t ntpSec;  // the 32-bit seconds field
    } cases[] = {
        {0, 2208988800ULL},
        {946684800, 3155673600ULL},   // 2000-01-01
        {2085978495, 0xFFFFFFFFULL},  // 2036-02-07 06:28:15, the last second of era 0
        {2085978496, 0},              // the first second of era 1
        {2208988800LL, 123010304ULL}, // 2040-01-01, in era 1
    };
    for (const auto& c : cases) {
        // The low 32 bits count fractions of 2^-32 second, so 250 ms must give 0.25 * 2^32 =
        // 0x40000000.
        const auto t = FromUnix(c.unixSec) + milliseconds(250);
        const std::uint64_t ts = ToNtpTimestamp(t);
        EXPECT_EQ(ts >> 32, c.ntpSec) << c.unixSec;
        EXPECT_EQ(ts & 0xFFFFFFFFULL, 0x40000000ULL) << c.unixSec;  // a quarter second
        // A fraction unit is about 0.23 ns, so the round trip may be off by one nanosecond through
        // rounding, but no more.
        EXPECT_LE(std::abs(duration_cast<nanoseconds>(FromNtpTimestamp(ts) - t).count()), 1) << c.unixSec;
    }
}

// A server answer that a test bends one way; the client must refuse or accept it.
struct ReplyCase {
    const char* name;
    // Gets the client's request, since a valid reply must echo its timestamp, and returns a list
    // so that one request can draw several datagrams.
    std::function<std::vector<Packet>(const Packet&)> reply;
    bool ok;
    const char* errorPart;  // part of the error text when refused
};

// Takes and returns the packet by value, so calls can be nested to change several bytes.
Packet With(Packet p, int index, unsigned char value) {
    p[index] = value;
    return p;
}

// Timestamps are 8 bytes long; the offsets used below are 24 for originate, 32 for receive and 40
// for transmit.
Packet ZeroStamp(Packet p, int offset) {
    std::fill(p.begin() + offset, p.begin() + offset + 8, 0);
    return p;
}

TEST(SntpQuery, ChecksTheServerAnswer) {
    using testing::ServerReply;
    // Byte 0 packs leap indicator (2 bits), version (3) and mode (3). 0x23 and 0x25 are version 4
    // with modes 3 and 5; 0xE4 and 0x64 are mode 4 with leap 3 and 1. Byte 1 is the stratum,
    // accepted here up to 15.
    const ReplyCase cases[] = {
        {"good", [](const Packet& r) { return std::vector<Packet>{ServerReply(r, 0)}; }, true, ""},
        {"stray datagram first is skipped",
         [](const Packet& r) {
             Packet stray = ServerReply(r, 5000);
             // Byte 30 lies in the originate field (24 to 31), and XOR with a nonzero value
             // changes it whatever it held. The client must keep listening and take the second
             // datagram.
             stray[30] ^= 0x55;  // originate no longer ours
             return std::vector<Packet>{stray, ServerReply(r, 0)};
         },
         true, ""},
        {"mode 3 (a client)", [](const Packet& r) { return std::vector<Packet>{With(ServerReply(r, 0), 0, 0x23)}; }, false,
         "模式"},
        {"mode 5 (broadcast)", [](const Packet& r) { return std::vector<Packet>{With(ServerReply(r, 0), 0, 0x25)}; }, false,
         "模式"},
        {"kiss of death",
         [](const Packet& r) {
             // Leap 3 alone would be reported as unsynchronised. With stratum 0 the four letters
             // at byte 12 are the reason instead, so this case also fixes which check wins.
             Packet p = With(With(ServerReply(r, 0), 0, 0xE4), 1, 0);
             p[12] = 'R', p[13] = 'A', p[14] = 'T', p[15] = 'E';
             return std::vector<Packet>{p};
         },
         false, "RATE"},
        {"stratum 16", [](const Packet& r) { return std::vector<Packet>{With(ServerReply(r, 0), 1, 16)}; }, false, "层级"},
        {"stratum 15 is fine", [](const Packet& r) { return std::vector<Packet>{With(ServerReply(r, 0), 1, 15)}; }, true, ""},
        {"leap indicator 3 (unsynchronised)",
         [](const Packet& r) { return std::vector<Packet>{With(ServerReply(r, 0), 0, 0xE4)}; }, false, "未同步"},
        {"leap indicator 1 is fine", [](const Packet& r) { return std::vector<Packet>{With(ServerReply(r, 0), 0, 0x64)}; },
         true, ""},
        {"zero transmit time", [](const Packet& r) { return std::vector<Packet>{ZeroStamp(ServerReply(r, 0), 40)}; }, false,
         "发送时间"},
        {"zero receive time", [](const Packet& r) { return std::vector<Packet>{ZeroStamp(ServerReply(r, 0), 32)}; }, false,
         "接收时间"},
        {"answer does not echo the request",
         [](const Packet& r) { return std::vector<Packet>{ZeroStamp(ServerReply(r, 0), 24)}; }, false, "没有应答"},
        {"short packet is ignored",
         [](const Packet& r) {
             Packet p = ServerReply(r, 0);
             // A full packet has 48 bytes; 40 cut off the transmit timestamp. The client drops it
             // and runs into its timeout rather than reporting a malformed answer.
             p.resize(40);
             return std::vector<Packet>{p};
         },
         false, "没有应答"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeTimeServer server(c.reply);
        // The cases that end with no answer wait out this timeout in full, so it adds directly to
        // the test's run time.
        const SntpResult r = QuerySntp("127.0.0.1", server.port(), 500);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        if (c.ok) {
            EXPECT_TRUE(r.error.empty());
        } else {
            EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
        }
    }
}

TEST(SntpQuery, OffsetFollowsTheServerClock) {
    // The server's clock runs an hour ahead, and in a second case four years
    // past the 2036 wrap of the seconds field.
    const long long hour = 3600LL * 1000;
    const auto now = system_clock::now();
    // The distance from now to 2040 makes the server's stamps fall in era 1, while a client before
    // the 2036 wrap stamps in era 0. Subtracting the raw fields would then be wrong by 2^32
    // seconds.
    const long long to2040 = duration_cast<milliseconds>(FromUnix(2208988800LL) - now).count();
    for (long long ahead : {hour, -hour, to2040}) {
        SCOPED_TRACE(ahead);
        testing::FakeTimeServer server([ahead](const Packet& r) { return std::vector<Packet>{testing::ServerReply(r, ahead)}; });
        const SntpResult r = QuerySntp("127.0.0.1", server.port(), 2000);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_NEAR(r.offsetMs, double(ahead), 1000.0);
        // The delay is a difference of measured intervals, so on loopback the test tolerates a
        // value slightly below zero.
        EXPECT_GE(r.delayMs, -1.0);
        // Taken after the query returned, so the one-second tolerance below also has to cover the
        // time since the reply.
        const auto expected = system_clock::now() + milliseconds(ahead);
        EXPECT_LT(std::abs(duration_cast<milliseconds>(r.serverTime - expected).count()), 1000);
        EXPECT_EQ(r.stratum, 2);
    }
}

TEST(SntpQuery, RefusesBadTargetsWithAReason) {
    // Ports must lie in 1 to 65535. 70000 would become 4464 if cut to 16 bits, so it has to be
    // refused before any narrowing. The .invalid domain is reserved and never resolves.
    struct Case {
        const char* host;
        int port;
        int timeoutMs;
        const char* errorPart;
    } cases[] = {
        {"", 123, 1000, "未设置"},
        {"127.0.0.1", 0, 1000, "端口无效"},
        {"127.0.0.1", 70000, 1000, "端口无效"},
        {"127.0.0.1", -1, 1000, "端口无效"},
        {"127.0.0.1", 123, 0, "等待时间"},
        {"no-such-host.invalid", 123, 1000, "无法解析"},
    };
    for (const auto& c : cases) {
        const SntpResult r = QuerySntp(c.host, c.port, c.timeoutMs);
        EXPECT_FALSE(r.ok) << c.host << ":" << c.port;
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    }
}

TEST(SntpQuery, SilentAndClosedPortsFail) {
    testing::SilentPort silent;
    SntpResult r = QuerySntp("127.0.0.1", silent.port(), 300);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("没有应答"), std::string::npos) << r.error;

    // A closed port on loopback answers with an ICMP error, which the client must report as a
    // refusal, distinct from the silence above.
    r = QuerySntp("127.0.0.1", testing::FreeUdpPort(), 2000);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("拒绝"), std::string::npos) << r.error;
}

TEST(SntpQuery, RealChronyServer) {
    testing::ChronyServer chrony;
    // Start returns an empty string on success and otherwise the reason, which becomes the skip
    // message.
    if (const std::string why = chrony.Start(); !why.empty()) GTEST_SKIP() << why;
    const SntpResult r = QuerySntp("127.0.0.1", chrony.port(), 2000);
    ASSERT_TRUE(r.ok) << r.error;
    // The fake replies carry stratum 2, so a different value here shows that the client reads it
    // from the packet.
    EXPECT_EQ(r.stratum, 8);
    // Same machine, same clock: the offset is essentially zero.
    EXPECT_LT(std::fabs(r.offsetMs), 1000.0);
    EXPECT_GE(r.delayMs, -1.0);
    EXPECT_LT(std::abs(duration_cast<milliseconds>(r.serverTime - system_clock::now()).count()), 1000);
}

}  // namespace
}  // namespace qv::sntp
