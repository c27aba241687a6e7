#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <QKeyEvent>
#include <QObject>

#include "client/platform/system/IdleTime.h"

using namespace qv;

TEST(IdleTime, LockIsDueAtTheConfiguredMinutesAndNeverWhenOff) {
    struct Case {
        int minutes;
        qint64 idleMs;
        bool due;
    } cases[] = {
        {0, 10LL * 3600 * 1000, false}, {-5, 10LL * 3600 * 1000, false}, {1, 59999, false},
        {1, 60000, true},               {1, 70000, true},                {30, 29 * 60000 + 59999, false},
        {30, 30 * 60000, true},
    };
    for (const Case& c : cases) EXPECT_EQ(IdleLockDue(c.minutes, c.idleMs), c.due) << c.minutes << " " << c.idleMs;
}

TEST(IdleTime, TrackerCountsFromTheLastInputTheApplicationReceived) {
    qint64 now = 1000;
    InputIdleTracker tracker([&] { return now; });
    now += 45000;
    EXPECT_EQ(tracker.idleMilliseconds(), 45000);
    QObject target;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press);
    EXPECT_EQ(tracker.idleMilliseconds(), 0);
    now += 61000;
    EXPECT_EQ(tracker.idleMilliseconds(), 61000);
    // Events that are not input do not count.
    QEvent other(QEvent::Timer);
    QCoreApplication::sendEvent(&target, &other);
    EXPECT_EQ(tracker.idleMilliseconds(), 61000);
}

TEST(IdleTime, WithoutAnX11DisplayTheSessionTimeIsTheFallbacks) {
    struct Fixed : IdleTimeSource {
        qint64 idleMilliseconds() override { return 123456; }
    } fixed;
    SessionIdleTime session(&fixed);
    EXPECT_FALSE(session.usesDesktopSession());  // the offscreen platform has no X11 display
    EXPECT_EQ(session.idleMilliseconds(), 123456);
}

// Runs on a virtual display of its own (client.platform.system.IdleTime.DesktopSessionUnderXvfb);
// its skip beside the program's other cases on the offscreen platform is expected, and the one
// skip scripts/test allows.
TEST(IdleTime, DesktopSessionIdleTimeUnderX11) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X11 display";
    struct Never : IdleTimeSource {
        qint64 idleMilliseconds() override { return -1; }
    } never;
    SessionIdleTime session(&never);
    ASSERT_TRUE(session.usesDesktopSession());
    const qint64 first = session.idleMilliseconds();
    QThread::msleep(1200);
    const qint64 second = session.idleMilliseconds();
    EXPECT_GE(first, 0);
    EXPECT_GE(second, first + 1000);  // nobody touches the virtual display
}
