#pragma once
// A job dialog opened over the main window at the child size: at its first show three
// quarters of the main window's client area, never smaller than the minimum size, and its
// close (the close box, Esc, 退出) refused while one of its jobs runs, since the jobs use
// its tables. A dialog adds its own first-show work in Opening() and what it lets go of
// at its close in Closing().
#include "client/core/jobs/JobDialog.h"

namespace qv {

class ChildSizeDialog : public JobDialog {
    Q_OBJECT
public:
    explicit ChildSizeDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

protected:
    // Main thread, once, at the first show, when the dialog has its size.
    virtual void Opening() {}
    // Main thread, at an accepted close, before the dialog hides.
    virtual void Closing() {}

    void FirstShow() final;
    void closeEvent(QCloseEvent* e) override;
};

}  // namespace qv
