#pragma once
// Answers the next file dialog as an operator does: types the name into it and presses Enter
// (cancels it without a name), and tells what name the dialog proposed.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

// Answers the next save dialog with a file name and tells what the dialog proposed.
struct SaveAnswer {
    QString target;
    bool seen = false;
    QString proposedName;
    QTimer timer;
    QPointer<QFileDialog> answered;
    int ticks = 0;
    explicit SaveAnswer(QString file) : target(std::move(file)) {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* save = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (seen && (!answered || save != answered)) {
                timer.stop();  // that dialog has gone: the watch ends
                return;
            }
            if (!save || !save->isVisible()) return;
            auto* edit = save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!seen && edit) proposedName = edit->text();
            seen = true;
            answered = save;
            // As the operator does: type the name and press Enter (again while the dialog stays up).
            if (ticks++ % 10 != 1) return;
            // A dialog that never takes the name is cancelled, so the test fails instead of hanging.
            if (target.isEmpty() || !edit || ticks > 200) {
                save->reject();
                return;
            }
            edit->setText(target);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        timer.start();
    }
};
