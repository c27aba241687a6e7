#pragma once
// Answers the next message box and hands back its text. The watch ends with
// the answer, so a box a test never saw cannot be answered by a later test.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

struct BoxAnswer {
    QString text;
    bool seen = false;
    QTimer timer;
    QMessageBox::StandardButton button = QMessageBox::Ok;
    BoxAnswer() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            timer.stop();
            text = box->text();
            seen = true;
            if (QAbstractButton* b = box->button(button)) b->click();
            else box->accept();
        });
    }
    // Starts watching; the box is answered with this button (accepted when it has none).
    void expect(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        seen = false;
        button = answer;
        timer.start();
    }
};
