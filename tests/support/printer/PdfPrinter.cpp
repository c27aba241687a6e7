/*
 * Runs a private cupsd with a CUPS-PDF queue, so that tests can print and look at the resulting
 * PDF files. start() takes a lock shared by all test programs, writes a configuration into a
 * temporary folder, forks cupsd, waits for its socket and then creates the queue through lpadmin.
 * Its last step notes the PDF files already there in seen_, and takeJobs() compares against that
 * to find new ones. Methods that return a QString give an empty one on success and the error text
 * otherwise. The destructor stops cupsd before it gives up the lock.
 */
#include "tests/support/printer/PdfPrinter.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cstdlib>

#include "tests/support/temproot/TempRoot.h"

namespace qv::test {

namespace {

// The file is closed, and so flushed, on return, before cupsd is started to read it.
bool WriteText(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(text.toUtf8()) >= 0;
}

// Where CUPS-PDF puts the jobs of this user ("Out ${HOME}/PDF", the package's setting).
QString OutputFolder() {
    // The home folder comes from the user database, not from the HOME variable, which a test run
    // may have changed.
    const passwd* pw = getpwuid(getuid());
    return QString::fromLocal8Bit(pw && pw->pw_dir ? pw->pw_dir : "/root") + QStringLiteral("/PDF");
}

// The PDF files and when each was last written: a job of a new print system may take the
// name of an older job's file (each numbers its jobs from 1).
QMap<QString, QDateTime> PdfFiles(const QString& dir) {
    // A folder that does not exist yet gives an empty map, so the first job written there counts
    // as new.
    QMap<QString, QDateTime> out;
    for (const QFileInfo& f : QDir(dir).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        out.insert(f.fileName(), f.lastModified());
    return out;
}

}  // namespace

PdfPrinter::PdfPrinter() = default;

PdfPrinter::~PdfPrinter() {
    // Declared first so that it runs last in this body, whichever way cupsd ends. Closing the
    // descriptor releases the lock.
    struct Unlock {
        int fd;
        ~Unlock() {
            if (fd >= 0) ::close(fd);  // after cupsd is gone
        }
    } unlock{lockFd_};
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // Gives cupsd about five seconds (100 times 50 ms) to end by itself. Once the loop has
        // reaped it, the next waitpid returns -1 instead of 0, so SIGKILL is sent only to a
        // process that is still running.
        for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) QThread::msleep(50);
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
}

QString PdfPrinter::run(const QString& program, const QStringList& args, QString* out) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child alone, so the tools talk to this cupsd and not to the system's.
    env.insert(QStringLiteral("CUPS_SERVER"), dir_ + QStringLiteral("/cups.sock"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // waitForFinished also returns false for a program that could not be started, so that case
    // gives the same text.
    if (!p.waitForFinished(60000)) return program + QStringLiteral(" did not finish");
    const QString text = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    if (out) *out = text;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return program + QStringLiteral(": ") + text;
    return {};
}

QString PdfPrinter::start(const QString& queue) {
    queue_ = queue;
    // Checked before the lock is taken, so a machine without the packages fails at once with their
    // names instead of waiting for another test program first.
    for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/lib/cups/backend/cups-pdf"})
        if (!QFileInfo::exists(QString::fromLatin1(tool)))
            return QStringLiteral("%1 is missing (packages cups-daemon, cups-client, printer-driver-cups-pdf)")
                .arg(QString::fromLatin1(tool));
    if (getuid() != 0) return QStringLiteral("cupsd and the CUPS-PDF backend need root");
    // CUPS-PDF writes every queue's jobs into the one output folder of the user: one
    // program at a time tells its jobs from the others'.
    lockFd_ = ::open("/tmp/qv-cups-pdf.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Waits as long as another program holds the lock. O_CLOEXEC keeps the descriptor out of
    // cupsd, which would otherwise hold the lock as well.
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX) != 0) return QStringLiteral("cannot take /tmp/qv-cups-pdf.lock");
    {
        // Straight under /tmp: the test's own temporary folder is closed to others, and the
        // filters run as "lp".
        const QByteArray kept = qgetenv("TMPDIR");
        // qgetenv gives an empty array for an unset variable and for an empty one, so this tells
        // which of the two to put back.
        const bool had = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", "/tmp");
        root_ = std::make_unique<TempRoot>("qv-cups");
        if (had) qputenv("TMPDIR", kept);
        else qunsetenv("TMPDIR");
    }
    if (root_->path().empty()) return QStringLiteral("no temporary folder");
    dir_ = QString::fromStdString(root_->path().string());
    for (const char* sub : {"conf", "spool", "cache", "state", "log"})
        if (!QDir().mkpath(dir_ + u'/' + QString::fromLatin1(sub))) return QStringLiteral("cannot make the folders");
    // The filters run as "lp": they must reach the spool and the socket's folder.
    QFile::setPermissions(dir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup);
    // Each hex digit of Qt's flags is one class (owner, user, group, other) and 7 is read, write
    // and execute, so this is 0777 in the terms of chmod.
    QFile::setPermissions(dir_ + QStringLiteral("/spool"), QFileDevice::Permissions(0x7777));
    const QString conf = dir_ + QStringLiteral("/conf/cupsd.conf");
    const QString files = dir_ + QStringLiteral("/conf/cups-files.conf");
    // cupsd listens on a socket in its own folder and on no port, so it cannot clash with a print
    // system already running. arg() replaces every %1, so one call fills in all the paths of the
    // second text.
    if (!WriteText(conf, QStringLiteral("Listen %1/cups.sock\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                        "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                        "</Location>\n<Location /admin>\n  Order allow,deny\n  Allow all\n"
                                        "</Location>\n")
                             .arg(dir_)) ||
        !WriteText(files, QStringLiteral("ServerRoot %1/conf\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                         "StateDir %1/state\nTempDir %1/spool\nErrorLog %1/log/error_log\n"
                                         "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                                         "User lp\nGroup lp\nSystemGroup root\n")
                              .arg(dir_)))
        return QStringLiteral("cannot write the configuration");
    pid_ = ::fork();
    if (pid_ < 0) return QStringLiteral("fork failed");
    // The child leaves through _exit when execl fails, so it never returns into the tests or runs
    // the parent's exit handlers. With -f cupsd stays in the foreground, and pid_ remains the
    // process to wait for and to stop.
    if (pid_ == 0) {
        const QByteArray c = conf.toLocal8Bit(), s = files.toLocal8Bit();
        // Not the test's output: a runner waits for whoever still holds it.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0)
            for (int fd : {0, 1, 2}) ::dup2(null, fd);
        ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", c.constData(), "-s", s.constData(), nullptr);
        ::_exit(127);
    }
    const QString socket = dir_ + QStringLiteral("/cups.sock");
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(socket)) {
        int status = 0;
        // A cupsd that rejects its configuration ends before it makes a socket. Noticing that here
        // returns its log at once instead of after 30 seconds.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The process has been reaped and its number may be given to another one, so the
            // destructor must not signal it.
            pid_ = 0;
            QFile log(dir_ + QStringLiteral("/log/error_log"));
            log.open(QIODevice::ReadOnly);
            return QStringLiteral("cupsd ended: ") + QString::fromLocal8Bit(log.readAll());
        }
        // pid_ stays set here, so the destructor still stops the cupsd that is running.
        if (t.elapsed() > 30000) return QStringLiteral("cupsd made no socket");
        QThread::msleep(50);
    }
    ::setenv("CUPS_SERVER", socket.toLocal8Bit().constData(), 1);
    outDir_ = OutputFolder();
    if (QString e = admin({QStringLiteral("-p"), queue_, QStringLiteral("-E"), QStringLiteral("-v"),
                           QStringLiteral("cups-pdf:/"), QStringLiteral("-P"),
                           QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")});
        !e.isEmpty())
        return e;
    if (QString e = admin({QStringLiteral("-d"), queue_}); !e.isEmpty()) return e;
    // Taken last: whatever lies in the folder now belongs to earlier runs, and takeJobs() reports
    // only files that are new or written again since.
    seen_ = PdfFiles(outDir_);
    return {};
}

QString PdfPrinter::admin(const QStringList& args) { return run(QStringLiteral("/usr/sbin/lpadmin"), args); }

QString PdfPrinter::clearDefault() {
    // CUPS has no "no default" command: a default that is gone leaves none.
    const QString other = queue_ + QStringLiteral("Gone");
    if (QString e = admin({QStringLiteral("-p"), other, QStringLiteral("-E"), QStringLiteral("-v"),
                           QStringLiteral("cups-pdf:/"), QStringLiteral("-P"),
                           QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")});
        !e.isEmpty())
        return e;
    if (QString e = admin({QStringLiteral("-d"), other}); !e.isEmpty()) return e;
    return admin({QStringLiteral("-x"), other});
}

int PdfPrinter::pendingJobs() {
    QString out;
    // A failed query gives -1 and not 0, so takeJobs() does not take it for an empty queue.
    if (!run(QStringLiteral("/usr/bin/lpstat"), {QStringLiteral("-o")}, &out).isEmpty()) return -1;
    return static_cast<int>(out.split(u'\n', Qt::SkipEmptyParts).size());
}

QStringList PdfPrinter::takeJobs(int count, int timeoutMs) {
    QStringList taken;
    QElapsedTimer t;
    t.start();
    for (;;) {
        // Asked before the folder is listed: the other way round, a job could finish in between
        // and be missing from the list although the queue is empty.
        const bool idle = pendingJobs() == 0;
        QStringList fresh;
        const QMap<QString, QDateTime> now = PdfFiles(outDir_);
        // A changed time counts as well as a new name, because a new cupsd numbers its jobs from 1
        // again and may overwrite an older file.
        for (auto it = now.begin(); it != now.end(); ++it)
            if (!seen_.contains(it.key()) || seen_.value(it.key()) != it.value()) fresh << it.key();
        // A file is whole once its job has left the queue.
        if (idle && (fresh.size() >= count || t.elapsed() > timeoutMs)) {
            // count is a minimum, so more files than asked for may come back, and fewer once the
            // time is up. With a timeout of 10000, one file of two is returned after 10 seconds if
            // the queue is empty.
            for (const QString& f : fresh) {
                const QString copy = dir_ + QStringLiteral("/job-") + QString::number(++taken_) + QStringLiteral(".pdf");
                if (QFile::copy(outDir_ + u'/' + f, copy)) taken << copy;
                QFile::remove(outDir_ + u'/' + f);
                // Forgets the name together with the file, so a later job that takes the same name
                // is new whatever its time.
                seen_.remove(f);
            }
            return taken;
        }
        // While jobs are still queued, or the queue cannot be read, it waits 30 seconds beyond the
        // timeout and then returns an empty list, since a file could be half written.
        if (t.elapsed() > timeoutMs + 30000) return taken;
        QThread::msleep(100);
    }
}

int PdfPageCount(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(60000)) return -1;
    // pdfinfo prints a line such as "Pages:   3". The label has 6 characters, so the rest is
    // trimmed to "3". Without such a line, as for a file it cannot read, the result is -1.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
}

}  // namespace qv::test
