/*
 * Paints small pictures with QPainter on a 32 x 32 grid and hands them out as pixmaps, icons,
 * badge lists and tool buttons. A button gets its icon from DrawnIcon, which calls DrawnPixmap
 * once per size; that scales the painter and picks the shapes by kind. Status badges take a second
 * path through DrawnStatusPixmap, and their lists stay in function statics from the first call on.
 * Shapes go down back to front, so the order of draw calls decides what covers what. Pixmaps need
 * a QGuiApplication, so it must exist before these functions are called.
 */
#include "client/platform/widgets/DrawnIcons.h"

#include <QToolButton>

#include <QPainter>
#include <QPainterPath>
#include <utility>
#include <vector>

#include "client/platform/widgets/IconParts.h"

namespace qv {

using namespace iconparts;

namespace {

void DrawBook(QPainter& p, const QColor& c) {
    Fill(p, c, QRectF(6, 3, 20, 26));
    p.drawRoundedRect(QRectF(6, 3, 20, 26), 2, 2);
    p.setBrush(kPaper);
    p.setPen(QPen(kGrey, 0.8));
    p.drawRect(QRectF(9, 25, 17, 3));
    Glyph(p, QRectF(8, 5, 16, 16), QStringLiteral("字"), Qt::white, 12);
}

// The outline climbs in steps 7 wide and 6 high from (4, 22) to (25, 4); drawPolygon closes it
// along the bottom from (29, 28) back to (4, 28). The rectangle given to Fill is the bounding box
// of these points, so both must change together.
void DrawStairs(QPainter& p) {
    QPolygonF s;
    s << QPointF(4, 28) << QPointF(4, 22) << QPointF(11, 22) << QPointF(11, 16) << QPointF(18, 16)
      << QPointF(18, 10) << QPointF(25, 10) << QPointF(25, 4) << QPointF(29, 4) << QPointF(29, 28);
    Fill(p, kGreen, QRectF(4, 4, 25, 24));
    p.drawPolygon(s);
    Arrow(p, QPointF(5, 17), QPointF(17, 5), kOrange, 2.2);
}

void DrawBuildings(QPainter& p) {
    Fill(p, kLightBlue, QRectF(3, 8, 12, 21));
    p.drawRect(QRectF(3, 8, 12, 21));
    Fill(p, kBlue, QRectF(15, 3, 14, 26));
    p.drawRect(QRectF(15, 3, 14, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xf2, 0xa8));
    // Lit windows of the right tower: columns start at x 17.5 and 23, rows at y 6 to 24 in steps
    // of 4.5. The last one ends at (26, 26.5), inside the wall that ends at (29, 29).
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 2; ++c)
            p.drawRect(QRectF(17.5 + c * 5.5, 6 + r * 4.5, 3, 2.5));
    }
    // The lower tower starts at y 8, so its four window bands start at 11 and the last one ends at
    // 24.5 + 2.5 = 27.
    for (int r = 0; r < 4; ++r)
        p.drawRect(QRectF(6, 11 + r * 4.5, 6, 2.5));
}

// The value of how is private to this file: DrawnPixmap passes 0 to 4, and 4 lands in the default
// branch, as would any other number. In the overlapping layouts the window drawn last lies in
// front.
void DrawWindowsArranged(QPainter& p, int how) {
    switch (how) {
    case 0:  // cascade
        MiniWindow(p, QRectF(3, 3, 17, 13));
        MiniWindow(p, QRectF(8, 9, 17, 13));
        MiniWindow(p, QRectF(13, 15, 16, 13));
        break;
    case 1:  // tile
        MiniWindow(p, QRectF(3, 4, 12, 24));
        MiniWindow(p, QRectF(17, 4, 12, 24));
        break;
    case 2:  // arrange icons
        // Three small windows at x 3, 12.5 and 22 stand in a row below the dashed frame, which
        // ends at y 17.
        for (int i = 0; i < 3; ++i)
            MiniWindow(p, QRectF(3 + i * 9.5, 21, 7.5, 7));
        p.setPen(QPen(kGrey, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3, 3, 26, 14));
        break;
    case 3:  // close all
        MiniWindow(p, QRectF(3, 3, 18, 14));
        MiniWindow(p, QRectF(9, 11, 18, 14));
        Badge(p, QPointF(23, 23), 7, kRed);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        // The strokes reach 3 units each way from the badge centre (23, 23), about 4.2 along the
        // diagonal, so with their round caps they stay inside the radius of 7.
        p.drawLine(QPointF(20, 20), QPointF(26, 26));
        p.drawLine(QPointF(26, 20), QPointF(20, 26));
        break;
    default:  // minimise all
        MiniWindow(p, QRectF(3, 3, 20, 14));
        p.setPen(QPen(kBlue, 2.5));
        p.drawLine(QPointF(6, 27), QPointF(14, 27));
        p.drawLine(QPointF(18, 27), QPointF(26, 27));
        Arrow(p, QPointF(13, 10), QPointF(13, 23), kGreen, 2.2);
        break;
    }
}

