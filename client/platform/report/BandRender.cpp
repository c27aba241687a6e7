/*
 * Turns a report band into a list of drawing primitives in two phases. CompileBand parses the
 * templates and expressions once; RenderBand then runs for each instance with the current data.
 * Rendering evaluates the contents first, because grown texts decide how far the objects below
 * move and how tall the band gets, and only then places and emits them. A failing expression gives
 * a warning and an empty object, so the rest of the band is still drawn. Compiled bands point into
 * the Band they were made from, which must outlive them unchanged.
 */
#include "client/platform/report/BandRender.h"

#include <algorithm>

#include "client/platform/report/BarcodeRender.h"
#include "client/platform/report/PictureSource.h"
#include "client/platform/report/TextBox.h"

namespace qv::report {

namespace {

constexpr double kEps = 0.05;  // mm: objects this close count as touching

// What one object shows in this instance, before it is placed.
struct Content {
    QString text;     // text, rich text (HTML), bar code data
    bool checked = false;
    QImage image;
    double height = 0;  // own height after growing
};

QString ObjectLabel(const ReportObject& o) { return o.name.isEmpty() ? QStringLiteral("对象") : o.name; }

// Only the values are escaped, because the literal parts are the template's own HTML. A value such
// as a<b is therefore shown as typed and can't open a tag.
QString ExpandRich(const TextTemplate& t, EvalContext& ctx, const ValueFormat& f) {
    // A template that failed to parse is reported the same way as a failed evaluation, through the
    // catch in EvaluateObject.
    if (!t.ok()) throw EvalError{t.error};
    QString out;
    for (const auto& p : t.parts) out += p.expr ? FormatValue(Evaluate(*p.expr, ctx), f).toHtmlEscaped() : p.literal;
    return out;
}

// Works out what the object shows and how tall it becomes. An EvalError ends here as a warning, so
// the caller always gets usable content.
Content EvaluateObject(const CompiledObject& co, EvalContext& ctx, PictureFieldSource& pictures, const WarningSink& warn) {
    const ReportObject& o = *co.object;
    Content c;
    // Set before anything can throw, so a failed object still takes up its designed space.
    c.height = o.height;
    auto failed = [&](const QString& why) {
        if (warn) warn(QStringLiteral("%1：%2").arg(ObjectLabel(o), why));
    };
    try {
        switch (o.kind) {
        case ObjectKind::Text:
            c.text = ExpandTemplate(co.text, ctx, co.format);
            // Objects grow but never shrink: with a height of 5 mm, a text measuring 12 gives 12
            // and one measuring 4 stays at 5.
            if (o.autoHeight)
                c.height = std::max(o.height, MeasureTextHeight(c.text, o.font, o.width, o.wordWrap, o.padding));
            break;
        case ObjectKind::RichText:
            // Cleaned before it is measured, so the height belongs to the very text that is drawn.
            c.text = SanitizeRichText(ExpandRich(co.text, ctx, co.format));
            if (o.autoHeight) c.height = std::max(o.height, MeasureRichTextHeight(c.text, o.font, o.width, o.padding));
            break;
        case ObjectKind::CheckBox:
            if (!co.exprError.isEmpty()) throw EvalError{co.exprError};
            c.checked = co.expr ? Evaluate(*co.expr, ctx).toBool() : o.checked;
            break;
        case ObjectKind::BarCode:
            if (!co.exprError.isEmpty()) throw EvalError{co.exprError};
            if (co.expr) c.text = Evaluate(*co.expr, ctx).toText();
            break;
        case ObjectKind::Picture:
            // Taken first, so the fixed picture remains when the expression is faulty; once a
            // field's bytes have been decoded, their result replaces it even if it is null.
            c.image = o.image;
            if (!co.exprError.isEmpty()) throw EvalError{co.exprError};
            if (co.expr) {
                // Picture bytes come from the picture source by field, not from the evaluator, so
                // a computed expression has nothing to look up.
                if (co.expr->kind != ExprNode::Kind::Field) throw EvalError{QStringLiteral("图片的表达式应是一个字段")};
                QString error;
                const QByteArray bytes = pictures.pictureBytes(*co.expr);
                c.image = DecodePicture(bytes, error);
                // A null image without an error text is left blank and gives no warning.
                if (c.image.isNull() && !error.isEmpty()) failed(error);
            }
            break;
        case ObjectKind::Line:
        case ObjectKind::Shape: break;
        }
    } catch (const EvalError& e) {
        // Text and check mark are dropped, but the image and the height stay.
        c.text.clear();
        c.checked = false;
        failed(e.message);
    }
    return c;
}

// Emit adds the fill before the content and the frame after it, so the list runs from back to
// front.
void AddFill(const ReportObject& o, const QRectF& r, std::vector<Primitive>& out) {
    if (!o.fill.isValid()) return;
    PShape s;
    s.rect = r;
    s.fill = o.fill;
    out.push_back(s);
}

void AddFrame(const FrameSpec& f, const QRectF& r, std::vector<Primitive>& out) {
    // Each side is a line of its own, which allows frames with only some sides.
    if (!f.any() || f.width <= 0) return;
    auto line = [&](QPointF a, QPointF b) {
        PLine l;
        l.from = a;
        l.to = b;
        l.width = f.width;
        l.color = f.color;
        l.style = f.style;
        out.push_back(l);
    };
    if (f.top) line(r.topLeft(), r.topRight());
    if (f.bottom) line(r.bottomLeft(), r.bottomRight());
    if (f.left) line(r.topLeft(), r.bottomLeft());
    if (f.right) line(r.topRight(), r.bottomRight());
}

QRectF FitImage(const QImage& img, const QRectF& box, PictureFit fit) {
    if (fit == PictureFit::Stretch || img.width() <= 0 || img.height() <= 0) return box;
    if (fit == PictureFit::KeepAspect) {
        // The smaller scale makes both sides fit: 400 x 200 pixels in a box of 40 x 40 mm give
        // min(0.1, 0.2) = 0.1, so 40 x 20 mm, centred with 10 mm free above and below.
        const double s = std::min(box.width() / img.width(), box.height() / img.height());
        const QSizeF sz(img.width() * s, img.height() * s);
        return QRectF(box.center().x() - sz.width() / 2, box.center().y() - sz.height() / 2, sz.width(), sz.height());
    }
    // Its own size: the picture's resolution, 96 dpi when it has none.
    const double dpmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() / 1000.0 : 96 / 25.4;
    const double dpmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() / 1000.0 : 96 / 25.4;
    // The divisors are dots per millimetre. At 96 dpi that is about 3.78, so 378 pixels come to
    // about 100 mm. The result may be larger than the box; Emit passes the box along as the clip.
    const QSizeF sz(img.width() / dpmX, img.height() / dpmY);
    return QRectF(box.center().x() - sz.width() / 2, box.center().y() - sz.height() / 2, sz.width(), sz.height());
}

// Takes r as the final rectangle, already moved and grown, and adds the object's primitives to
// out.
void Emit(const ReportObject& o, const Content& c, const QRectF& r, std::vector<Primitive>& out, const WarningSink& warn) {
    switch (o.kind) {
    case ObjectKind::Text: {
        AddFill(o, r, out);
        PText t;
        t.rect = r;
        t.text = c.text;
        t.font = o.font;
        t.color = o.color;
        t.hAlign = o.hAlign;
        t.vAlign = o.vAlign;
        t.wordWrap = o.wordWrap;
        t.clip = o.clip;
        t.padding = o.padding;
        if (!t.text.isEmpty()) out.push_back(std::move(t));
        AddFrame(o.frame, r, out);
        break;
    }
    case ObjectKind::RichText: {
        AddFill(o, r, out);
        PRichText t;
        t.rect = r;
        t.html = c.text;
        t.font = o.font;
        t.color = o.color;
        t.padding = o.padding;
        if (!t.html.isEmpty()) out.push_back(std::move(t));
        AddFrame(o.frame, r, out);
        break;
    }
    case ObjectKind::Line: {
        PLine l;
        // A line runs from the top left to the bottom right corner, so a height of 0 makes it
        // horizontal and a width of 0 vertical.
        l.from = r.topLeft();
        l.to = r.bottomRight();
        l.width = o.lineWidth;
        l.color = o.lineColor;
        l.style = o.lineStyle;
        out.push_back(l);
        break;
    }
    case ObjectKind::Shape: {
        PShape s;
        s.rect = r;
        s.shape = o.shape;
        s.fill = o.fill;
        s.lineWidth = o.lineWidth;
        s.lineColor = o.lineColor;
        s.lineStyle = o.lineStyle;
        out.push_back(s);
        break;
    }
    case ObjectKind::Picture: {
        AddFill(o, r, out);
        if (!c.image.isNull()) {
            PImage p;
            p.image = c.image;
            p.clip = r;
            p.rect = FitImage(c.image, r, o.fit);
            out.push_back(std::move(p));
        }
        AddFrame(o.frame, r, out);
        break;
    }
    case ObjectKind::CheckBox: {
        AddFill(o, r, out);
        // The box is a centred square of 80% of the shorter side: an object of 10 x 5 mm gets a
        // box of 4 mm.
        const double side = std::min(r.width(), r.height()) * 0.8;
        const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        PShape s;
        s.rect = box;
        s.lineWidth = o.lineWidth;
        s.lineColor = o.lineColor;
        out.push_back(s);
        if (c.checked) {
            auto mark = [&](QPointF a, QPointF b) {
                PLine l;
                l.from = a;
                l.to = b;
                // The mark grows with the box, at least a tenth of its side: 0.4 mm for a 4 mm
                // box, or the line width if that is thicker.
                l.width = std::max(o.lineWidth, side / 10);
                l.color = o.color;
                out.push_back(l);
            };
            const QRectF m = box.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2);
            if (o.checkStyle == CheckStyle::Cross) {
                mark(m.topLeft(), m.bottomRight());
                mark(m.bottomLeft(), m.topRight());
            } else {
                // The tick is two strokes inside the inset square: from the left edge, 55% of the
                // way down, to a knee at the bottom 40% across, then up to the top right corner.
                const QPointF knee(m.left() + m.width() * 0.4, m.bottom());
                mark(QPointF(m.left(), m.top() + m.height() * 0.55), knee);
                mark(knee, m.topRight());
            }
        }
        AddFrame(o.frame, r, out);
        break;
    }
    case ObjectKind::BarCode: {
        AddFill(o, r, out);
        QString error;
        // Data that can't be encoded gives a warning here, and the fill and frame are drawn all
        // the same.
        if (!RenderBarcode(o.barType, c.text, o.showText, r, o.font, o.color, out, error) && warn)
            warn(QStringLiteral("%1：%2").arg(ObjectLabel(o), error));
        AddFrame(o.frame, r, out);
        break;
    }
    }
}

}  // namespace

