/*
 * Draws small picture parts with QPainter from a few rectangles, centres and radii, mostly as
 * proportions of the given size. Shaded shapes follow one pattern: Fill loads the painter with a
 * gradient brush and a matching outline pen, then the caller draws the geometry. Overlap is made
 * by painting order, later shapes hiding the ends and edges of earlier ones. Nothing here saves or
 * restores the painter, so pen, brush and, after Glyph, font stay changed for whatever is drawn
 * next.
 */
#include "client/platform/widgets/IconParts.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QtMath>

namespace qv::iconparts {

// Paints nothing itself: it sets the brush and pen that the next draw call uses. The gradient runs
// in painter coordinates from the top of the area to its bottom, so the area should match the
// shape drawn afterwards; beyond it the end colours continue.
void Fill(QPainter& p, const QColor& c, const QRectF& area) {
    QLinearGradient g(area.topLeft(), area.bottomLeft());
    g.setColorAt(0, c.lighter(140));
    g.setColorAt(1, c);
    p.setBrush(g);
    p.setPen(QPen(c.darker(150), 1.0));
}

void Page(QPainter& p, const QRectF& r) {
    QPainterPath path;
    // The fold takes 30% of the width on both axes, so the cut is at 45 degrees: a sheet 20 wide
    // loses a 6 x 6 corner.
    const qreal fold = r.width() * 0.3;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setBrush(kPaper);
    p.setPen(QPen(kGrey, 1.0));
    p.drawPath(path);
    // The flap is left open on purpose of its outline: filling closes the triangle anyway, and its
    // diagonal was already stroked as part of the sheet.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(0xdd, 0xdd, 0xd8));
    p.drawPath(corner);
}

void Lines(QPainter& p, const QRectF& r, int count, const QColor& c) {
    p.setPen(QPen(c, 1.4, Qt::SolidLine, Qt::RoundCap));
    // The qMax keeps a count of 0 from dividing by zero; the loop then draws nothing. Lines sit in
    // the middle of equal bands: height 12 and count 3 give a step of 4 and lines at 2, 6 and 10
    // below the top.
    const qreal step = r.height() / qMax(1, count);
    for (int i = 0; i < count; ++i) {
        const qreal y = r.top() + step * (i + 0.5);
        // The last line stops at 60% of the width, like the end of a paragraph. With a count of 1
        // the single line is the short one.
        const qreal right = (i == count - 1) ? r.left() + r.width() * 0.6 : r.right();
        p.drawLine(QPointF(r.left(), y), QPointF(right, y));
    }
}

// The figure hangs from the head's centre and s scales it: it spans 7s to either side, 4s above
// and 14s below, outlines not counted.
void Person(QPainter& p, const QPointF& head, qreal s, const QColor& c) {
    Fill(p, c, QRectF(head.x() - 7 * s, head.y() + 4 * s, 14 * s, 10 * s));
    QPainterPath body;
    body.moveTo(head.x() - 7 * s, head.y() + 14 * s);
    // The control points at 5s only pull the curve; the shoulders peak at 7.25s below the head's
    // centre.
    body.cubicTo(head.x() - 7 * s, head.y() + 5 * s, head.x() + 7 * s, head.y() + 5 * s,
                 head.x() + 7 * s, head.y() + 14 * s);
    body.closeSubpath();
    p.drawPath(body);
    Fill(p, QColor(0xf3, 0xc6, 0x9a), QRectF(head.x() - 4 * s, head.y() - 4 * s, 8 * s, 8 * s));
    p.drawEllipse(head, 4 * s, 4 * s);
}

void House(QPainter& p, const QRectF& r, const QColor& roof, const QColor& wall) {
    // The roof takes 42% of the height and the walls the rest: a height of 20 gives 8.4 and 11.6.
    // The walls are inset by 12% on each side so that the roof overhangs them.
    const qreal roofH = r.height() * 0.42;
    QRectF body(r.left() + r.width() * 0.12, r.top() + roofH, r.width() * 0.76, r.height() - roofH);
    Fill(p, wall, body);
    p.drawRect(body);
    QPolygonF tri;
    // The roof's base reaches 1 unit below the top of the walls and is drawn after them, which
    // hides the seam.
    tri << QPointF(r.left(), r.top() + roofH + 1) << QPointF(r.center().x(), r.top())
        << QPointF(r.right(), r.top() + roofH + 1);
    Fill(p, roof, QRectF(r.left(), r.top(), r.width(), roofH));
    p.drawPolygon(tri);
    QRectF door(body.center().x() - body.width() * 0.14, body.bottom() - body.height() * 0.6,
                body.width() * 0.28, body.height() * 0.6);
    p.setBrush(QColor(0x8a, 0x5a, 0x2c));
    p.setPen(Qt::NoPen);
    p.drawRect(door);
}

void Gear(QPainter& p, const QPointF& c, qreal r, const QColor& col) {
    QPainterPath path;
    const int teeth = 8;
    // Walks 16 steps of 22.5 degrees, even ones on the outer radius and odd ones at 74% of it.
    // Each step covers 11.25 degrees to either side, so one step ends at the angle where the next
    // begins and the joining line becomes the radial flank of a tooth.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a = i * M_PI / teeth;
        const qreal rr = (i % 2 == 0) ? r : r * 0.74;
        const qreal a1 = a - M_PI / teeth / 2, a2 = a + M_PI / teeth / 2;
        const QPointF p1(c.x() + rr * qCos(a1), c.y() + rr * qSin(a1));
        const QPointF p2(c.x() + rr * qCos(a2), c.y() + rr * qSin(a2));
        if (i == 0)
            path.moveTo(p1);
        else
            path.lineTo(p1);
        path.lineTo(p2);
    }
    path.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, r * 0.32, r * 0.32);
    Fill(p, col, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
    // Subtracting the hole, rather than painting over it, lets the background show through the
    // hub.
    p.drawPath(path.subtracted(hole));
}

