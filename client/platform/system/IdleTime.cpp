/*
 * Measures how long there has been no input and decides whether the idle lock is due.
 * SessionIdleTime asks the X11 screen-saver extension if it was found at construction, and turns
 * to its fallback source when it was not or when a query fails. InputIdleTracker can be such a
 * source: it filters the application's events and remembers the time of the last input.
 * IdleLockDue compares the milliseconds with the limit in minutes.
 */
#include "client/platform/system/IdleTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>

#if defined(QV_HAVE_XSS)
#include <QtGui/qguiapplication_platform.h>
#if QT_CONFIG(xcb)
// Needs both the build's switch and a Qt with xcb; without either, the X11 code drops out and the
// fallback answers.
#define QV_USE_XSS 1
#endif
#endif

namespace qv {

namespace {

qint64 MonotonicMs() {
    // Started once, by the first call, so readings count from then and just their differences mean
    // something.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

bool IsInputEvent(QEvent::Type t) {
    switch (t) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletPress:
            return true;
        default:
            return false;
    }
}

#if defined(QV_USE_XSS)
// Null without a GUI application or on a platform other than X11, such as Wayland.
Display* X11Display() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}
// At the end of the file: the X11 headers' macros clash with Qt's names.
bool XssPresent(Display* d);
// Sets idleMs just when it returns true.
bool XssIdle(Display* d, qint64* idleMs);
#endif

}  // namespace

InputIdleTracker::InputIdleTracker(Clock clock, QObject* parent)
    : QObject(parent), clock_(clock ? std::move(clock) : Clock(&MonotonicMs)) {
    // Idle time counts from construction until the first input arrives.
    last_ = clock_();
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

InputIdleTracker::~InputIdleTracker() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void InputIdleTracker::noteInput() { last_ = clock_(); }

qint64 InputIdleTracker::idleMilliseconds() {
    const qint64 d = clock_() - last_;
    // A clock that went backwards gives 0, not a negative time.
    return d > 0 ? d : 0;
}

// Just watches: the base class returns false, so the event goes on to its receiver.
bool InputIdleTracker::eventFilter(QObject* watched, QEvent* event) {
    if (event && IsInputEvent(event->type())) noteInput();
    return QObject::eventFilter(watched, event);
}

SessionIdleTime::SessionIdleTime(IdleTimeSource* fallback) : fallback_(fallback) {
#if defined(QV_USE_XSS)
    // Asked once; the answer holds for the object's lifetime.
    if (Display* d = X11Display()) x11_ = XssPresent(d);
#endif
}

bool SessionIdleTime::usesDesktopSession() const { return x11_; }

qint64 SessionIdleTime::idleMilliseconds() {
#if defined(QV_USE_XSS)
    if (x11_) {
        qint64 idle = 0;
        if (Display* d = X11Display(); d && XssIdle(d, &idle)) return idle;
    }
#endif
    // With no fallback the user counts as active, so a lock is never due.
    return fallback_ ? fallback_->idleMilliseconds() : 0;
}

bool IdleLockDue(int idleLockMinutes, qint64 idleMilliseconds) {
    if (idleLockMinutes <= 0) return false;
    // Widened before multiplying, so a large limit does not overflow int. 10 minutes are 600000
    // ms, and reaching exactly that is enough.
    return idleMilliseconds >= static_cast<qint64>(idleLockMinutes) * 60 * 1000;
}

}  // namespace qv

#if defined(QV_USE_XSS)
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace qv {
namespace {

bool XssPresent(Display* d) {
    // The call requires these two outputs; their values are not needed.
    int event = 0, error = 0;
    return XScreenSaverQueryExtension(d, &event, &error) != 0;
}

bool XssIdle(Display* d, qint64* idleMs) {
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return false;
    // Asked on the root window, but the idle time covers the whole X server.
    const bool ok = XScreenSaverQueryInfo(d, DefaultRootWindow(d), info) != 0;
    if (ok) *idleMs = static_cast<qint64>(info->idle);
    XFree(info);
    return ok;
}

}  // namespace
}  // namespace qv
#endif