void DrawPrinter(QPainter& p) {
    Page(p, QRectF(9, 3, 14, 11));
    Fill(p, kGrey.lighter(130), QRectF(3, 12, 26, 12));
    p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
    p.setBrush(kPaper);
    p.setPen(QPen(kGrey, 0.8));
    p.drawRect(QRectF(8, 20, 16, 9));
    Lines(p, QRectF(10, 22, 12, 6), 2, kGrey);
    p.setBrush(kGreen);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(25, 15.5), 1.4, 1.4);
}

void DrawCalculator(QPainter& p) {
    Fill(p, kDark.lighter(150), QRectF(6, 2, 20, 28));
    p.drawRoundedRect(QRectF(6, 2, 20, 28), 2, 2);
    p.setBrush(QColor(0xcc, 0xe8, 0xc8));
    p.drawRect(QRectF(9, 5, 14, 6));
    p.setPen(Qt::NoPen);
    // A 3 x 3 key pad with a pitch of 5 and keys of 3.6, leaving gaps of 1.4. The last key ends at
    // x 22.6, just within the display's right edge at 23; only the bottom right key is orange.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            p.setBrush((c == 2 && r == 2) ? kOrange : QColor(0xee, 0xee, 0xee));
            p.drawRect(QRectF(9 + c * 5, 14 + r * 5, 3.6, 3.6));
        }
    }
}

// Draws in the full 32 x 32 grid and sets no transform itself, so a caller can shrink or move the
// clock through the painter, as RefreshClock and SystemLog do. The white disc is 3 units smaller
// on each side, which leaves the blue rim.
void DrawClock(QPainter& p) {
    Fill(p, kBlue, QRectF(3, 3, 26, 26));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6, 6, 20, 20));
    p.setPen(QPen(kDark, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(16, 9));
    p.drawLine(QPointF(16, 16), QPointF(21, 18));
}

void DrawGlobe(QPainter& p) {
    Fill(p, kLightBlue, QRectF(3, 3, 26, 26));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBlue.darker(120), 1.2));
    p.drawEllipse(QRectF(10, 3, 12, 26));
    p.drawLine(QPointF(16, 3), QPointF(16, 29));
    p.drawLine(QPointF(3, 16), QPointF(29, 16));
    // The two parallels are cut to the circle by hand: 6.5 above or below the centre a circle of
    // radius 13 is about 11.3 wide to each side, and the lines reach 10.5, so they end just inside
    // the rim.
    p.drawLine(QPointF(5.5, 9.5), QPointF(26.5, 9.5));
    p.drawLine(QPointF(5.5, 22.5), QPointF(26.5, 22.5));
}

void DrawInfo(QPainter& p) {
    Badge(p, QPointF(16, 16), 13, kBlue);
    // The text box is centred on (16, 17), one unit below the badge's centre.
    Glyph(p, QRectF(3, 4, 26, 26), QStringLiteral("i"), Qt::white, 20);
}

void DrawExit(QPainter& p) {
    Fill(p, QColor(0x9a, 0x6a, 0x3c), QRectF(4, 3, 15, 26));
    p.drawRect(QRectF(4, 3, 15, 26));
    p.setBrush(kGold);
    p.drawEllipse(QPointF(16, 17), 1.4, 1.4);
    Arrow(p, QPointF(14, 16), QPointF(30, 16), kRed, 3);
}

