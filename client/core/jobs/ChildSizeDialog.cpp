#include "client/core/jobs/ChildSizeDialog.h"

#include <QCloseEvent>

#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

ChildSizeDialog::ChildSizeDialog(QWidget* parent, Qt::WindowFlags flags) : JobDialog(parent, flags) {}

void ChildSizeDialog::FirstShow() {
    OpenAtChildSize(this);
    Opening();
}

void ChildSizeDialog::resizeEvent(QResizeEvent* e) {
    JobDialog::resizeEvent(e);
    EnsureMinFormSize(this);
}

void ChildSizeDialog::closeEvent(QCloseEvent* e) {
    if (RunningJobCount(this) > 0) {
        e->ignore();
        return;
    }
    Closing();
    JobDialog::closeEvent(e);
}

}  // namespace qv