// Parse errors don't stop the compilation; they are kept beside the expression they belong to, and
// those of the objects are raised when the object is evaluated.
CompiledBand CompileBand(const Band& band, int index) {
    CompiledBand cb;
    cb.band = &band;
    cb.index = index;
    cb.dataSet = DataSetIndex(band.dataSet);
    if (band.type == BandType::GroupHeader) {
        // A group header needs a condition, so an empty one is an error; other band types leave
        // the condition unset.
        if (band.condition.trimmed().isEmpty()) cb.conditionError = QStringLiteral("分组条件为空");
        else cb.condition = ParseBareExpression(band.condition, cb.conditionError);
    }
    cb.objects.reserve(band.objects.size());
    for (const ReportObject& o : band.objects) {
        CompiledObject co;
        // Points into the band's own object list, so adding or removing objects there later would
        // invalidate it.
        co.object = &o;
        co.format = {o.formatKind, o.formatString, o.hideZeros};
        // Text kinds mix literal text with expressions, while the other kinds hold a single
        // expression. When that is blank, co.expr stays null and the object's fixed state or
        // picture is used.
        if (o.kind == ObjectKind::Text || o.kind == ObjectKind::RichText) co.text = CompileTemplate(o.text, o.allowExpressions);
        else if (!o.expression.trimmed().isEmpty()) co.expr = ParseBareExpression(o.expression, co.exprError);
        cb.objects.push_back(std::move(co));
    }
    return cb;
}