void Magnifier(QPainter& p, const QPointF& c, qreal r) {
    p.setPen(QPen(kDark, r * 0.45, Qt::SolidLine, Qt::RoundCap));
    // The handle starts about on the rim (0.7r on both axes is 0.99r from the centre) and goes
    // first, so the lens covers its start. It reaches past 1.7r right and down, which the caller
    // must leave room for.
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.7, r * 1.7));
    p.setBrush(QColor(0xd8, 0xec, 0xff, 220));
    p.setPen(QPen(kDark, r * 0.25));
    p.drawEllipse(c, r, r);
}

void Envelope(QPainter& p, const QRectF& r) {
    Fill(p, QColor(0xf6, 0xe7, 0xb8), r);
    p.drawRect(r);
    p.setPen(QPen(QColor(0xb0, 0x92, 0x40), 1.2));
    // Both flap edges meet 1 unit below the centre.
    p.drawLine(r.topLeft(), QPointF(r.center().x(), r.center().y() + 1));
    p.drawLine(r.topRight(), QPointF(r.center().x(), r.center().y() + 1));
}

void Arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& c, qreal w) {
    const QLineF line(from, to);
    // QLineF measures angles counter-clockwise with y up, while the painter's y grows downward;
    // hence the minus before each sine below.
    const qreal angle = qDegreesToRadians(line.angle());
    const qreal head = w * 2.2;
    // The shaft ends at the base of the head, so its thick round cap doesn't blunt the tip. From
    // (0,0) to (10,0) with w = 2 the head is 4.4 long, back is (5.6, 0) and the base corners are
    // at y = -3.52 and 3.52.
    const QPointF back = to - QPointF(qCos(angle) * head, -qSin(angle) * head);
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, back);
    QPolygonF tri;
    const QPointF n(-qSin(angle) * head * 0.8, -qCos(angle) * head * 0.8);
    tri << to << back + n << back - n;
    p.setPen(QPen(c.darker(130), 0.8));
    p.setBrush(c);
    p.drawPolygon(tri);
}

