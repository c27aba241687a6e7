/*
 * Draws the bands of a report design one below the other and turns mouse, keyboard and drop input
 * into edits of that design. Positions on screen come from bandTops_, which relayout() rebuilds
 * after a change of zoom or document; painting and hit testing both read it. Edits go through the
 * ReportDesign, and step() then refreshes the canvas and emits signals, or reports the refusal.
 * During a drag just the rectangle dragNow_ moves, and the document is changed once, on release.
 */
#include "client/platform/report/designer/DesignCanvas.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace qv::report {

namespace {

constexpr int kGutter = 16;     // left of the page
constexpr int kCaption = 18;    // the caption strip above a band
constexpr int kGap = 4;         // between bands
constexpr int kHandle = 7;      // the resize handle
// A very low band, or one of height 0, still gets a body that can be seen and clicked.
constexpr double kMinBandPx = 6;

// Geometry set with the mouse snaps to tenths of a millimetre: 12.34 becomes 12.3.
double Round1(double v) { return std::round(v * 10) / 10; }

}  // namespace

DesignCanvas::DesignCanvas(ReportDesign& design, QWidget* parent) : QWidget(parent), design_(design) {
    // Key presses reach the canvas only while it has the focus, which StrongFocus lets it take by
    // click or Tab.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Without tracking, move events arrive only while a button is held, which is all that dragging
    // needs.
    setMouseTracking(false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    relayout();
}

// Zoom 1 means 96 pixels to the inch, about 3.78 pixels per millimetre.
double DesignCanvas::pixelsPerMm() const { return zoom_ * 96.0 / 25.4; }

void DesignCanvas::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, 0.25, 4.0);
    relayout();
}

void DesignCanvas::setPlacing(std::optional<ObjectKind> kind) {
    placing_ = kind;
    setCursor(kind ? Qt::CrossCursor : Qt::ArrowCursor);
}

void DesignCanvas::documentChanged() {
    // A drag in progress is dropped, because its rectangle was taken from the document as it stood
    // before the change.
    drag_ = Drag::None;
    relayout();
}

void DesignCanvas::relayout() {
    const auto& bands = design_.document().bands;
    // Holds one entry more than there are bands; the last marks where the next band would begin.
    // For one band of 10 mm at zoom 1 the body is 37 pixels, so the entries are 4 and 4 + 18 + 37
    // + 4 = 63.
    bandTops_.clear();
    int y = kGap;
    for (const Band& b : bands) {
        bandTops_.push_back(y);
        y += kCaption + static_cast<int>(std::max(kMinBandPx, b.height * pixelsPerMm())) + kGap;
    }
    bandTops_.push_back(y);
    updateGeometry();
    resize(sizeHint());
    update();
}

QSize DesignCanvas::sizeHint() const {
    const int w = kGutter * 2 + static_cast<int>(design_.document().page.width * pixelsPerMm());
    return {w, bandTops_.empty() ? 100 : std::max(100, bandTops_.back() + kGap)};
}

QRect DesignCanvas::bandCaptionRect(int band) const {
    // The last entry of bandTops_ is an end mark, not a band, so its index is turned down as well.
    if (band < 0 || band + 1 >= static_cast<int>(bandTops_.size())) return {};
    return QRect(kGutter, bandTops_[band], static_cast<int>(design_.document().page.width * pixelsPerMm()), kCaption);
}

QRect DesignCanvas::bandBodyRect(int band) const {
    const QRect c = bandCaptionRect(band);
    if (c.isNull()) return {};
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 and - 1. With tops at 4
    // and 63 the caption ends at row 21 and the body has 63 - 4 - 21 - 1 = 37 rows.
    return QRect(c.left(), c.bottom() + 1, c.width(), bandTops_[band + 1] - kGap - c.bottom() - 1);
}

QRect DesignCanvas::objectRect(int band, int object) const {
    const QRect body = bandBodyRect(band);
    const auto& objects = design_.document().bands[band].objects;
    if (body.isNull() || object < 0 || object >= static_cast<int>(objects.size())) return {};
    const ReportObject& o = objects[object];
    const double ppm = pixelsPerMm();
    // An object's left edge counts from the page's left margin, not from the paper's edge.
    // bandAt() subtracts the same margin on the way back.
    const double x0 = body.left() + design_.document().page.marginLeft * ppm;
    // A line may have a negative width or height; normalized() turns it into a rectangle that can
    // be hit.
    return QRectF(x0 + o.left * ppm, body.top() + o.top * ppm, o.width * ppm, o.height * ppm).normalized().toRect();
}

