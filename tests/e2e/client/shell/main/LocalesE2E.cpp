// The program under the locales people set up their desktops with: the C locale and a
// comma-decimal one (de_DE.UTF-8), on a display of the test's own managed by openbox
// (CMakeLists.txt). For each locale:
//   - the real client program, started from a program folder of its own against the real
//     server (its own data folder and settings file) on loopback, connects at once and is
//     logged in to with keys, as a new user does: the account set and the operator picked from
//     their lists, the password typed; then its main window shows and the server holds the
//     login;
//   - the receipt entry, the import wizard and a grid export, run in a test program started
//     under the same locale (LocaleWindowsE2E.cpp) with the program's own start-up of its
//     application object, hand back the figures they showed, stored and wrote.
// The figures must be the same under both locales.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <functional>
#include <map>

#include "tests/e2e/server/ServerProcess.h"
#include "tests/support/client/XInput.h"

namespace {

using namespace qv::test;

constexpr const char* kPassword = "Locale-Admin-3";
const QString kMainTitle = QStringLiteral("^Quorvel物业收据打印软件客户端");

// Copies the program folder of the build: the program, its local databases and the files
// beside it (the test programs of the build stay out).
bool CopyProgramFolder(const QString& to) {
    const QDir bin(QStringLiteral(QV_BIN_DIR));
    for (const QFileInfo& f : bin.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + u'/' + f.fileName();
        if (f.isDir()) {
            QProcess cp;
            cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), f.filePath(), target});
            if (!cp.waitForFinished(60000) || cp.exitCode() != 0) return false;
        } else if (!f.isExecutable() || f.fileName() == QStringLiteral("quorvel")) {
            if (!QFile::copy(f.filePath(), target)) return false;
            QFile::setPermissions(target, f.permissions() | QFile::WriteOwner);
        }
    }
    return true;
}

// SQL on an SQLite file; empty on success, else the error.
std::string Sql(const QString& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "cannot open";
    } else {
        sqlite3_busy_timeout(db, 10000);
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) error = message ? message : "failed";
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return error;
}

// The first column of the first row, or "" when there is none.
std::string Scalar(const QString& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
            sqlite3_column_text(s, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// Polls until cond() holds, while the program runs; false at the deadline or when it ended.
bool WaitWhileRunning(QProcess& program, const std::function<bool()>& cond, int timeoutMs = 120000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        if (deadline.hasExpired() || program.state() != QProcess::Running) return false;
        QThread::msleep(100);
    }
    return true;
}

// A picker's list shows its current row in the grids' selection colour, yellow: the list has
// loaded and a row is chosen.
constexpr QRgb kSelectionYellow = qRgb(255, 255, 0);
constexpr int kRowPixels = 2000;  // a row of the picker is about 290 × 28 pixels
bool ListShown(int before) { return XPixelsOf(XScreen(), kSelectionYellow) >= before + kRowPixels; }
bool ListGone(int before) { return XPixelsOf(XScreen(), kSelectionYellow) < before + kRowPixels; }

// The real program against a server of its own: started, connected, logged in to by keys.
class RealProgram {
public:
    explicit RealProgram(const QString& locale) : locale_(locale) {}
    ~RealProgram() {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(20000);
        }
    }

    void run() {
        ASSERT_TRUE(dir_.isValid());
        const QString config = dir_.filePath(QStringLiteral("server.conf"));
        {
            std::ofstream out(config.toStdString());
            out << "session_idle_minutes=60\npage_size=100\n";
        }
        server_ = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--admin-password", kPassword, "--config", config.toStdString()},
            (dir_.path() + QStringLiteral("/data")).toStdString());
        ASSERT_TRUE(server_->running()) << server_->output();

        const QString folder = dir_.filePath(QStringLiteral("program"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(CopyProgramFolder(folder));
        // The server this desk was set up for, as the connection dialog keeps it.
        ASSERT_EQ(Sql(folder + QStringLiteral("/cltconcfg.mdb"),
                      "DELETE FROM srvcfg; INSERT INTO srvcfg(srvflag, srvname, srvport, srvpwd) VALUES(0, '127.0.0.1', " +
                          std::to_string(server_->port()) + ", '')"),
                  "");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"LC_ALL", "LANG", "LANGUAGE", "LC_NUMERIC"}) env.remove(QString::fromLatin1(v));
        env.insert(QStringLiteral("LC_ALL"), locale_);
        env.insert(QStringLiteral("LANG"), locale_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::MergedChannels);
        program_.start(folder + QStringLiteral("/quorvel"), {});
        ASSERT_TRUE(program_.waitForStarted(30000));

        // Connected: the login dialog comes, not the connection dialog's failure box (提示).
        QStringList login, box;
        ASSERT_TRUE(WaitWhileRunning(program_, [&] {
            login = XVisibleWindows(QStringLiteral("^系统登陆$"));
            box = XVisibleWindows(QStringLiteral("^提示$"));
            return !login.isEmpty() || !box.isEmpty();
        })) << "no dialog; the program printed:\n" << program_.readAll().toStdString();
        ASSERT_TRUE(box.isEmpty() && login.size() == 1)
            << "under " << locale_.toStdString()
            << " the connection dialog could not connect to the running server (its box 提示 shows "
               "连接服务器失败！)";

        // The account set, then the operator: each list opened with Down, its first row taken
        // with Ctrl+Enter once the list shows it; Enter goes on to the next box.
        ASSERT_TRUE(XActivate(login.first()));
        for (const char* list : {"账套", "操作员"}) {
            SCOPED_TRACE(list);
            const int before = XPixelsOf(XScreen(), kSelectionYellow);
            ASSERT_TRUE(XKey(QStringLiteral("Down")));
            ASSERT_TRUE(WaitWhileRunning(program_, [&] { return ListShown(before); })) << "the list did not show a row";
            ASSERT_TRUE(XKey(QStringLiteral("ctrl+Return")));
            ASSERT_TRUE(WaitWhileRunning(program_, [&] { return ListGone(before); })) << "the list stayed open";
            ASSERT_TRUE(XKey(QStringLiteral("Return")));
        }
        ASSERT_TRUE(XType(QString::fromLatin1(kPassword)));
        ASSERT_TRUE(XKey(QStringLiteral("Return")));

        // Logged in: the main window shows, and the server holds the administrator's login.
        const QString system = QString::fromStdString((server_->dataDir() / "system.db").string());
        EXPECT_TRUE(WaitWhileRunning(program_, [&] {
            return !XVisibleWindows(kMainTitle).isEmpty() &&
                   Scalar(system, "SELECT count(*) FROM xt_session s JOIN xt_sysinfo a ON a.sysinfoid = s.accountid "
                                  "WHERE a.accountname = '演示账套' AND s.opid = 1 AND s.logouttime IS NULL") == "1";
        })) << "not logged in; windows now: "
            << XVisibleWindows(QStringLiteral(".")).join(u',').toStdString();
        // The screen, for looking at it (QV_SCREENSHOT_DIR).
        if (const QString shots = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !shots.isEmpty())
            XScreen().save(shots + QStringLiteral("/locale-program-") + locale_ + QStringLiteral(".png"));
    }