void DrawServer(QPainter& p) {
    // Units are 7.5 high with a pitch of 9, so a gap of 1.5 stays between them and the third ends
    // at 28.5. The lamp's centre, 6.8 + i * 9, is close to the middle of its unit.
    for (int i = 0; i < 3; ++i) {
        Fill(p, kGrey, QRectF(6, 3 + i * 9, 20, 7.5));
        p.drawRoundedRect(QRectF(6, 3 + i * 9, 20, 7.5), 1.5, 1.5);
        p.setBrush(kGreen);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(22, 6.8 + i * 9), 1.3, 1.3);
    }
}

void DrawBarChart(QPainter& p) {
    p.setPen(QPen(kDark, 1.2));
    p.drawLine(QPointF(3, 28), QPointF(29, 28));
    const qreal h[] = {9, 17, 12, 22};
    const QColor c[] = {kBlue, kGreen, kOrange, kRed};
    for (int i = 0; i < 4; ++i) {
        // Bars stand on the axis at y 28, and y grows downwards, so the top is 28 minus the
        // height: the third bar, 12 high, runs from y 16 to 28. The arrays h and c are read by the
        // same index and need one entry per bar.
        QRectF bar(5 + i * 6, 28 - h[i], 4.5, h[i]);
        Fill(p, c[i], bar);
        p.drawRect(bar);
    }
}

void DrawPie(QPainter& p) {
    const QRectF box(3, 3, 26, 26);
    Fill(p, kBlue, box);
    // drawPie counts in sixteenths of a degree, anticlockwise from three o'clock, hence the factor
    // 16. Blue covers 90 to 290 degrees, green 290 to 390 (that is 30) and orange 30 to 90. The
    // spans 200, 100 and 60 add up to 360; a change to one has to be made up in another.
    p.drawPie(box, 90 * 16, 200 * 16);
    Fill(p, kGreen, box);
    p.drawPie(box, 290 * 16, 100 * 16);
    // The same circle moved 2 right and 2 up, which pulls the orange slice out of the pie.
    Fill(p, kOrange, QRectF(5, 1, 26, 26));
    p.drawPie(QRectF(5, 1, 26, 26), 30 * 16, 60 * 16);
}

void DrawNotice(QPainter& p) {
    Fill(p, QColor(0xb8, 0x84, 0x4c), QRectF(3, 4, 26, 20));
    p.drawRect(QRectF(3, 4, 26, 20));
    p.setBrush(kPaper);
    p.drawRect(QRectF(6, 7, 20, 14));
    Lines(p, QRectF(8, 9, 16, 10), 3, kBlue);
    p.setPen(QPen(QColor(0x7a, 0x52, 0x2c), 2));
    p.drawLine(QPointF(8, 24), QPointF(6, 30));
    p.drawLine(QPointF(24, 24), QPointF(26, 30));
    Badge(p, QPointF(16, 6), 2, kRed);
}

}  // namespace

