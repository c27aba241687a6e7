/*
 * Keeps a dialog's first-show work to one run and refuses rejection while jobs of that dialog are
 * running.
 */
#include "client/core/jobs/JobDialog.h"

#include <QGuiApplication>
#include <QScreen>

#include "client/core/jobs/Jobs.h"

namespace qv {

FirstShowDialog::FirstShowDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

JobDialog::JobDialog(QWidget* parent, Qt::WindowFlags flags) : FirstShowDialog(parent, flags) {}

void JobDialog::reject() {
    if (RunningJobCount(this) > 0) return;
    QDialog::reject();
}

void FirstShowDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    // Set before FirstShow(), so a show event raised from inside it does not start the work twice.
    shown_ = true;
    FirstShow();
}

void FirstShowDialog::CentreOnScreen() {
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

}  // namespace qv