// Only the height decides, so a point beside the page still belongs to a band, while the gaps
// between bands give -1 and leave `mm` untouched.
int DesignCanvas::bandAt(QPoint p, QPointF* mm) const {
    for (int i = 0; i + 1 < static_cast<int>(bandTops_.size()); ++i) {
        const QRect body = bandBodyRect(i);
        if (p.y() >= bandTops_[i] && p.y() <= body.bottom()) {
            if (mm) {
                // Left of the margin x comes out negative. A point on the caption gives y 0, so
                // what is placed there lands at the top of the band.
                const double ppm = pixelsPerMm();
                *mm = QPointF(Round1((p.x() - body.left()) / ppm - design_.document().page.marginLeft),
                              Round1(std::max(0, p.y() - body.top()) / ppm));
            }
            return i;
        }
    }
    return -1;
}

QRectF DesignCanvas::liveRect(const ReportObject& o) const {
    // While a drag runs the answer is its rectangle whatever object is passed, so ask only for the
    // selected one, as paintEvent does.
    if (drag_ != Drag::None) return dragNow_;
    return QRectF(o.left, o.top, o.width, o.height);
}

void DesignCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ReportDocument& doc = design_.document();
    const double ppm = pixelsPerMm();
    const DesignSelection sel = design_.selection();
    QFont captionFont = font();
    captionFont.setPixelSize(12);
    for (int i = 0; i < static_cast<int>(doc.bands.size()); ++i) {
        const Band& b = doc.bands[i];
        const QRect cap = bandCaptionRect(i), body = bandBodyRect(i);
        // A selection with a band but no object means the band itself.
        const bool bandSelected = sel.band == i && sel.object < 0;
        p.fillRect(cap, bandSelected ? QColor(0x3a, 0x6e, 0xc8) : QColor(0xd8, 0xdc, 0xe4));
        p.setPen(bandSelected ? Qt::white : Qt::black);
        p.setFont(captionFont);
        QString caption = QStringLiteral("%1：%2").arg(BandCaption(b.type), b.name);
        if (!b.dataSet.isEmpty()) caption += QStringLiteral("（%1）").arg(b.dataSet);
        if (!b.visible) caption += QStringLiteral(" [隐藏]");
        p.drawText(cap.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
        p.fillRect(body, Qt::white);
        // The printable width between the margins.
        p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DotLine));
        const int ml = body.left() + static_cast<int>(doc.page.marginLeft * ppm);
        const int mr = body.right() - static_cast<int>(doc.page.marginRight * ppm);
        p.drawLine(ml, body.top(), ml, body.bottom());
        p.drawLine(mr, body.top(), mr, body.bottom());
        p.save();
        // Objects that reach beyond their band are cut at its body, so they do not paint over the
        // next caption.
        p.setClipRect(body);
        for (int k = 0; k < static_cast<int>(b.objects.size()); ++k) {
            const ReportObject& o = b.objects[k];
            const bool selected = sel.band == i && sel.object == k;
            const QRectF mm = selected ? liveRect(o) : QRectF(o.left, o.top, o.width, o.height);
            // Not normalized here: paintObject needs the sign of the width and height to draw a
            // line in its direction.
            const QRectF r(ml + mm.left() * ppm, body.top() + mm.top() * ppm, mm.width() * ppm, mm.height() * ppm);
            paintObject(p, o, r);
            if (selected) {
                const QRectF n = r.normalized();
                p.setPen(QPen(QColor(0x00, 0x60, 0xe0), 1, Qt::DashLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(n.adjusted(-1, -1, 1, 1));
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0x00, 0x60, 0xe0));
                // Three corners get a mark for show; mousePressEvent gives them no action.
                for (QPointF c : {n.topLeft(), n.topRight(), n.bottomLeft()})
                    p.drawRect(QRectF(c.x() - 2, c.y() - 2, 4, 4));
                // The resize handle. mousePressEvent works out its square from the same offsets,
                // so change both together.
                p.drawRect(QRectF(n.right() - kHandle + 2, n.bottom() - kHandle + 2, kHandle, kHandle));
            }
        }
        p.restore();
    }
    if (doc.bands.empty()) {
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("模板中没有数据带：用“添加数据带”添加"));
    }
}

