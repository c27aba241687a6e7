/*
 * Checks the path from a time server's answer to the system clock: a query yields an offset, the
 * offset goes to a setter callback, and the caller gets a result text. Most of that runs with a
 * recording callback against loopback servers, so the machine's clock stays out of it. The real
 * setter is called in a forked child that first drops its capability. The last test covers the ini
 * settings that feed host, port and timeout into the same call.
 */
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <optional>

#include "client/platform/sntp/ClockSync.h"
#include "tests/support/client/SntpTestServers.h"
#include "client/platform/sntp/TimeServerSettings.h"

namespace qv::sntp {
namespace {

using namespace std::chrono;

// Stands in for the system clock: records what it was asked to do.
struct RecordingSetter {
    std::optional<nanoseconds> offset;
    qv::Status answer = qv::Status::Ok();
    int calls = 0;
    ClockSetter fn() {
        // The callback holds a pointer to this object, so the recorder must outlive it and stay
        // where it is. It reads answer at call time, which lets a test change the reply between
        // two syncs.
        return [this](nanoseconds o) {
            ++calls;
            offset = o;
            return answer;
        };
    }
};

TEST(ClockSync, SetsTheClockFromARealServer) {
    testing::ChronyServer chrony;
    if (const std::string why = chrony.Start(); !why.empty()) GTEST_SKIP() << why;

    RecordingSetter clock;
    const ClockSyncOutcome out = SyncClock("127.0.0.1", chrony.port(), 2000, clock.fn());
    EXPECT_TRUE(out.ok) << out.detail;
    EXPECT_EQ(out.text, "刷新成功！");
    // Must be an ASSERT: the next line dereferences the optional, which is empty if the setter was
    // never called.
    ASSERT_EQ(clock.calls, 1);
    // Nanoseconds divided by 1e6 are milliseconds; the tolerance of 0.001 allows one microsecond
    // of rounding between the reported offset and the one handed over.
    EXPECT_NEAR(double(clock.offset->count()) / 1e6, out.query.offsetMs, 0.001);

    // The query still succeeds here, so the failure text has to come from the setter's error. The
    // count rising to 2 shows that the setter was reached.
    clock.answer = qv::Status::Error("没有修改系统时间的权限");
    EXPECT_EQ(SyncClockFromTimeServer("127.0.0.1", chrony.port(), 2000, clock.fn()), "刷新失败！");
    EXPECT_EQ(clock.calls, 2);
}

TEST(ClockSync, PassesTheServerOffsetToTheClock) {
    // The fake server runs 90 seconds behind, so the setter should receive about -90000 ms. The
    // sign matters: a negative offset moves the clock back.
    testing::FakeTimeServer server(
        [](const testing::Packet& r) { return std::vector<testing::Packet>{testing::ServerReply(r, -90 * 1000)}; });
    RecordingSetter clock;
    EXPECT_EQ(SyncClockFromTimeServer("127.0.0.1", server.port(), 2000, clock.fn()), "刷新成功！");
    ASSERT_TRUE(clock.offset);
    EXPECT_NEAR(double(duration_cast<milliseconds>(*clock.offset).count()), -90000.0, 1000.0);
}

TEST(ClockSync, NoUsableAnswerLeavesTheClockAlone) {
    testing::SilentPort silent;
    testing::FakeTimeServer unsynchronised([](const testing::Packet& r) {
        testing::Packet p = testing::ServerReply(r, 0);
        // 0xE4 is 11 100 100 in binary: leap indicator 3 (unsynchronised), version 4, mode 4
        // (server). Only the leap bits make this reply unusable.
        p[0] = 0xE4;
        return std::vector<testing::Packet>{p};
    });
    // Both servers above must live until the loop ends, because the table stores just their port
    // numbers.
    struct Case {
        const char* name;
        std::string host;
        int port;
        const char* detailPart;
    } cases[] = {
        {"silent port", "127.0.0.1", silent.port(), "没有应答"},
        {"closed port", "127.0.0.1", testing::FreeUdpPort(), "拒绝"},
        {"unsynchronised server", "127.0.0.1", unsynchronised.port(), "未同步"},
        {"no server set", "", 123, "未设置"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSetter clock;
        const ClockSyncOutcome out = SyncClock(c.host, c.port, 300, clock.fn());
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.text, "刷新失败！");
        EXPECT_NE(out.detail.find(c.detailPart), std::string::npos) << out.detail;
        // The key check: a failed query must not touch the clock, not even with an offset of zero.
        EXPECT_EQ(clock.calls, 0);
    }
    EXPECT_EQ(SyncClock("127.0.0.1", unsynchronised.port(), 300, nullptr).text, "刷新失败！");
}

// The real setter in a child process that has given up CAP_SYS_TIME: the call
// must fail with the rights message. The clock cannot change, since the child
// only calls the setter once the capability is verifiably gone.
TEST(ClockSync, RealSetterWithoutTheRightFails) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so it neither runs the parent's exit handlers nor reports as
    // a second test run. Its codes are 0 for the expected refusal, 1 for a successful set, 2 for a
    // capability that could not be dropped and 3 for another message.
    if (pid == 0) {
        __user_cap_header_struct hdr{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 of the capability call splits the sets over two 32-bit words. CAP_SYS_TIME is
        // 25, so it is bit 25 of word 0.
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &hdr, data) != 0) ::_exit(2);
        const unsigned bit = 1u << (CAP_SYS_TIME % 32);
        data[CAP_SYS_TIME / 32].effective &= ~bit;
        // The permitted bit goes too: the kernel rejects an effective set that exceeds the
        // permitted one, and a bit left permitted could be raised again.
        data[CAP_SYS_TIME / 32].permitted &= ~bit;
        if (::syscall(SYS_capset, &hdr, data) != 0) ::_exit(2);
        __user_cap_data_struct check[2] = {};
        if (::syscall(SYS_capget, &hdr, check) != 0 || (check[CAP_SYS_TIME / 32].effective & bit)) ::_exit(2);
        const qv::Status s = SetSystemClockByOffset(nanoseconds(0));
        if (s) ::_exit(1);
        ::_exit(s.message().find("权限") != std::string::npos ? 0 : 3);
    }
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal has to
    // fail here first.
    ASSERT_TRUE(WIFEXITED(st));
    if (WEXITSTATUS(st) == 2) GTEST_SKIP() << "cannot drop CAP_SYS_TIME here";
    EXPECT_EQ(WEXITSTATUS(st), 0) << "1: the clock was set without the right; 3: wrong message";
}

