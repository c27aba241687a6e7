#pragma once
// Dialogs that do their first-show work (placing themselves, starting their
// loads) once; and modal dialogs whose jobs use the dialog's own clients and
// tables, where Esc and 退出 are refused while one of them runs.
#include <QDialog>

namespace qv {

class FirstShowDialog : public QDialog {
    Q_OBJECT
public:
    explicit FirstShowDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

protected:
    void showEvent(QShowEvent* e) override;
    // Runs at the first show only.
    virtual void FirstShow() {}
    bool Shown() const { return shown_; }
    // The centre of the dialog's screen.
    void CentreOnScreen();

private:
    bool shown_ = false;
};

class JobDialog : public FirstShowDialog {
    Q_OBJECT
public:
    explicit JobDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    void reject() override;
};

}  // namespace qv
