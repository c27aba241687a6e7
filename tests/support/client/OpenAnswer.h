#pragma once
// Answers the open dialog a click brings up as an operator does: types the path into its file
// name box and presses Enter, again until the dialog has closed (it may still be reading its
// folder when it first shows).
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "tests/support/client/WindowWaits.h"

namespace qv::test {

// Clicks the button and answers its dialog with the path; false when no dialog took it.
inline bool ChooseFileThrough(QAbstractButton* button, const QString& path) {
    bool answered = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (answered) watch.stop();
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) return;
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
        answered = true;
    });
    watch.start();
    QTest::mouseClick(button, Qt::LeftButton);
    return WaitFor([&] { return answered; });
}

}  // namespace qv::test
