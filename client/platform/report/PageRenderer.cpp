/*
 * Draws the items of a prepared page with QPainter, and can produce a whole page as a picture.
 * Positions and sizes in the items are millimetres, converted to internal units of kUnitsPerMm per
 * millimetre. DrawPage sets one scale from those units to device dots, so the drawing code is the
 * same for every device. RenderPageImage allocates a white picture of the page's size and calls
 * DrawPage on it.
 */
#include "client/platform/report/PageRenderer.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "client/platform/report/TextBox.h"

namespace qv::report {

namespace {

QRectF Units(const QRectF& r) {
    return QRectF(r.x() * kUnitsPerMm, r.y() * kUnitsPerMm, r.width() * kUnitsPerMm, r.height() * kUnitsPerMm);
}
QPointF Units(const QPointF& p) { return p * kUnitsPerMm; }

QPen StrokePen(const QColor& color, double widthMm, LineStyle style) {
    QPen pen(color);
    // At least one unit wide, so a line of width 0 still shows.
    pen.setWidthF(std::max(widthMm * kUnitsPerMm, 1.0));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (style == LineStyle::Dash) pen.setStyle(Qt::DashLine);
    else if (style == LineStyle::Dot) pen.setStyle(Qt::DotLine);
    return pen;
}

void DrawShape(QPainter& p, const PShape& s) {
    const QRectF r = Units(s.rect);
    // Tested before StrokePen, whose minimum width would otherwise give a shape of line width 0 an
    // outline.
    p.setPen(s.lineWidth > 0 ? StrokePen(s.lineColor, s.lineWidth, s.lineStyle) : QPen(Qt::NoPen));
    p.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
    switch (s.shape) {
    case ShapeKind::Rectangle: p.drawRect(r); break;
    case ShapeKind::RoundRect: {
        // 15 % of the shorter side: a 40 x 20 shape gets corners of radius 3.
        const double radius = std::min(r.width(), r.height()) * 0.15;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case ShapeKind::Ellipse: p.drawEllipse(r); break;
    }
}

}  // namespace

// The save and restore pair gives the painter back with its old scale, pen and hints, so a caller
// can draw several pages with one painter.
void DrawPage(QPainter& painter, const PreparedPage& page, double dotsPerMm) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Items are laid out in units, so the scale is dots per unit rather than dots per millimetre.
    const double s = dotsPerMm / kUnitsPerMm;
    painter.scale(s, s);
    for (const Primitive& item : page.items) {
        // Dispatches on the type held by the item. There is no final else, so a new primitive type
        // would compile and draw nothing until it gets a branch.
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, PText>) {
                    DrawTextItem(painter, x);
                } else if constexpr (std::is_same_v<T, PRichText>) {
                    DrawRichTextItem(painter, x);
                } else if constexpr (std::is_same_v<T, PLine>) {
                    painter.setPen(StrokePen(x.color, x.width, x.style));
                    painter.drawLine(Units(x.from), Units(x.to));
                } else if constexpr (std::is_same_v<T, PShape>) {
                    DrawShape(painter, x);
                } else if constexpr (std::is_same_v<T, PImage>) {
                    // The clip must not outlast this picture; intersecting keeps a clip the caller
                    // has set.
                    painter.save();
                    painter.setClipRect(Units(x.clip), Qt::IntersectClip);
                    painter.drawImage(Units(x.rect), x.image);
                    painter.restore();
                }
            },
            item);
    }
    painter.restore();
}

QImage RenderPageImage(const PreparedPage& page, double dpi, QImage::Format format) {
    const double dpm = dpi / 25.4;
    // At least one pixel each way, because a QImage of zero size is null and cannot be painted on.
    const int w = std::max(1, static_cast<int>(std::lround(page.page.width * dpm)));
    const int h = std::max(1, static_cast<int>(std::lround(page.page.height * dpm)));
    QImage img(w, h, format);
    img.setDotsPerMeterX(static_cast<int>(std::lround(dpm * 1000)));
    img.setDotsPerMeterY(static_cast<int>(std::lround(dpm * 1000)));
    img.fill(Qt::white);
    QPainter p(&img);
    DrawPage(p, page, dpm);
    // Ends painting before the picture is returned.
    p.end();
    return img;
}

}  // namespace qv::report
