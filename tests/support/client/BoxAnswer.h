#pragma once
// Answers the next message box and hands back its text. The watch ends with
// the answer, so a box a test never saw cannot be answered by a later test.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "tests/support/client/Screenshot.h"

struct BoxAnswer {
    QString text;
    bool seen = false;
    QTimer timer;
    QMessageBox::StandardButton button = QMessageBox::Ok;
    QString shot;
    BoxAnswer() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            timer.stop();
            text = box->text();
            seen = true;
            // The whole screen with the box over its window (QV_SCREENSHOT_DIR, real displays).
            if (!shot.isEmpty()) qv::test::SaveShot(box, shot, qv::test::ShotOf::Screen);
            if (QAbstractButton* b = box->button(button)) b->click();
            else box->accept();
        });
    }
    // Starts watching; the box is answered with this button (accepted when it has none), after
    // a picture of the screen under the name, when one is given.
    void expect(QMessageBox::StandardButton answer = QMessageBox::Ok, const QString& shotName = QString()) {
        seen = false;
        button = answer;
        shot = shotName;
        timer.start();
    }
};
