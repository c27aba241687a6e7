// The client program itself: a second copy of the same version ends at once
// and silently while the first runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

// A program folder of its own: the program and its local databases.
bool MakeProgramFolder(const QString& dir) {
    for (const char* f : {"cltconcfg.mdb", "cltgridcfg.mdb", "cltprintcfg.mdb"})
        if (!QFile::copy(QStringLiteral(QV_BIN_DIR "/") + QString::fromLatin1(f), dir + u'/' + QString::fromLatin1(f)))
            return false;
    const QString exe = dir + QStringLiteral("/quorvel");
    return QFile::copy(QStringLiteral(QV_CLIENT_BINARY), exe) &&
           QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

TEST(Program, SecondCopyEndsSilentlyWhileTheFirstRuns) {
    QTemporaryDir program, runtime, config;
    ASSERT_TRUE(MakeProgramFolder(program.path()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    QProcess first, second;
    for (QProcess* p : {&first, &second}) {
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
    }
    first.start(program.path() + QStringLiteral("/quorvel"), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The first copy holds its lock once its file is there; it then waits in its connection dialog.
    bool locked = false;
    for (int i = 0; i < 500 && !locked; ++i) {
        locked = !QDir(runtime.path()).entryList({QStringLiteral("quorvel-*.lock")}, QDir::Files).isEmpty();
        if (!locked) QThread::msleep(20);
    }
    ASSERT_TRUE(locked);
    QThread::msleep(300);
    ASSERT_EQ(first.state(), QProcess::Running);

    second.start(program.path() + QStringLiteral("/quorvel"), {});
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(10000);
}