TEST(TimeServerSettings, ReadsConfigIni) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("config.ini");

    TimeServerSettings s = LoadTimeServerSettings(ini);  // no file yet
    EXPECT_EQ(s.host, kDefaultTimeServer);
    EXPECT_EQ(s.port, 123);
    EXPECT_EQ(s.timeoutMs, 10000);

    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load. It sets no timeout, which therefore keeps its default of 10000.
    std::ofstream(ini.toStdString()) << "[Other]\ntimeserver=ntp.example.cn\ntimeserverport=1123\n";
    s = LoadTimeServerSettings(ini);
    EXPECT_EQ(s.host, "ntp.example.cn");
    EXPECT_EQ(s.port, 1123);
    EXPECT_EQ(s.timeoutMs, 10000);

    // A mistyped port is not replaced by another: the query says why it fails.
    std::ofstream(ini.toStdString()) << "[Other]\ntimeserver=127.0.0.1\ntimeserverport=12x\n";
    s = LoadTimeServerSettings(ini);
    // This setter would succeed, so the failure can only come from the query refusing the port.
    const ClockSyncOutcome out = SyncClock(s.host, s.port, s.timeoutMs, [](nanoseconds) { return qv::Status::Ok(); });
    EXPECT_EQ(out.text, "刷新失败！");
    EXPECT_NE(out.detail.find("端口无效"), std::string::npos) << out.detail;
}

}  // namespace
}  // namespace qv::sntp
