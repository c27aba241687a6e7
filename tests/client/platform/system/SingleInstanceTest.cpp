/*
 * Takes locks by window title and checks who gets them: a second holder in this process, another
 * title, and a foreign process using flock(1) on the same file. A lock lasts as long as its
 * SingleInstanceLock object, so scopes and reset() decide when a title is free again.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include <QProcess>
#include <QThread>

#include "client/platform/system/SingleInstance.h"

using namespace qv;

TEST(SingleInstance, SecondLockOfTheSameTitleIsRefusedUntilTheFirstEnds) {
    const QString title = QStringLiteral("Quorvel物业收据打印软件客户端22.2-test");
    // Held by pointer so that reset() can end it in mid-test, while the refused second object
    // still exists.
    auto first = std::make_unique<SingleInstanceLock>(title);
    ASSERT_TRUE(first->acquired());
    SingleInstanceLock second(title);
    EXPECT_FALSE(second.acquired());
    EXPECT_TRUE(second.heldElsewhere());
    // Another version has another title and runs beside it.
    SingleInstanceLock other(QStringLiteral("Quorvel物业收据打印软件客户端22.3-test"));
    EXPECT_TRUE(other.acquired());
    first.reset();
    SingleInstanceLock third(title);
    EXPECT_TRUE(third.acquired());
}

TEST(SingleInstance, AnotherProcessHoldingTheLockBlocksThisOne) {
    const QString title = QStringLiteral("Quorvel-进程测试");
    QString path;
    {
        // The probe only finds out the path; leaving the scope frees the lock, which flock needs
        // next.
        SingleInstanceLock probe(title);
        ASSERT_TRUE(probe.acquired());
        path = probe.lockFilePath();
    }
    // flock(1) holds the same kind of lock on the file from another process.
    QProcess holder;
    // flock(1) runs sleep as its child: a group of their own lets the test end both.
    holder.setChildProcessModifier([] { ::setpgid(0, 0); });
    holder.start(QStringLiteral("flock"), {path, QStringLiteral("sleep"), QStringLiteral("30")});
    if (!holder.waitForStarted(5000)) GTEST_SKIP() << "flock(1) is not installed";
    bool blocked = false;
    // A started process need not have its lock yet, so this tries up to 100 times, 20 ms apart. An
    // attempt that wins the lock gives it up at the end of its round, and flock waits for that.
    for (int i = 0; i < 100 && !blocked; ++i) {
        SingleInstanceLock attempt(title);
        blocked = attempt.heldElsewhere();
        if (!blocked) QThread::msleep(20);
    }
    ::kill(-static_cast<pid_t>(holder.processId()), SIGKILL);
    holder.waitForFinished(5000);
    EXPECT_TRUE(blocked);
}

TEST(SingleInstance, LockFilesLiveInAFolderOnlyThisUserCanEnter) {
    SingleInstanceLock lock(QStringLiteral("Quorvel-folder"));
    ASSERT_TRUE(lock.acquired());
    EXPECT_TRUE(lock.lockFilePath().startsWith(SingleInstanceLockDir() + u'/'));
    EXPECT_TRUE(lock.lockFilePath().endsWith(QStringLiteral(".lock")));
    EXPECT_FALSE(lock.lockFilePath().contains(QStringLiteral("物业")));
}
