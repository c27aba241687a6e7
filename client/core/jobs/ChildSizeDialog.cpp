/*
 * Turns a close into a guarded sequence: while RunningJobCount is above zero the event is ignored,
 * otherwise Closing() runs before the base handler sees it.
 */
#include "client/core/jobs/ChildSizeDialog.h"

#include <QCloseEvent>

#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/Jobs.h"

namespace qv {

ChildSizeDialog::ChildSizeDialog(QWidget* parent, Qt::WindowFlags flags) : JobDialog(parent, flags) {
    KeepChildSize(this);
}

void ChildSizeDialog::FirstShow() { Opening(); }

void ChildSizeDialog::closeEvent(QCloseEvent* e) {
    if (RunningJobCount(this) > 0) {
        e->ignore();
        return;
    }
    Closing();
    JobDialog::closeEvent(e);
}

}  // namespace qv
