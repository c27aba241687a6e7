#pragma once
// Runs the event loop until pred() holds or about five seconds have passed.
#include <QCoreApplication>
#include <QTest>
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
