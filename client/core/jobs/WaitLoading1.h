#pragma once
// The wait window: a small borderless, translucent window in the middle of
// the screen with the job's text, a spinning indicator and the seconds that
// have passed. The shared instance Frm_WaitLoading1 serves the main window and
// its children; modal dialogs create a private one per job.
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace qv {

class ActivityIndicator;

class TFrm_WaitLoading1 : public QWidget {
    Q_OBJECT
public:
    // owner: the dialog a private instance belongs to, or null for the shared one.
    explicit TFrm_WaitLoading1(QWidget* owner = nullptr);

    void StartWait();
    void StopWait();
    // The timer's event: "用时" + whole seconds since StartWait + "秒".
    void Timer_RunTimer();

    QWidget* GridPanel1 = nullptr;
    ActivityIndicator* ActivityIndicator1 = nullptr;
    QLabel* LB_Content = nullptr;
    QLabel* LB_Time = nullptr;
    QTimer Timer_Run;
    qint64 StartTick = 0;
    qint64 NowTick = 0;

protected:
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;  // the window cannot be moved

private:
    static qint64 TickCount();
};

}  // namespace qv
