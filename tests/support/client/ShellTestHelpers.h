#pragma once
// Answers the next message box: records its text and presses a button.
// Other modal windows on the way (a job's wait window) are passed over.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "tests/support/client/WindowWaits.h"

struct BoxRecord {
    QString text;
    bool seen = false;
};

// Presses Yes (questions) or OK (hints) on the next box, or No with answerYes false.
// The watch ends when the returned record is dropped, so a box that never
// came does not leave a watcher behind for the next test's box.
inline std::shared_ptr<BoxRecord> AnswerNextBox(bool answerYes = true) {
    auto rec = std::make_shared<BoxRecord>();
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    std::weak_ptr<BoxRecord> weak = rec;
    QObject::connect(timer, &QTimer::timeout, [timer, weak, answerYes] {
        std::shared_ptr<BoxRecord> rec = weak.lock();
        if (!rec) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        timer->stop();
        timer->deleteLater();
        rec->text = box->text();
        rec->seen = true;
        QAbstractButton* b = box->button(answerYes ? QMessageBox::Yes : QMessageBox::No);
        if (!b) b = box->button(QMessageBox::Ok);
        if (b) b->click();
    });
    timer->start();
    return rec;
}
