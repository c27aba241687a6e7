/*
 * Paints the start-up dialogs' pictures at each call, in the size asked for. The side picture is
 * laid down back to front: sky, a row of buildings, the ground strip, then two centred lines of
 * text. The logo is a square mark, with a caption when the area is wide enough. Positions are
 * mostly fractions of the size, while building widths and gaps are fixed pixels, so a wider
 * picture gets more buildings.
 */
#include "client/shell/startup/ShellPictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/FontSubstitutes.h"

namespace qv {

namespace {

void DrawBuilding(QPainter& p, const QRectF& r, const QColor& body, int seed) {
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRect(r);
    // Lit and dark windows in a fixed pattern per building.
    QRandomGenerator gen(static_cast<quint32>(seed));
    const double w = 7, h = 9, gap = 6;
    // Windows start 7 right and 10 below the corner and repeat every 13 by 15 pixels, as long as
    // they fit: a building 62 wide gets four columns, one 48 wide gets three.
    for (double y = r.top() + 10; y + h < r.bottom() - 6; y += h + gap) {
        for (double x = r.left() + 7; x + w < r.right() - 4; x += w + gap) {
            const bool lit = gen.bounded(100) < 45;
            p.setBrush(lit ? QColor(255, 214, 120) : QColor(40, 70, 120));
            p.drawRect(QRectF(x, y, w, h));
        }
    }
}

}  // namespace

QPixmap DialogSidePicture(const QSize& size) {
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0.0, QColor(18, 62, 138));
    sky.setColorAt(0.6, QColor(58, 132, 210));
    sky.setColorAt(1.0, QColor(150, 200, 240));
    // The gradient covers the whole pixmap, whose contents are undefined until then.
    p.fillRect(pm.rect(), sky);

    const double base = size.height() * 0.86;
    const QColor bodies[] = {QColor(30, 60, 110), QColor(38, 74, 130), QColor(26, 52, 98), QColor(44, 82, 140)};
    const double widths[] = {62, 48, 74, 56, 66, 50};
    const double heights[] = {0.42, 0.30, 0.50, 0.36, 0.44, 0.28};
    double x = 6;
    // At width 388 the buildings start at 6, 76, 132, 214, 278 and 352; the sixth runs past the
    // right edge and is cut there.
    for (int i = 0; x < size.width(); ++i) {
        const double w = widths[i % 6];
        const double h = size.height() * heights[i % 6];
        DrawBuilding(p, QRectF(x, base - h, w, h), bodies[i % 4], 17 + i * 31);
        x += w + 8;
    }
    p.fillRect(QRectF(0, base, size.width(), size.height() - base), QColor(34, 96, 60));
    p.fillRect(QRectF(0, base, size.width(), 4), QColor(90, 160, 100));

    QFont title(QString::fromLatin1(kCjkFontFamily));
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, size.height() * 0.12, size.width(), 40), Qt::AlignCenter, QStringLiteral("Quorvel"));
    QFont sub(QString::fromLatin1(kCjkFontFamily));
    sub.setPixelSize(18);
    p.setFont(sub);
    p.drawText(QRectF(0, size.height() * 0.12 + 44, size.width(), 30), Qt::AlignCenter,
               QStringLiteral("物业收费收据管理系统"));
    return pm;
}

QPixmap DialogLogoPicture(const QSize& size) {
    QPixmap pm(size);
    // The mark leaves its corners and the caption area unpainted, so the pixmap must be cleared
    // first.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = qMin(size.width(), size.height());
    const QRectF box(0, 0, s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 100, 190));
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), s * 0.18, s * 0.18);
    QPainterPath house;
    house.moveTo(s * 0.5, s * 0.18);
    house.lineTo(s * 0.84, s * 0.48);
    house.lineTo(s * 0.74, s * 0.48);
    house.lineTo(s * 0.74, s * 0.80);
    house.lineTo(s * 0.26, s * 0.80);
    house.lineTo(s * 0.26, s * 0.48);
    house.lineTo(s * 0.16, s * 0.48);
    house.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(house);
    p.setBrush(QColor(30, 100, 190));
    p.drawRect(QRectF(s * 0.44, s * 0.58, s * 0.12, s * 0.22));
    // At 220 × 56 the mark is 56 wide and 220 exceeds 112, so the caption is drawn from x = 64 in
    // 23-pixel type.
    if (size.width() > size.height() * 2) {
        QFont f(QString::fromLatin1(kCjkFontFamily));
        f.setPixelSize(static_cast<int>(s * 0.42));
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(30, 100, 190));
        p.drawText(QRectF(s + 8, 0, size.width() - s - 8, s), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("物业收费管理"));
    }
    return pm;
}

QIcon ProgramIcon() { return DrawnIcon(IconKind::NewReceipt); }

}  // namespace qv