// With blank set nothing is evaluated: objects keep their designed height and empty content, while
// lines, shapes, fills and frames are still drawn.
BandInstance RenderBand(const CompiledBand& band, EvalContext& ctx, PictureFieldSource& pictures, const WarningSink& warn,
                        bool blank) {
    const Band& b = *band.band;
    const size_t n = band.objects.size();
    std::vector<Content> contents(n);
    std::vector<size_t> order;
    order.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // A hidden object is left out entirely: it isn't evaluated, pushes nothing down and
        // doesn't make the band taller.
        if (!band.objects[i].object->visible) continue;
        if (blank) contents[i].height = band.objects[i].object->height;
        else contents[i] = EvaluateObject(band.objects[i], ctx, pictures, warn);
        order.push_back(i);
    }
    // Objects below a grown object move down by its growth (and by what moved it).
    std::stable_sort(order.begin(), order.end(),
              [&](size_t a, size_t c) { return band.objects[a].object->top < band.objects[c].object->top; });
    // Indexed by the object's place in the band, not by its sorted position. For example, A at top
    // 0 grows from 5 to 8, B at 5 grows from 5 to 7, and C stands at 10: B moves by 3, and C by
    // the larger of 3 (from A) and 3 + 2 = 5 (from B).
    std::vector<double> shift(n, 0);
    double height = b.height;
    for (size_t k = 0; k < order.size(); ++k) {
        const ReportObject& o = *band.objects[order[k]].object;
        // Only objects earlier in the sorted order can lie above this one, and their shifts are
        // already final.
        for (size_t j = 0; j < k; ++j) {
            const ReportObject& above = *band.objects[order[j]].object;
            const double growth = contents[order[j]].height - above.height;
            // Compares the designed positions, so objects side by side don't push each other. Left
            // and right positions play no part: growth in one column also moves what lies below it
            // in another. The largest push counts, not the sum over neighbours.
            if (above.top + above.height <= o.top + kEps && (growth > 0 || shift[order[j]] > 0))
                shift[order[k]] = std::max(shift[order[k]], shift[order[j]] + std::max(growth, 0.0));
        }
        // The band never gets shorter than designed and stretches to the lowest edge of any
        // visible object.
        height = std::max(height, o.top + shift[order[k]] + contents[order[k]].height);
    }
    BandInstance inst;
    inst.height = height;
    inst.items.reserve(order.size() * 3);
    // Follows the sorted order, so where objects overlap, the one starting further down comes
    // later in the list; equal tops keep their order in the band.
    for (size_t i : order) {
        const ReportObject& o = *band.objects[i].object;
        // Suppose a band grows from 10 to 15 mm. A cell at top 0 with height 10 reaches the bottom
        // and becomes 15 tall; one at top 6 with height 4 that moved down by 5 has 15 - 6 - 5 = 4
        // left and keeps its height.
        double h = contents[i].height;
        // What reaches the band's bottom grows with the band: table cells and rules stay joined.
        if (height > b.height + kEps && o.top + o.height >= b.height - kEps) h = std::max(h, height - o.top - shift[i]);
        Emit(o, contents[i], QRectF(o.left, o.top + shift[i], o.width, h), inst.items, warn);
    }
    return inst;
}

}  // namespace qv::report