void Coin(QPainter& p, const QPointF& c, qreal r) {
    Fill(p, kGold, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
    p.drawEllipse(c, r, r);
    // Glyph comes last, over the disc, and replaces the pen and font set before it.
    Glyph(p, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), QStringLiteral("¥"), QColor(0x8a, 0x5a, 0x00), r * 1.4);
}

void Glyph(QPainter& p, const QRectF& r, const QString& text, const QColor& c, qreal px) {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    // QFont accepts only pixel sizes above zero, so tiny requests are raised to 1. A coin of
    // radius 6 asks for 8.4 and gets 8.
    f.setPixelSize(qMax(1, qRound(px)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, text);
}

void MiniWindow(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kDark, 1.0));
    p.setBrush(Qt::white);
    p.drawRect(r);
    // The caption is 4 units high, but at most a third of the window: below a height of 12 it
    // shrinks with it, to 3 at a height of 9.
    QRectF bar(r.left(), r.top(), r.width(), qMin(4.0, r.height() / 3));
    Fill(p, kBlue, bar);
    p.drawRect(bar);
}

void Cylinder(QPainter& p, const QRectF& r, const QColor& c) {
    const qreal eh = r.height() * 0.24;
    QPainterPath body;
    body.moveTo(r.left(), r.top() + eh / 2);
    body.lineTo(r.left(), r.bottom() - eh / 2);
    // Qt's angles run counter-clockwise from three o'clock, so 180 plus a sweep of 180 follows the
    // lower half of the ellipse from left to right, joining the two sides.
    body.arcTo(QRectF(r.left(), r.bottom() - eh, r.width(), eh), 180, 180);
    body.lineTo(r.right(), r.top() + eh / 2);
    body.closeSubpath();
    Fill(p, c, r);
    p.drawPath(body);
    p.setBrush(c.lighter(160));
    // The lid is drawn last to cover the straight closing edge of the body, which crosses at half
    // the lid's height.
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), eh));
}

// Uses fixed coordinates instead of a rectangle, so placing or scaling it is up to the painter's
// transform. The connectors go first and the boxes hide their ends; the branches at y = 17 and 25
// meet the lower boxes at mid-height.
void TreeShape(QPainter& p, const QColor& c) {
    p.setPen(QPen(kDark, 1.2));
    p.drawLine(QPointF(9, 10), QPointF(9, 25));
    p.drawLine(QPointF(9, 17), QPointF(17, 17));
    p.drawLine(QPointF(9, 25), QPointF(17, 25));
    Fill(p, c, QRectF(4, 3, 10, 8));
    p.drawRect(QRectF(4, 3, 10, 8));
    Fill(p, c.lighter(120), QRectF(17, 13, 11, 8));
    p.drawRect(QRectF(17, 13, 11, 8));
    p.drawRect(QRectF(17, 21, 11, 8));
}

// The position is wholly the caller's choice.
void Badge(QPainter& p, const QPointF& c, qreal r, const QColor& col) {
    Fill(p, col, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
    p.drawEllipse(c, r, r);
}

void CircleArrows(QPainter& p, const QPointF& c, qreal r, const QColor& col) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(col, r * 0.32, Qt::SolidLine, Qt::FlatCap));
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // drawArc takes sixteenths of a degree. The arcs cover 30 to 170 and 210 to 350 degrees,
    // leaving two gaps of 40 for the arrowheads; flat caps end each arc exactly at its head's
    // base. Both arcs must precede the heads, which switch the pen off.
    p.drawArc(box, 30 * 16, 140 * 16);
    p.drawArc(box, 210 * 16, 140 * 16);
    auto head = [&](qreal deg) {
        const qreal a = qDegreesToRadians(deg);
        const QPointF tip(c.x() + r * qCos(a), c.y() - r * qSin(a));
        const QPointF dir(-qSin(a), -qCos(a));  // tangent, counter-clockwise on screen
        const QPointF n(qCos(a), -qSin(a));
        QPolygonF tri;
        // The base is centred on the arc's end and the point lies 0.55r further along the tangent,
        // so changing an arc's end angle means changing the matching head() call.
        tri << tip + dir * (r * 0.55) << tip + n * (r * 0.42) << tip - n * (r * 0.42);
        p.setPen(Qt::NoPen);
        p.setBrush(col);
        p.drawPolygon(tri);
    };
    head(170);
    head(350);
}

