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
#include <functional>

#include "tests/support/client/WindowWaits.h"

namespace qv::test {

// Runs click (which opens the dialog, with whatever mouse) and answers the dialog with the path;
// false when the click failed or no dialog took the path.
inline bool ChooseFileBy(const std::function<bool()>& click, const QString& path) {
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
    if (!click()) return false;
    return WaitFor([&] { return answered; });
}

// Clicks the button and answers its dialog with the path; false when no dialog took it.
inline bool ChooseFileThrough(QAbstractButton* button, const QString& path) {
    return ChooseFileBy(
        [button] {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        },
        path);
}

}  // namespace qv::test