// The switch has a case for each IconKind and no default: a kind added to the enum without a case
// here would give a fully transparent pixmap and no error at run time.
QPixmap DrawnPixmap(IconKind kind, int size) {
    QPixmap pm(size, size);
    // A new pixmap's content is undefined until it is filled, and the drawing leaves much of the
    // square untouched.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here on all coordinates are grid units, and pen widths scale along: at size 48 the
    // factor is 1.5, so a pen of 2 becomes 3 pixels; at size 16 it becomes 1.
    p.scale(size / 32.0, size / 32.0);
    switch (kind) {
    case IconKind::Dictionary: DrawBook(p, kBlue); break;
    case IconKind::TierScheme: DrawStairs(p); break;
    case IconKind::Area: DrawBuildings(p); break;
    case IconKind::Staff:
        Person(p, QPointF(20, 9), 0.9, kGreen);
        Person(p, QPointF(12, 13), 1.05, kBlue);
        break;
    case IconKind::ChargeType: TreeShape(p, kOrange); break;
    case IconKind::ChargeItem:
        Page(p, QRectF(4, 3, 18, 24));
        Lines(p, QRectF(7, 9, 11, 10), 3, kGrey);
        Coin(p, QPointF(21, 21), 8);
        break;
    // Three kinds share one picture; only the character on the page tells ImportReceipts from the
    // other two, which look alike.
    case IconKind::ImportItems:
    case IconKind::ImportReceipts:
    case IconKind::DataImport:
        Page(p, QRectF(12, 3, 17, 22));
        Glyph(p, QRectF(13, 7, 14, 14), kind == IconKind::ImportReceipts ? QStringLiteral("据") : QStringLiteral("表"),
              kGreen, 10);
        Arrow(p, QPointF(2, 24), QPointF(14, 24), kOrange, 3);
        break;
    case IconKind::OwnerType: TreeShape(p, kGreen); break;
    case IconKind::Owner:
        House(p, QRectF(2, 3, 22, 22), kRed, QColor(0xf6, 0xe2, 0xb4));
        Person(p, QPointF(23, 16), 0.8, kBlue);
        break;
    case IconKind::ImportOwners:
        House(p, QRectF(9, 3, 21, 22), kRed, QColor(0xf6, 0xe2, 0xb4));
        Arrow(p, QPointF(1, 26), QPointF(14, 26), kOrange, 3);
        break;
    case IconKind::OwnerInfo:
        Page(p, QRectF(5, 3, 20, 26));
        Person(p, QPointF(15, 10), 0.7, kBlue);
        Lines(p, QRectF(9, 21, 12, 6), 2, kGrey);
        break;
    case IconKind::OwnerPictures:
        p.setPen(QPen(kGrey, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 5, 26, 21));
        p.setBrush(kLightBlue);
        p.drawRect(QRectF(5, 7, 22, 17));
        p.setBrush(kGreen);
        p.setPen(Qt::NoPen);
        // The hills stand on y 24 and span x 5 to 27, exactly the bottom edge of the blue picture
        // area (7 + 17 = 24, 5 + 22 = 27).
        p.drawPolygon(QPolygonF() << QPointF(5, 24) << QPointF(13, 14) << QPointF(19, 20) << QPointF(22, 17)
                                  << QPointF(27, 24));
        p.setBrush(kGold);
        p.drawEllipse(QPointF(22, 11), 2.2, 2.2);
        break;
    case IconKind::Exit: DrawExit(p); break;
    case IconKind::NewReceipt:
        Page(p, QRectF(5, 2, 20, 27));
        Glyph(p, QRectF(6, 5, 18, 12), QStringLiteral("¥"), kRed, 12);
        Lines(p, QRectF(8, 17, 14, 9), 3, kGrey);
        Badge(p, QPointF(25, 25), 5.5, kGreen);
        Glyph(p, QRectF(19.5, 19.5, 11, 11), QStringLiteral("+"), Qt::white, 11);
        break;
    case IconKind::ReceiptQuery:
        Page(p, QRectF(3, 2, 19, 25));
        Lines(p, QRectF(6, 7, 12, 14), 4, kGrey);
        Magnifier(p, QPointF(20, 19), 5.5);
        break;
    case IconKind::DetailStats: DrawBarChart(p); break;
    case IconKind::TotalStats: DrawPie(p); break;
    case IconKind::SmsSettings:
        Fill(p, kDark.lighter(160), QRectF(5, 2, 14, 27));
        p.drawRoundedRect(QRectF(5, 2, 14, 27), 2.5, 2.5);
        p.setBrush(kLightBlue);
        p.drawRect(QRectF(7, 5, 10, 16));
        Gear(p, QPointF(22, 22), 7, kOrange);
        break;
    case IconKind::SmsSend:
        Envelope(p, QRectF(3, 9, 20, 15));
        Arrow(p, QPointF(17, 22), QPointF(30, 9), kGreen, 2.8);
        break;
    case IconKind::SmsQuery:
        Envelope(p, QRectF(3, 5, 20, 15));
        Magnifier(p, QPointF(20, 20), 5.5);
        break;
    case IconKind::Notebook:
        Fill(p, kOrange, QRectF(6, 3, 21, 26));
        p.drawRect(QRectF(6, 3, 21, 26));
        p.setBrush(kPaper);
        p.drawRect(QRectF(10, 5, 15, 22));
        Lines(p, QRectF(12, 8, 11, 16), 4, kBlue);
        p.setPen(QPen(kDark, 1.5));
        // Four binding rings at y 7, 13, 19 and 25, each crossing the cover's left edge at x 6.
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(4, 7 + i * 6), QPointF(9, 7 + i * 6));
        break;
    case IconKind::Notice: DrawNotice(p); break;
    case IconKind::PrintSettings: DrawPrinter(p); break;
    case IconKind::MySettings:
        Person(p, QPointF(12, 9), 1.0, kBlue);
        Gear(p, QPointF(22, 22), 7.5, kOrange);
        break;
    case IconKind::Backup:
        Cylinder(p, QRectF(4, 4, 17, 23), kBlue);
        Arrow(p, QPointF(25, 6), QPointF(25, 28), kGreen, 2.8);
        break;
    case IconKind::RefreshViews:
        MiniWindow(p, QRectF(3, 3, 20, 16));
        CircleArrows(p, QPointF(21, 21), 8, kGreen);
        break;
    case IconKind::RefreshKeys:
        KeyShape(p, QPointF(10, 10), 0.9, kGold);
        CircleArrows(p, QPointF(22, 22), 7, kGreen);
        break;
    case IconKind::RefreshPinyin:
        Glyph(p, QRectF(1, 1, 20, 20), QStringLiteral("拼"), kBlue, 15);
        CircleArrows(p, QPointF(22, 22), 7, kGreen);
        break;
    case IconKind::RefreshClock:
        p.save();
        // This scale multiplies the grid scale already set, so the clock's 3 to 29 shrinks to 2.4
        // to 23.2. The restore must come before the arrows, or their centre at 23 would land at
        // 18.4.
        p.scale(0.8, 0.8);
        DrawClock(p);
        p.restore();
        CircleArrows(p, QPointF(23, 23), 7, kGreen);
        break;
    case IconKind::ProgramFolder: Folder(p, QRectF(3, 5, 26, 22), true); break;
    case IconKind::Calculator: DrawCalculator(p); break;
    case IconKind::Cascade: DrawWindowsArranged(p, 0); break;
    case IconKind::Tile: DrawWindowsArranged(p, 1); break;
    case IconKind::ArrangeIcons: DrawWindowsArranged(p, 2); break;
    case IconKind::CloseAll: DrawWindowsArranged(p, 3); break;
    case IconKind::MinimizeAll: DrawWindowsArranged(p, 4); break;
    case IconKind::Upgrade:
        Badge(p, QPointF(16, 16), 13, kGreen);
        Arrow(p, QPointF(16, 25), QPointF(16, 6), Qt::white, 3.2);
        break;
    case IconKind::UpgradeLog:
        Page(p, QRectF(5, 2, 20, 27));
        Lines(p, QRectF(8, 8, 14, 16), 5, kBlue);
        break;
    case IconKind::Website: DrawGlobe(p); break;
    case IconKind::About: DrawInfo(p); break;
    case IconKind::SystemSettings: Gear(p, QPointF(16, 16), 13, kBlue); break;
    case IconKind::SystemLog:
        Page(p, QRectF(4, 2, 20, 27));
        Lines(p, QRectF(7, 8, 13, 14), 4, kGrey);
        p.save();
        // The move comes before the shrink, so the 14 counts in full grid units. The clock then
        // covers 14 + 3 * 0.55 = 15.65 to 14 + 29 * 0.55 = 29.95, the lower right corner of the
        // page; in the other order it would move by only 7.7.
        p.translate(14, 14);
        p.scale(0.55, 0.55);
        DrawClock(p);
        p.restore();
        break;
    case IconKind::ServerConfig:
        DrawServer(p);
        break;
    case IconKind::Password: KeyShape(p, QPointF(10, 10), 1.0, kGold); break;
    case IconKind::ChangeOperator:
        Person(p, QPointF(10, 9), 0.9, kBlue);
        Person(p, QPointF(22, 15), 0.9, kGreen);
        break;
    case IconKind::Lock: Padlock(p, QRectF(7, 3, 18, 26)); break;
    case IconKind::ChangeAccountSet:
        Cylinder(p, QRectF(3, 3, 14, 18), kBlue);
        Cylinder(p, QRectF(15, 11, 14, 18), kGreen);
        break;
    case IconKind::TreeNode: Folder(p, QRectF(3, 5, 26, 22), false); break;
    case IconKind::TreeNodeSelected: Folder(p, QRectF(3, 5, 26, 22), true); break;
    case IconKind::Close:
        p.setPen(QPen(kDark, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 9), QPointF(23, 23));
        p.drawLine(QPointF(23, 9), QPointF(9, 23));
        break;
    case IconKind::DropDownArrow:
        p.setPen(Qt::NoPen);
        p.setBrush(kDark);
        p.drawPolygon(QPolygonF() << QPointF(8, 12) << QPointF(24, 12) << QPointF(16, 21));
        break;
    case IconKind::Search: Magnifier(p, QPointF(13, 13), 8); break;
    case IconKind::Clear:
        Badge(p, QPointF(16, 16), 12, kRed);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
        break;
    case IconKind::Refresh: CircleArrows(p, QPointF(16, 16), 11, kGreen); break;
    case IconKind::RecordAdd:
        Page(p, QRectF(4, 2, 19, 25));
        Badge(p, QPointF(22, 22), 8, kGreen);
        p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(22, 17.5), QPointF(22, 26.5));
        p.drawLine(QPointF(17.5, 22), QPointF(26.5, 22));
        break;
    case IconKind::RecordEdit:
        Page(p, QRectF(4, 2, 19, 25));
        // The flat cap ends the thick stroke squarely at (14, 25), where the thin dark line
        // carries on along the same diagonal as the tip.
        p.setPen(QPen(kGold, 4.5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(14, 25), QPointF(27, 12));
        p.setPen(QPen(kDark, 1.5));
        p.drawLine(QPointF(11, 28), QPointF(14, 25));
        break;
    case IconKind::RecordDelete:
        Page(p, QRectF(4, 2, 19, 25));
        Badge(p, QPointF(22, 22), 8, kRed);
        p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(18.5, 18.5), QPointF(25.5, 25.5));
        p.drawLine(QPointF(25.5, 18.5), QPointF(18.5, 25.5));
        break;
    // Both kinds draw the same disk; RecordSaveClose adds a green tick, painted last so that it
    // lies over the white label.
    case IconKind::RecordSave:
    case IconKind::RecordSaveClose:
        p.setPen(QPen(kDark, 1.2));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.drawRect(QRectF(8, 18, 16, 10));
        if (kind == IconKind::RecordSaveClose) {
            p.setPen(QPen(kGreen, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(11, 23), QPointF(15, 26));
            p.drawLine(QPointF(15, 26), QPointF(22, 19));
        }
        break;
    case IconKind::RecordCancel:
        Badge(p, QPointF(16, 16), 12, kRed);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        // A single bar: the badge has the same place, radius and colour as the one of Clear, so
        // the bar instead of a cross is what tells the two apart.
        p.drawLine(QPointF(11, 16), QPointF(21, 16));
        break;
    }
    return pm;
}

