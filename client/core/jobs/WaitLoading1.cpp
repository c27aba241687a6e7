/*
 * Builds the wait window and counts the seconds of a wait. StartWait notes a monotonic start tick
 * and starts the spinner and a one-second timer; each timer event writes the elapsed time into
 * LB_Time, and StopWait halts both and resets the label. The inner panel lays out spinner, text
 * and time by percentages of its width. The window centres itself whenever it is shown, so one
 * instance can be hidden and reused.
 */
#include "client/core/jobs/WaitLoading1.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>

#include "client/platform/widgets/ActivityIndicator.h"

namespace qv {

namespace {

// One row, four columns of 25 %, 28 %, 28 % and 19 % of the width; the text
// spans the middle two.
class WaitGridPanel : public QWidget {
public:
    explicit WaitGridPanel(QWidget* parent) : QWidget(parent) {}
    ActivityIndicator* indicator = nullptr;
    QLabel* content = nullptr;
    QLabel* time = nullptr;

protected:
    void resizeEvent(QResizeEvent*) override {
        const int w = width(), h = height();
        // Integer arithmetic: at width 450, x1 is 112 and x3 is 364. The text then starts at 115
        // and is 246 wide; the time starts at 367 and is 80 wide.
        const int x1 = w * 25 / 100, x3 = w * 81 / 100;  // the text spans 25 % .. 81 %
        constexpr int m = 3;  // the labels keep their margins inside their cells
        // The three pointers start null and are assigned late in the window's constructor; a
        // resize before that places nothing.
        if (indicator) {
            const QSize s = indicator->sizeHint();
            indicator->setGeometry((x1 - s.width()) / 2, (h - s.height()) / 2, s.width(), s.height());
        }
        if (content) content->setGeometry(x1 + m, m, x3 - x1 - 2 * m, h - 2 * m);
        if (time) time->setGeometry(x3 + m, m, w - x3 - 2 * m, h - 2 * m);
    }
    // Accepting the press keeps Qt from passing it on to the parent widget.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

QLabel* MakeLabel(QWidget* parent, const QString& text, const QColor& color) {
    auto* l = new QLabel(text, parent);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(16);
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setWordWrap(true);
    return l;
}

}  // namespace

TFrm_WaitLoading1::TFrm_WaitLoading1(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
    setObjectName(QStringLiteral("Frm_WaitLoading1"));
    // close() would destroy the window; the wait steps use hide(), which keeps the shared instance
    // for the next job.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(450, 180);
    setWindowOpacity(234.0 / 255.0);
    const QColor back(78, 124, 181);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, back);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);

    auto* panel = new WaitGridPanel(this);
    panel->setObjectName(QStringLiteral("GridPanel1"));
    panel->setAutoFillBackground(true);
    panel->setPalette(pal);
    panel->setGeometry(0, 0, 450, 180);
    GridPanel1 = panel;
    ActivityIndicator1 = new ActivityIndicator(panel);
    ActivityIndicator1->setColor(Qt::white);
    ActivityIndicator1->setObjectName(QStringLiteral("ActivityIndicator1"));
    LB_Content = MakeLabel(panel, QStringLiteral("正在加载数据，请稍候......"), Qt::white);
    LB_Content->setObjectName(QStringLiteral("LB_Content"));
    LB_Time = MakeLabel(panel, QStringLiteral("用时0秒"), QColor(0, 255, 0));
    LB_Time->setObjectName(QStringLiteral("LB_Time"));
    panel->indicator = ActivityIndicator1;
    panel->content = LB_Content;
    panel->time = LB_Time;

    Timer_Run.setInterval(1000);
    connect(&Timer_Run, &QTimer::timeout, this, &TFrm_WaitLoading1::Timer_RunTimer);
    StartWait();  // a new window counts from its creation
}

// The clock starts at the first call, so a tick means nothing alone; use differences between two
// ticks.
qint64 TFrm_WaitLoading1::TickCount() {
    // Milliseconds of the monotonic clock: never goes back, never wraps in a run.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Calling it during a wait restarts the count. The label is not touched here: StopWait has already
// put it back to 0 seconds for a reused window.
void TFrm_WaitLoading1::StartWait() {
    ActivityIndicator1->startAnimation();
    StartTick = TickCount();
    NowTick = StartTick;
    Timer_Run.start();
}

void TFrm_WaitLoading1::StopWait() {
    Timer_Run.stop();
    LB_Time->setText(QStringLiteral("用时0秒"));
    ActivityIndicator1->stopAnimation();
}

void TFrm_WaitLoading1::Timer_RunTimer() {
    NowTick = TickCount();
    // Whole seconds, rounded down: 3999 ms shows 3. Taken from the clock instead of counting timer
    // events, so a late or skipped event does not make the figure drift.
    const qint64 seconds = (NowTick - StartTick) / 1000;
    LB_Time->setText(QStringLiteral("用时") + QString::number(seconds) + QStringLiteral("秒"));
}

void TFrm_WaitLoading1::showEvent(QShowEvent* e) {
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect desk = s->availableGeometry();
        // On an available area of 1920 x 1040 at the origin, the centre is (959, 519); less (225,
        // 90), the window goes to (734, 429).
        move(desk.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(e);
}

void TFrm_WaitLoading1::mousePressEvent(QMouseEvent* e) { e->accept(); }

}  // namespace qv
