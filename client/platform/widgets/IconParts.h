#pragma once
// Drawing parts of the program's pictures, on the 32 x 32 grid of DrawnIcons.
#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace qv::iconparts {

// Office palette.
inline const QColor kBlue(0x2b, 0x6c, 0xc4);
inline const QColor kLightBlue(0x7f, 0xb2, 0xf0);
inline const QColor kGreen(0x3a, 0x9a, 0x3a);
inline const QColor kOrange(0xf0, 0x8a, 0x24);
inline const QColor kGold(0xf2, 0xc2, 0x30);
inline const QColor kRed(0xd0, 0x3a, 0x2e);
inline const QColor kGrey(0x80, 0x86, 0x90);
inline const QColor kDark(0x3a, 0x40, 0x4a);
inline const QColor kPaper(0xfd, 0xfd, 0xf8);
inline const QColor kPurple(0x7a, 0x4c, 0xb8);

// A filled shape with a top-light gradient and a darker outline.
void Fill(QPainter& p, const QColor& c, const QRectF& gradientArea);
void Page(QPainter& p, const QRectF& r);                       // sheet with a folded corner
void Lines(QPainter& p, const QRectF& r, int count, const QColor& c);  // text lines on a sheet
void Person(QPainter& p, const QPointF& head, qreal scale, const QColor& c);
void House(QPainter& p, const QRectF& r, const QColor& roof, const QColor& wall);
void Gear(QPainter& p, const QPointF& centre, qreal radius, const QColor& c);
void Magnifier(QPainter& p, const QPointF& centre, qreal radius);
void Envelope(QPainter& p, const QRectF& r);
void Arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& c, qreal width);
void Coin(QPainter& p, const QPointF& centre, qreal radius);
void Glyph(QPainter& p, const QRectF& r, const QString& text, const QColor& c, qreal pixelSize);
void MiniWindow(QPainter& p, const QRectF& r);  // a window frame with a blue caption
void Cylinder(QPainter& p, const QRectF& r, const QColor& c);  // a database drum
void TreeShape(QPainter& p, const QColor& c);
void Badge(QPainter& p, const QPointF& centre, qreal radius, const QColor& c);  // round mark, bottom right
void CircleArrows(QPainter& p, const QPointF& centre, qreal radius, const QColor& c);
void Padlock(QPainter& p, const QRectF& r);
void KeyShape(QPainter& p, const QPointF& ring, qreal scale, const QColor& c);
void Folder(QPainter& p, const QRectF& r, bool open);

}  // namespace qv::iconparts