QIcon DrawnIcon(IconKind kind) {
    QIcon icon;
    // Each size is drawn afresh from the shapes, not shrunk from one bitmap, so edges stay sharp.
    // QIcon does not enlarge pixmaps, so a request above 48 pixels gets the 48 one.
    for (int s : {16, 24, 32, 48})
        icon.addPixmap(DrawnPixmap(kind, s));
    return icon;
}

QPixmap DrawnStatusPixmap(const QColor& color, const QString& glyph, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size / 32.0, size / 32.0);
    Badge(p, QPointF(16, 16), 14, color);
    // A text of more than one character, such as "10", gets 12 instead of 17 so that it fits the
    // badge. The size counts UTF-16 units, so a character outside the basic plane counts as two.
    Glyph(p, QRectF(2, 2, 28, 28), glyph, Qt::white, glyph.size() > 1 ? 12 : 17);
    return pm;
}

namespace {

// The badges' own colours.
const QColor kBadgeGreen(46, 160, 67), kBadgeOrange(230, 140, 20), kBadgeGrey(140, 140, 140),
    kBadgeRed(200, 50, 50), kBadgeBlue(40, 110, 200), kBadgePurple(130, 80, 180), kBadgeTeal(20, 150, 150),
    kBadgeBrown(150, 100, 50);

// Keeps the order of the items, so an item's place in the caller's list is its index in the
// picture list.
QList<QPixmap> StatusPictures(const std::vector<std::pair<QColor, QString>>& items) {
    QList<QPixmap> out;
    for (const auto& [color, glyph] : items) out.append(DrawnStatusPixmap(color, glyph, 24));
    return out;
}

}  // namespace

