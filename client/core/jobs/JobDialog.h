#pragma once
// A modal dialog whose jobs use the dialog's own clients and tables: Esc and
// 退出 are refused while one of them runs, and the dialog does its first-show
// work (placing itself, starting its loads) once.
#include <QDialog>

namespace qv {

class JobDialog : public QDialog {
    Q_OBJECT
public:
    explicit JobDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    void reject() override;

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

}  // namespace qv