private:
    QString locale_;
    QTemporaryDir dir_;
    std::unique_ptr<ServerProcess> server_;
    QProcess program_;
};

// The windows' test program under the locale; the figures it wrote, "" with what went wrong.
std::map<std::string, std::string> WindowFigures(const QString& locale, std::string* failure) {
    QTemporaryDir dir;
    const QString figures = dir.filePath(QStringLiteral("figures.txt"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"LC_ALL", "LANG", "LANGUAGE", "LC_NUMERIC"}) env.remove(QString::fromLatin1(v));
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("LANG"), locale);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QV_LOCALE_FIGURES"), figures);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(QV_LOCALE_WINDOWS_PROGRAM), {});
    const bool ended = p.waitForFinished(240000);
    const QString said = QString::fromUtf8(p.readAll());
    if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(10000);
        *failure = "the windows under " + locale.toStdString() + " failed:\n" + said.toStdString();
        return {};
    }
    std::map<std::string, std::string> out;
    QFile f(figures);
    if (!f.open(QIODevice::ReadOnly)) {
        *failure = "no figures under " + locale.toStdString() + ":\n" + said.toStdString();
        return out;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0) out[line.left(eq).toStdString()] = line.mid(eq + 1).toStdString();
    }
    return out;
}

}  // namespace

TEST(Locales, TheProgramConnectsLogsInAndKeepsItsFiguresUnderTheCAndACommaDecimalLocale) {
    for (const char* tool : {"xdotool", "import", "Xvfb"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            << tool << " is missing (scripts/setup installs it)";
    const QStringList locales = {QStringLiteral("C.UTF-8"), QStringLiteral("de_DE.UTF-8")};
    std::map<QString, std::map<std::string, std::string>> figures;
    for (const QString& locale : locales) {
        SCOPED_TRACE(locale.toStdString());
        {
            RealProgram program(locale);
            program.run();
        }
        std::string failure;
        figures[locale] = WindowFigures(locale, &failure);
        if (!failure.empty()) ADD_FAILURE() << failure;
    }
    // Figure for figure, the comma-decimal locale shows, stores and writes what C does.
    const auto& c = figures[locales[0]];
    const auto& de = figures[locales[1]];
    ASSERT_FALSE(c.empty() || de.empty()) << "the windows of a locale gave no figures";
    for (const auto& [name, value] : c) {
        const auto it = de.find(name);
        EXPECT_TRUE(it != de.end() && it->second == value)
            << name << ": " << value << " under C, " << (it == de.end() ? std::string("nothing") : it->second)
            << " under de_DE";
    }
    EXPECT_EQ(c.size(), de.size());
}