void Padlock(QPainter& p, const QRectF& r) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kGrey.darker(130), r.width() * 0.14));
    const QRectF shackle(r.left() + r.width() * 0.2, r.top(), r.width() * 0.6, r.height() * 0.7);
    p.drawArc(shackle, 0, 180 * 16);
    // Straight legs carry the half circle down into the body. For a height of 20 the arc ends at
    // 7, the legs at 10 and the body starts at 9, so it covers their ends.
    p.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), r.top() + r.height() * 0.5));
    p.drawLine(QPointF(shackle.right(), shackle.center().y()), QPointF(shackle.right(), r.top() + r.height() * 0.5));
    QRectF body(r.left(), r.top() + r.height() * 0.45, r.width(), r.height() * 0.55);
    Fill(p, kGold, body);
    p.drawRoundedRect(body, 2, 2);
    p.setBrush(kDark);
    p.setPen(Qt::NoPen);
    p.drawEllipse(body.center(), r.width() * 0.09, r.width() * 0.09);
}

void KeyShape(QPainter& p, const QPointF& ring, qreal s, const QColor& c) {
    p.setPen(QPen(c.darker(140), 3.2 * s, Qt::SolidLine, Qt::RoundCap));
    // The shaft runs diagonally and the two bits stand at right angles to it. It starts 5.7s from
    // the ring's centre, inside the ring's radius of 6s, so the ring drawn later hides the start.
    p.drawLine(ring + QPointF(4 * s, 4 * s), ring + QPointF(16 * s, 16 * s));
    p.drawLine(ring + QPointF(12 * s, 12 * s), ring + QPointF(15 * s, 9 * s));
    p.drawLine(ring + QPointF(15 * s, 15 * s), ring + QPointF(18 * s, 12 * s));
    Fill(p, c, QRectF(ring.x() - 6 * s, ring.y() - 6 * s, 12 * s, 12 * s));
    QPainterPath path;
    path.addEllipse(ring, 6 * s, 6 * s);
    QPainterPath hole;
    hole.addEllipse(ring + QPointF(-1.5 * s, -1.5 * s), 2 * s, 2 * s);
    p.drawPath(path.subtracted(hole));
}

void Folder(QPainter& p, const QRectF& r, bool open) {
    const QColor c(0xf0, 0xc0, 0x48);
    QPainterPath back;
    back.moveTo(r.left(), r.bottom());
    back.lineTo(r.left(), r.top() + r.height() * 0.12);
    back.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.12);
    back.lineTo(r.left() + r.width() * 0.48, r.top() + r.height() * 0.28);
    back.lineTo(r.right(), r.top() + r.height() * 0.28);
    back.lineTo(r.right(), r.bottom());
    back.closeSubpath();
    // Back and front both shade over the whole of r, so their gradients line up.
    Fill(p, c.darker(110), r);
    p.drawPath(back);
    QPainterPath front;
    if (open) {
        front.moveTo(r.left(), r.bottom());
        front.lineTo(r.left() + r.width() * 0.18, r.top() + r.height() * 0.45);
        // The open front leans right and passes the rectangle by 8% of its width, about 1.9 units
        // for a width of 24; the caller must leave that space.
        front.lineTo(r.right() + r.width() * 0.08, r.top() + r.height() * 0.45);
        front.lineTo(r.right(), r.bottom());
    } else {
        front.addRect(QRectF(r.left(), r.top() + r.height() * 0.38, r.width(), r.height() * 0.62));
    }
    front.closeSubpath();
    Fill(p, c, r);
    p.drawPath(front);
}

}  // namespace qv::iconparts