const QList<QPixmap>& PrintStatusPictures() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls draw nothing.
    static const QList<QPixmap> pictures =
        StatusPictures({{kBadgeOrange, QStringLiteral("待")}, {kBadgeGreen, QStringLiteral("印")}});
    return pictures;
}

const QList<QPixmap>& BillStatusPictures() {
    // The position is the picture's index, and ReceiptListPictures takes the first three by
    // position: inserting or reordering entries here changes that list too.
    static const QList<QPixmap> pictures = StatusPictures({{kBadgeOrange, QStringLiteral("待")},
                                                           {kBadgeGreen, QStringLiteral("审")},
                                                           {kBadgeGrey, QStringLiteral("废")},
                                                           {kBadgeRed, QStringLiteral("删")},
                                                           {kBadgeBlue, QStringLiteral("改")},
                                                           {kBadgePurple, QStringLiteral("印")},
                                                           {kBadgeTeal, QStringLiteral("退")},
                                                           {kBadgeBrown, QStringLiteral("其")}});
    return pictures;
}

const QList<QPixmap>& BillSourcePictures() {
    static const QList<QPixmap> pictures =
        StatusPictures({{kBadgeBlue, QStringLiteral("电")}, {kBadgeTeal, QStringLiteral("手")}});
    return pictures;
}

