#pragma once
// Helpers of the window tests: wait for a condition while the event loop
// runs, and find the modal box or dialog that a step opened.
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

// Runs the event loop until cond() holds or the deadline passes.
inline bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}

// Calls `handle` with the next modal widget that opens (polling from the event
// loop, so it also works while a job's step is inside exec()). The modal
// widget already open when it is called is not the next one: a handler set
// inside a dialog waits for the box or dialog that opens above it, however
// soon the event loop runs.
inline void OnNextModal(std::function<void(QWidget*)> handle) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    const QPointer<QWidget> open = QApplication::activeModalWidget();
    QObject::connect(timer, &QTimer::timeout, [timer, handle, open] {
        QWidget* m = QApplication::activeModalWidget();
        if (m && m != open.data()) {
            timer->stop();
            timer->deleteLater();
            handle(m);
        }
    });
    timer->start();
}

// Blocks the main thread (no event and no synchronised step runs meanwhile)
// until cond() holds or capMs have passed: jobs get as far as they can
// without the main thread. True when cond() held.
inline bool HoldMainThreadUntil(const std::function<bool()>& cond, int capMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(capMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline bool NoModal() { return QApplication::activeModalWidget() == nullptr; }

// Types the text into the widget key by key, as an input method delivers
// Chinese: one key event per character, carrying the character as its text
// (QTest::keyClicks takes only Latin-1).
inline void TypeText(QWidget* w, const QString& text) {
    for (int i = 0; i < text.size(); ++i) {
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n - 1;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &release);
    }
}

// A double click as the window system delivers it: press, release, double
// click, release (QTest::mouseDClick alone sends no press before the double
// click, which an item view takes for a first press).
inline void DoubleClickAt(QWidget* w, QPoint at) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}
