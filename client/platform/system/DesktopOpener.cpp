#include "client/platform/system/DesktopOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace qv {

namespace {
QPointer<DesktopOpener> gOpener;
}  // namespace

DesktopOpener::DesktopOpener(QString program, Failed failed, QObject* parent)
    : QObject(parent), program_(std::move(program)), failed_(std::move(failed)) {}

DesktopOpener::~DesktopOpener() {
    // An opener still waiting for the program it started ends here; the program stays open.
    for (QProcess* p : findChildren<QProcess*>()) {
        p->disconnect(this);
        p->kill();
        p->waitForFinished(1000);
    }
}

QStringList DesktopOpener::Schemes() {
    return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
}

void DesktopOpener::open(const QUrl& url) {
    auto* p = new QProcess(this);
    p->setProgram(program_);
    // One argument, never a command line: a local file by its path, an address as it is.
    p->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    const auto ended = [this, p, url](bool opened) {
        p->disconnect(this);
        p->deleteLater();
        if (!opened && failed_) failed_(url);
    };
    // A failed start is not followed by finished().
    connect(p, &QProcess::errorOccurred, this, [ended](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) ended(false);
    });
    // Non-zero: no program for the type, the file gone, or the program it started failed.
    connect(p, &QProcess::finished, this, [ended](int code, QProcess::ExitStatus status) {
        ended(status == QProcess::NormalExit && code == 0);
    });
    p->start();
}

DesktopOpener* InstallDesktopOpener(DesktopOpener::Failed failed) {
    RemoveDesktopOpener();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) return nullptr;
    gOpener = new DesktopOpener(program, std::move(failed), QCoreApplication::instance());
    for (const QString& scheme : DesktopOpener::Schemes()) QDesktopServices::setUrlHandler(scheme, gOpener, "open");
    return gOpener;
}

void RemoveDesktopOpener() {
    if (!gOpener) return;
    for (const QString& scheme : DesktopOpener::Schemes()) QDesktopServices::unsetUrlHandler(scheme);
    delete gOpener.data();
}

}  // namespace qv
