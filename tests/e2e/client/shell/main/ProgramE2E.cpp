// The client program itself: a second copy of the same version ends at once
// and silently while the first runs; on a real display (a private Xvfb) its
// windows carry their own captions, under the program's desktop name.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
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
    EXPECT_EQ(second.exitCode(), 3) << "the code that tells scripts/run another copy runs";
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(10000);
}

namespace {

// A display of its own: Xvfb picks a free number and reports it. -noreset: by default the server
// resets when its last client leaves, and the program's connection, made while one of the test's
// own window listings had just left, was then refused ("could not connect to display").
class PrivateDisplay {
public:
    PrivateDisplay() {
        server_.setProgram(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x800x24"), QStringLiteral("-noreset")});
        server_.start();
        if (!server_.waitForStarted(10000)) return;
        QByteArray out;
        for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
            server_.waitForReadyRead(100);
            out += server_.readAllStandardOutput();
        }
        bool ok = false;
        const int n = out.trimmed().toInt(&ok);
        if (ok) name_ = QStringLiteral(":%1").arg(n);
    }
    ~PrivateDisplay() {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
    QString name() const { return name_; }
    // Whether the server still runs, and what it printed: when the program could not use the display.
    QString state() {
        const QString running = server_.state() == QProcess::Running ? QStringLiteral("Xvfb runs")
                                                                      : QStringLiteral("Xvfb has ended");
        return running + QStringLiteral("; it printed:\n") + QString::fromLocal8Bit(server_.readAllStandardError());
    }

private:
    QProcess server_;
    QString name_;
};

struct ShownWindow {
    QString name, resourceClass;
};

// The named top-level windows of the display that carry a resource class (the program's own).
std::vector<ShownWindow> ClientWindows(const QString& display) {
    QProcess x;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    x.setProcessEnvironment(env);
    x.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    x.waitForFinished(10000);
    std::vector<ShownWindow> out;
    static const QRegularExpression line(QStringLiteral(R"re(0x[0-9a-f]+ "(.*)": \("([^"]*)" "[^"]*"\))re"));
    for (const QString& l : QString::fromUtf8(x.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch()) out.push_back({m.captured(1), m.captured(2)});
    }
    return out;
}

}  // namespace

TEST(Program, WindowsShowTheirOwnCaptionsUnderTheProgramsDesktopName) {
    for (const char* tool : {"Xvfb", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is missing";
    PrivateDisplay display;
    ASSERT_FALSE(display.name().isEmpty());
    QTemporaryDir program, runtime, config;
    ASSERT_TRUE(MakeProgramFolder(program.path()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(program.path() + QStringLiteral("/quorvel"), {});
    ASSERT_TRUE(client.waitForStarted(10000));
    // The start-up's first dialog: the connection settings (or, with a server that
    // answers, the login).
    const QStringList dialogs = {QStringLiteral("服务器配置"), QStringLiteral("系统登陆")};
    std::vector<ShownWindow> shown;
    bool seen = false;
    bool ended = false;
    for (int i = 0; i < 300 && !seen && !ended; ++i) {
        shown = ClientWindows(display.name());
        for (const ShownWindow& w : shown) seen = seen || dialogs.contains(w.name);
        if (!seen) ended = client.waitForFinished(100);
    }
    QStringList names;
    for (const ShownWindow& w : shown) names << w.name + QStringLiteral(" (") + w.resourceClass + u')';
    // What the program printed, how it ended and what it wrote into its folder (the error log
    // among them) tell why no dialog came.
    QString ending = QStringLiteral("still running");
    if (ended)
        ending = client.exitStatus() == QProcess::CrashExit
                     ? QStringLiteral("crashed")
                     : QStringLiteral("ended with exit code %1").arg(client.exitCode());
    QString left;
    for (const QFileInfo& f : QDir(program.path()).entryInfoList(QDir::Files)) {
        if (f.fileName() == QStringLiteral("quorvel") || f.suffix() == QStringLiteral("mdb")) continue;
        QFile file(f.filePath());
        if (file.open(QIODevice::ReadOnly)) left += f.fileName() + QStringLiteral(":\n") + file.read(4000) + u'\n';
    }
    EXPECT_TRUE(seen) << names.join(QStringLiteral(", ")).toStdString() << "\nthe program " << ending.toStdString()
                      << "; it printed:\n"
                      << client.readAll().toStdString() << "\nit left in its folder:\n"
                      << left.toStdString() << "\n"
                      << display.state().toStdString();
    for (const ShownWindow& w : shown) {
        EXPECT_FALSE(w.name.contains(QStringLiteral("Quorvel物业收据打印软件客户端"))) << w.name.toStdString();
        EXPECT_EQ(w.resourceClass, QStringLiteral("quorvel")) << w.name.toStdString();
    }
    client.kill();
    client.waitForFinished(10000);
}