void DesignCanvas::paintObject(QPainter& p, const ReportObject& o, const QRectF& r) const {
    const double ppm = pixelsPerMm();
    const QRectF n = r.normalized();
    auto pen = [ppm](double widthMm, const QColor& c, LineStyle s) {
        // At least one pixel wide: a 0.1 mm line at zoom 1 would otherwise be 0.38 pixels.
        QPen pen(c, std::max(1.0, widthMm * ppm));
        pen.setStyle(s == LineStyle::Dash ? Qt::DashLine : s == LineStyle::Dot ? Qt::DotLine : Qt::SolidLine);
        return pen;
    };
    p.save();
    p.setBrush(Qt::NoBrush);
    // Invisible objects are drawn faded instead of left out, so they can still be selected.
    if (!o.visible) p.setOpacity(0.45);
    if (o.kind == ObjectKind::Line) {
        p.setPen(pen(o.lineWidth, o.lineColor, o.lineStyle));
        // Uses `r`, not the normalized `n`, which would make every line fall from top left to
        // bottom right.
        p.drawLine(r.topLeft(), r.bottomRight());
        p.restore();
        return;
    }
    if (o.fill.isValid()) p.fillRect(n, o.fill);
    if (o.kind == ObjectKind::Shape) {
        // A line width of 0 means no outline, where pen() alone would still give one pixel.
        p.setPen(o.lineWidth > 0 ? pen(o.lineWidth, o.lineColor, o.lineStyle) : QPen(Qt::NoPen));
        p.setBrush(o.fill.isValid() ? QBrush(o.fill) : Qt::NoBrush);
        if (o.shape == ShapeKind::Ellipse) p.drawEllipse(n);
        else if (o.shape == ShapeKind::RoundRect) p.drawRoundedRect(n, 2 * ppm, 2 * ppm);
        else p.drawRect(n);
        p.restore();
        return;
    }
    // Objects without a frame get a faint outline, so that they can be found.
    if (!o.frame.any()) {
        p.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 1, Qt::DotLine));
        p.drawRect(n);
    } else {
        p.setPen(pen(o.frame.width, o.frame.color, o.frame.style));
        if (o.frame.left) p.drawLine(n.topLeft(), n.bottomLeft());
        if (o.frame.top) p.drawLine(n.topLeft(), n.topRight());
        if (o.frame.right) p.drawLine(n.topRight(), n.bottomRight());
        if (o.frame.bottom) p.drawLine(n.bottomLeft(), n.bottomRight());
    }
    QFont f(o.font.family);
    // Points to millimetres to pixels: 10 pt is 3.53 mm, or 13.3 pixels at zoom 1, rounded to 13.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(o.font.size * 25.4 / 72.0 * ppm))));
    f.setBold(o.font.bold);
    f.setItalic(o.font.italic);
    f.setUnderline(o.font.underline);
    f.setStrikeOut(o.font.strikeOut);
    p.setFont(f);
    p.setPen(o.color.isValid() ? o.color : Qt::black);
    const QRectF inner = n.adjusted(o.padding * ppm, 0, -o.padding * ppm, 0);
    switch (o.kind) {
    case ObjectKind::Text:
    case ObjectKind::RichText: {
        // Text appears as it was typed, with its expressions and, for rich text, its markup, since
        // nothing is evaluated or laid out as HTML here. Justified text is shown left-aligned.
        int flags = o.wordWrap || o.kind == ObjectKind::RichText ? Qt::TextWordWrap : 0;
        flags |= o.hAlign == HAlign::Center ? Qt::AlignHCenter : o.hAlign == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
        flags |= o.vAlign == VAlign::Center ? Qt::AlignVCenter : o.vAlign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignTop;
        p.setClipRect(n, Qt::IntersectClip);
        p.drawText(inner, flags, o.text);
        break;
    }
    case ObjectKind::Picture:
        if (!o.image.isNull()) {
            // The image is stretched to the object's rectangle. Without one, a grey box shows the
            // expression or a fixed label.
            p.drawImage(n, o.image);
        } else {
            p.fillRect(n, QColor(0xee, 0xee, 0xee));
            p.drawText(n, Qt::AlignCenter | Qt::TextWordWrap,
                       o.expression.isEmpty() ? QStringLiteral("图片") : o.expression);
        }
        break;
    case ObjectKind::CheckBox: {
        // The box is a square on the shorter side, set in the top left corner.
        const double side = std::min(n.width(), n.height());
        const QRectF box(n.left(), n.top(), side, side);
        p.setPen(pen(o.lineWidth, o.lineColor, LineStyle::Solid));
        p.drawRect(box);
        // With an expression the state is unknown while designing, so the mark is drawn to show
        // its style.
        if (o.checked || !o.expression.isEmpty()) {
            if (o.checkStyle == CheckStyle::Cross) {
                p.drawLine(box.topLeft(), box.bottomRight());
                p.drawLine(box.topRight(), box.bottomLeft());
            } else {
                p.drawLine(QPointF(box.left() + side * 0.2, box.top() + side * 0.5),
                           QPointF(box.left() + side * 0.45, box.bottom() - side * 0.2));
                p.drawLine(QPointF(box.left() + side * 0.45, box.bottom() - side * 0.2),
                           QPointF(box.right() - side * 0.15, box.top() + side * 0.2));
            }
        }
        break;
    }
    case ObjectKind::BarCode: {
        p.setClipRect(n, Qt::IntersectClip);
        // With text shown, the lower 30% of the object is kept for it.
        const QRectF bars = n.adjusted(2, 2, -2, o.showText ? -n.height() * 0.3 : -2);
        // Stripes that only suggest a bar code and do not depend on its content. For k = 0, 1, 2
        // the widths are 1, 2, 1 and the steps to the next bar 2, 3, 4.
        for (double x = bars.left(), k = 0; x < bars.right(); x += 2 + std::fmod(k * 7, 3), ++k)
            p.fillRect(QRectF(x, bars.top(), 1 + std::fmod(k * 5, 2), bars.height()), Qt::black);
        if (o.showText)
            p.drawText(QRectF(n.left(), bars.bottom(), n.width(), n.bottom() - bars.bottom()), Qt::AlignCenter,
                       QStringLiteral("%1 %2").arg(o.barType, o.expression));
        break;
    }
    default:
        break;
    }
    p.restore();
}