const QList<QPixmap>& PactStatusPictures() {
    // The lambda runs once, for the static's first use. Badges are numbered from 1 while the list
    // counts from 0: index 0 shows "1" and index 10 shows "11". The eight base colours come first,
    // then darker green, blue and red for 9 to 11; the loop bound must match the number of
    // colours.
    static const QList<QPixmap> pictures = [] {
        const QColor colors[] = {kBadgeGreen, kBadgeBlue,  kBadgeOrange, kBadgeRed,
                                 kBadgeGrey,  kBadgePurple, kBadgeTeal, kBadgeBrown,
                                 kBadgeGreen.darker(130), kBadgeBlue.darker(130), kBadgeRed.darker(130)};
        QList<QPixmap> out;
        for (int i = 0; i < 11; ++i) out.append(DrawnStatusPixmap(colors[i], QString::number(i + 1), 24));
        return out;
    }();
    return pictures;
}

std::vector<QPixmap> ReceiptListPictures() {
    // Both calls return the same static list, so the two iterators form a valid range; it takes
    // the indexes 0, 1 and 2. Copying is cheap, as QPixmap shares its data.
    std::vector<QPixmap> images(BillStatusPictures().begin(), BillStatusPictures().begin() + 3);
    // Lands at index 3. It has the same colour and character as index 0, so only the position
    // tells the two states apart.
    images.push_back(PrintStatusPictures().front());
    return images;
}

// The parent owns the button; with a null parent the caller does. The name is read as Latin-1, so
// it should be plain ASCII, while the visible text is a QString and may be Chinese.
QToolButton* MakeIconButton(QWidget* parent, const char* name, const QString& text, IconKind icon, int iconSize) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setIcon(DrawnIcon(icon));
    if (iconSize > 0) b->setIconSize(QSize(iconSize, iconSize));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Auto-raise draws the button's frame only while the mouse is over it.
    b->setAutoRaise(true);
    return b;
}

}  // namespace qv
