#pragma once
// Runs the event loop until pred() holds or about five seconds have passed.
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <functional>

inline bool WaitUntil(const std::function<bool()>& pred) {
    for (int i = 0; i < 250; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (pred())
            return true;
        QTest::qWait(20);
    }
    return pred();
}

// Runs the event loop until a timer of `intervalMs` has fired `ticks` times: the positive event
// after which "nothing moved meanwhile" can be asserted.
inline bool WaitForTicksOf(int intervalMs, int ticks) {
    int fired = 0;
    QTimer reference;
    reference.setInterval(intervalMs);
    QObject::connect(&reference, &QTimer::timeout, [&fired] { ++fired; });
    reference.start();
    return WaitUntil([&] { return fired >= ticks; });
}