// The common end of edits made on the canvas. Layout is renewed before the signals go out, so
// receivers find bandTops_ in line with the document.
void DesignCanvas::step(bool ok) {
    if (ok) {
        relayout();
        emit edited();
        emit selectionChanged();
    } else {
        emit refused(design_.lastError());
    }
}

void DesignCanvas::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton) return;
    QPointF mm;
    const int band = bandAt(e->position().toPoint(), &mm);
    if (placing_) {
        const ObjectKind kind = *placing_;
        // Placing lasts for one click and is switched off first, so a click outside the bands ends
        // it without adding anything.
        setPlacing(std::nullopt);
        if (band >= 0) step(design_.addObject(band, kind, mm));
        return;
    }
    const DesignSelection before = design_.selection();
    // The handle is tested before the search for an object, because it reaches slightly past the
    // object's edge and may lie over a neighbour.
    if (const ReportObject* o = design_.selectedObject()) {
        const QRect r = objectRect(before.band, before.object);
        const QRect handle(r.right() - kHandle + 2, r.bottom() - kHandle + 2, kHandle + 2, kHandle + 2);
        if (handle.contains(e->position().toPoint())) {
            drag_ = Drag::Resize;
            dragFrom_ = e->position().toPoint();
            dragStart_ = dragNow_ = QRectF(o->left, o->top, o->width, o->height);
            return;
        }
    }
    // A click on the caption gives object -1 and selects the band; a click outside the bands
    // passes -1 for both.
    const int object = band >= 0 && bandBodyRect(band).contains(e->position().toPoint()) ? design_.objectAt(band, mm) : -1;
    design_.select(band, object);
    if (const ReportObject* o = design_.selectedObject()) {
        // Every click on an object starts a move. If the mouse stays put, dragNow_ equals
        // dragStart_ on release and no edit is made.
        drag_ = Drag::Move;
        dragFrom_ = e->position().toPoint();
        dragStart_ = dragNow_ = QRectF(o->left, o->top, o->width, o->height);
    }
    update();
    // Compared with the selection from before the click, so clicking the same object again sends
    // no signal.
    if (!(design_.selection() == before)) emit selectionChanged();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e) {
    if (drag_ == Drag::None) return;
    const double ppm = pixelsPerMm();
    // Measured from the point of the press, not from the last event, so rounding does not add up
    // over a long drag. Ten pixels at zoom 1 are 2.65 mm and move the object by 2.6.
    const QPointF d = QPointF(e->position().toPoint() - dragFrom_) / ppm;
    dragNow_ = dragStart_;
    if (drag_ == Drag::Move) dragNow_.translate(Round1(d.x()), Round1(d.y()));
    else {
        dragNow_.setWidth(Round1(dragStart_.width() + d.x()));
        dragNow_.setHeight(Round1(dragStart_.height() + d.y()));
        // Only a line may point up or left.
        if (const ReportObject* o = design_.selectedObject(); o && o->kind != ObjectKind::Line) {
            // Dragging the handle past the top or left edge stops at size 0 instead of turning the
            // object over.
            dragNow_.setWidth(std::max(0.0, dragNow_.width()));
            dragNow_.setHeight(std::max(0.0, dragNow_.height()));
        }
    }
    update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || drag_ == Drag::None) return;
    const QRectF target = dragNow_;
    const bool changed = target != dragStart_;
    // Ended before step(), so that repaints and signal receivers see the object's own geometry
    // again. The target was copied above for this reason.
    drag_ = Drag::None;
    if (changed) step(design_.setSelectedGeometry(target));
    else update();
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    drag_ = Drag::None;
    QPointF mm;
    const int band = bandAt(e->position().toPoint(), &mm);
    const int object = band >= 0 ? design_.objectAt(band, mm) : -1;
    // A double click on a caption or an empty spot leaves the selection as it is.
    if (object < 0) return;
    design_.select(band, object);
    const ReportObject* o = design_.selectedObject();
    if (o && (o->kind == ObjectKind::Text || o->kind == ObjectKind::RichText)) emit textEditRequested();
}

