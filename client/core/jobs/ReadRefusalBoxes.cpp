#include "client/core/jobs/ReadRefusalBoxes.h"

#include <QApplication>
#include <QMetaObject>
#include <QString>
#include <mutex>
#include <set>

#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/Requests.h"

namespace qv {

namespace {

std::mutex gLock;
std::set<QString> gWaiting;  // texts queued or shown: a window's several refused reads say it once

void Show(const QString& text) {
    ShowHint(text);
    std::lock_guard g(gLock);
    gWaiting.erase(text);
}

}  // namespace

void InstallReadRefusalBoxes() {
    SetReadRefusalHandler([](const QString& text) {
        {
            std::lock_guard g(gLock);
            if (!gWaiting.insert(text).second) return;
        }
        // Never waited for: the reading job goes on, whatever thread it is on.
        QMetaObject::invokeMethod(qApp, [text] { Show(text); }, Qt::QueuedConnection);
    });
}

void RemoveReadRefusalBoxes() { SetReadRefusalHandler({}); }

}  // namespace qv
