// 刷新电脑时间 as the command runs it: the time server of config.ini, a real chronyd on
// loopback and a port that never answers. The clock itself is stood in for, so the tests
// never move the machine's clock.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/client/SntpTestServers.h"
#include "client/shell/settings/ServerToolRequests.h"

using namespace qv;

namespace {

struct StandInClock {
    int calls = 0;
    sntp::ClockSetter fn(qv::Status answer = qv::Status::Ok()) {
        return [this, answer](std::chrono::nanoseconds) {
            ++calls;
            return answer;
        };
    }
};

QString WriteIni(const QTemporaryDir& dir, int port, int timeoutMs) {
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(QStringLiteral("[Other]\ntimeserver=127.0.0.1\ntimeserverport=%1\ntimeservertimeout=%2\n")
                .arg(port)
                .arg(timeoutMs)
                .toUtf8());
    return ini;
}

TEST(ClockCommand, TalksToTheTimeServerOfTheSettings) {
    sntp::testing::ChronyServer chrony;
    if (const std::string why = chrony.Start(); !why.empty()) GTEST_SKIP() << why;
    QTemporaryDir dir;
    const QString ini = WriteIni(dir, chrony.port(), 3000);
    StandInClock clock;
    EXPECT_EQ(SyncClockFromTimeServer(ini, clock.fn()), QStringLiteral("刷新成功！"));
    EXPECT_EQ(clock.calls, 1);
    // Without the right to set the clock the command fails.
    EXPECT_EQ(SyncClockFromTimeServer(ini, clock.fn(qv::Status::Error("Operation not permitted"))),
              QStringLiteral("刷新失败！"));
    EXPECT_EQ(clock.calls, 2);
}

TEST(ClockCommand, ASilentTimeServerFails) {
    sntp::testing::SilentPort silent;
    QTemporaryDir dir;
    const QString ini = WriteIni(dir, silent.port(), 300);
    StandInClock clock;
    EXPECT_EQ(SyncClockFromTimeServer(ini, clock.fn()), QStringLiteral("刷新失败！"));
    EXPECT_EQ(clock.calls, 0) << "no answer: the clock stays as it is";
}

}  // namespace
