#pragma once
// The desktop a window hands its files and addresses to, made for one test:
//   NoOpener              nothing on the path opens anything (QDesktopServices says false);
//   OpenerFindsNoProgram  the desktop's opener is there and ends as xdg-open does when no program
//                         takes the file's type (status 3), as the program installs it;
//   OpenerOpensIt         the same opener ending well (status 0).
// The opener is a stand-in xdg-open that first notes the argument it was given. The path, the
// browser variables and the desktop's handlers come back when the object goes. Qt keeps an
// opener it has once found for the rest of the process: a program's first hand-over must come
// after this is made (ctest runs each case in a process of its own).
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>

#include "client/core/jobs/DesktopOpenBoxes.h"
#include "client/platform/system/DesktopOpener.h"

namespace qv::test {

class TestDesktop {
public:
    enum Kind { NoOpener, OpenerFindsNoProgram, OpenerOpensIt };

    explicit TestDesktop(Kind kind) {
        for (const char* name : {"PATH", "BROWSER", "DEFAULT_BROWSER"}) {
            saved_.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            qunsetenv(name);
        }
        qputenv("PATH", bin_.path().toLocal8Bit());
        if (kind == NoOpener) return;
        QFile opener(bin_.filePath(QStringLiteral("xdg-open")));
        if (opener.open(QIODevice::WriteOnly)) {
            opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"${0%/*}/opened\"\nexit " +
                         QByteArray(kind == OpenerFindsNoProgram ? "3" : "0") + "\n");
            opener.close();
            opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        InstallDesktopOpenBoxes();
    }
    ~TestDesktop() {
        RemoveDesktopOpenBoxes();
        for (const auto& [name, value] : saved_) {
            if (value) qputenv(name, *value);
            else qunsetenv(name);
        }
    }
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // What the opener was asked to open, one argument a line.
    QStringList opened() const {
        QFile f(bin_.filePath(QStringLiteral("opened")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLocal8Bit(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // No opener the program started is still running.
    static bool OpenersEnded() {
        const auto* opener = QCoreApplication::instance()->findChild<DesktopOpener*>();
        if (!opener) return true;
        for (const QProcess* p : opener->findChildren<QProcess*>())
            if (p->state() != QProcess::NotRunning) return false;
        return true;
    }

private:
    QTemporaryDir bin_;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

}  // namespace qv::test