void DesignCanvas::keyPressEvent(QKeyEvent* e) {
    // Arrows move by 1 mm, or by 0.1 mm with Ctrl; Shift changes the size instead of the position.
    const double by = e->modifiers() & Qt::ControlModifier ? 0.1 : 1.0;
    const bool resize = e->modifiers() & Qt::ShiftModifier;
    double dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left: dx = -by; break;
    case Qt::Key_Right: dx = by; break;
    case Qt::Key_Up: dy = -by; break;
    case Qt::Key_Down: dy = by; break;
    case Qt::Key_Delete:
        // Works for a selected band as well as for an object, unlike the arrows.
        if (design_.selection().band >= 0) step(design_.deleteSelected());
        return;
    case Qt::Key_Escape:
        // Escape first cancels placing. Otherwise it goes on to QWidget, so that a parent can
        // react to it.
        if (placing_) {
            setPlacing(std::nullopt);
            return;
        }
        QWidget::keyPressEvent(e);
        return;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    if (!design_.selectedObject()) return;
    step(resize ? design_.resizeSelected(dx, dy) : design_.moveSelected(dx, dy));
}

void DesignCanvas::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasFormat(QLatin1String(kFieldMimeType))) e->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* e) {
    // Checked again on each move, so the cursor shows a drop as possible only over a band.
    if (e->mimeData()->hasFormat(QLatin1String(kFieldMimeType)) && bandAt(e->position().toPoint()) >= 0)
        e->acceptProposedAction();
    else
        e->ignore();
}

void DesignCanvas::dropEvent(QDropEvent* e) {
    // The payload is two pieces of UTF-8 text with a line feed between them; any other number of
    // pieces is ignored.
    const QStringList parts =
        QString::fromUtf8(e->mimeData()->data(QLatin1String(kFieldMimeType))).split(QLatin1Char('\n'));
    QPointF mm;
    const int band = bandAt(e->position().toPoint(), &mm);
    if (parts.size() != 2 || band < 0) return;
    e->acceptProposedAction();
    // The drop is already accepted here, so a refusal by the design reaches the user through
    // refused().
    step(design_.dropField(band, parts[0], parts[1], mm));
}

}  // namespace qv::report
