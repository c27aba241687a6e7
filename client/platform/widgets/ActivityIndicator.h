#pragma once
// A small spinning "sector ring": twelve sectors of a ring, the leading one
// dark and the trailing ones fading, turning while the indicator animates.
// Jobs switch it on and off through their synchronised steps.
#include <QColor>
#include <QTimer>
#include <QWidget>

namespace qv {

class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ActivityIndicator(QWidget* parent = nullptr);

    bool isAnimating() const { return timer_.isActive(); }
    void setColor(const QColor& c);
    QColor color() const { return color_; }
    int step() const { return step_; }
    int timerInterval() const { return timer_.interval(); }  // milliseconds a turn
    static constexpr int kSectors = 12;

    QSize sizeHint() const override { return QSize(32, 32); }

public slots:
    void startAnimation();
    void stopAnimation();
    // Visible and animating, or hidden and stopped, in one call.
    void setBusy(bool on);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QTimer timer_;
    QColor color_;
    int step_ = 0;
};

}  // namespace qv
