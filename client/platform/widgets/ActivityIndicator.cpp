/*
 * Draws a ring of sectors and turns it with a timer. Each tick advances step_ and requests a
 * repaint; paintEvent works out the sector opacities from step_ and from whether the timer is
 * running.
 */
#include "client/platform/widgets/ActivityIndicator.h"

#include <QPainter>
#include <QPainterPath>

namespace qv {

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent), color_(0x2b, 0x6c, 0xc4) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Twelve steps of 80 ms make a full turn in 960 ms.
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSectors;
        update();
    });
}

void ActivityIndicator::setColor(const QColor& c) {
    color_ = c;
    update();
}

void ActivityIndicator::startAnimation() {
    // Starting an active QTimer again restarts its interval, so frequent calls would hold the ring
    // still.
    if (!timer_.isActive())
        timer_.start();
    update();
}

void ActivityIndicator::stopAnimation() {
    timer_.stop();
    update();
}

void ActivityIndicator::setBusy(bool on) {
    if (on) {
        show();
        raise();
        startAnimation();
    } else {
        stopAnimation();
        hide();
    }
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height());
    const QRectF outer((width() - side) / 2.0 + 1, (height() - side) / 2.0 + 1, side - 2, side - 2);
    const qreal ringWidth = side * 0.22;
    const QRectF inner = outer.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
    const qreal span = 360.0 / kSectors;
    for (int i = 0; i < kSectors; ++i) {
        // Sector i lags the leading sector by `age` steps; a stopped ring is pale.
        const int age = (step_ - i + kSectors) % kSectors;
        QColor c = color_;
        // With step_ 2, sector 11 has age 3 and alpha 0.75; age 11 would give 0.08 and is raised
        // to 0.12.
        c.setAlphaF(isAnimating() ? qMax(0.12, 1.0 - age / static_cast<double>(kSectors)) : 0.25);
        const qreal start = 90.0 - i * span;  // clockwise from the top
        QPainterPath path;
        path.arcMoveTo(outer, start);
        // A negative sweep runs clockwise. Each sector covers 26 of its 30 degrees, leaving a gap
        // of 4, and the inner arc runs back to close the shape.
        path.arcTo(outer, start, -(span - 4));
        path.arcTo(inner, start - (span - 4), span - 4);
        path.closeSubpath();
        p.fillPath(path, c);
    }
}

}  // namespace qv
