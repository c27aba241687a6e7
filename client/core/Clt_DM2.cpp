/*
 * Builds and tears down the shared data module and implements the lock its helpers hold, which
 * waits differently on the main thread than elsewhere.
 */
#include "Clt_DM2.h"

#include <QCoreApplication>
#include <QThread>

#include "Globals.h"

namespace qv {

TClt_DM1::TClt_DM1(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("Clt_DM1"));
}

TClt_DM1::~TClt_DM1() {
    // A global that names another instance is left alone.
    if (Clt_DM1 == this) Clt_DM1 = nullptr;
}

SharedPairLock::SharedPairLock(std::mutex& m) : m_(m) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        while (!m_.try_lock()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
    } else {
        m_.lock();
    }
}

SharedPairLock::~SharedPairLock() { m_.unlock(); }

}  // namespace qv
