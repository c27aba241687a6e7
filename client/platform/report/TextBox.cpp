/*
 * Lays out plain and rich text in layout units, to measure it or to paint it. Measuring and
 * drawing share the same steps: plain text goes through Paragraphs, ReportFont and LayOut, rich
 * text through SanitizeRichText and a SealedDocument. A change to fonts, wrapping or padding must
 * reach both sides, or a height measured beforehand no longer fits what is drawn. Callers give
 * millimetres; the conversion happens here.
 */
#include "client/platform/report/TextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

namespace qv::report {

namespace {

// The four styles are packed into one number: bold and underline give 1 | 4 = 5, so a key for size
// 10 ends in "|10|5". A new field of FontSpec that changes the font must join the key, or the
// cache returns the wrong font.
QString FontKey(const FontSpec& s) {
    return s.family + QLatin1Char('|') + QString::number(s.size) + QLatin1Char('|') +
           QString::number(int(s.bold) | int(s.italic) << 1 | int(s.underline) << 2 | int(s.strikeOut) << 3);
}

// A document that never loads a resource: no pictures, style sheets or files.
class SealedDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    // An invalid variant tells QTextDocument that the resource has no data.
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

QString Paragraphs(const QString& text) {
    QString s = text;
    // QTextLayout handles a single paragraph and breaks lines at U+2028, not at "\n". Carriage
    // returns go first, so "\r\n" gives one break.
    s.remove(QLatin1Char('\r'));
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return s;
}

// Breaks the text into lines `width` units wide; returns the height of the lines.
double LayOut(QTextLayout& layout, double width, bool wrap, HAlign align) {
    QTextOption opt;
    opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    Qt::Alignment a = Qt::AlignLeft;
    if (align == HAlign::Center) a = Qt::AlignHCenter;
    else if (align == HAlign::Right) a = Qt::AlignRight;
    else if (align == HAlign::Justify) a = Qt::AlignJustify;
    opt.setAlignment(a);
    layout.setTextOption(opt);
    layout.setCacheEnabled(true);
    double y = 0;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // Padding wider than the box would make the width zero or negative; one unit keeps the
        // layout going.
        line.setLineWidth(std::max(width, 1.0));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

double Units(double mm) { return mm * kUnitsPerMm; }

QPen PenFor(const QColor& c, double widthUnits) {
    QPen pen(c);
    pen.setWidthF(widthUnits);
    return pen;
}

}  // namespace

QFont ReportFont(const FontSpec& spec) {
    // One cache for each thread, so no lock is needed.
    thread_local QHash<QString, QFont> cache;
    const QString key = FontKey(spec);
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    QFont f;
    f.setFamilies({spec.family, QString::fromLatin1(kReportCjkFamily)});
    // Points to layout units: 10 pt is 10 * 1200 / 72 = 166.7, rounded to 167. The minimum of 1 is
    // there because Qt rejects a pixel size of 0.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(spec.size * kUnitsPerInch / 72.0))));
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setStrikeOut(spec.strikeOut);
    // Hinting would fit glyph widths to a device's pixels, and lines could then break differently
    // from one output to another.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    // The whole cache is dropped once it holds more than 200 fonts, which bounds it without
    // tracking use.
    if (cache.size() > 200) cache.clear();
    cache.insert(key, f);
    return f;
}

double MeasureTextHeight(const QString& text, const FontSpec& font, double widthMm, bool wordWrap, double paddingMm) {
    if (text.isEmpty()) return 2 * paddingMm;
    QTextLayout layout(Paragraphs(text), ReportFont(font));
    // Alignment moves lines sideways but does not change their height, so left serves for
    // measuring.
    const double h = LayOut(layout, Units(widthMm - 2 * paddingMm), wordWrap, HAlign::Left);
    return h / kUnitsPerMm + 2 * paddingMm;
}

void DrawTextItem(QPainter& p, const PText& t) {
    if (t.text.isEmpty()) return;
    const QRectF box(Units(t.rect.x()), Units(t.rect.y()), Units(t.rect.width()), Units(t.rect.height()));
    const double pad = Units(t.padding);
    const QRectF inner = box.adjusted(pad, pad, -pad, -pad);
    QTextLayout layout(Paragraphs(t.text), ReportFont(t.font));
    const double h = LayOut(layout, inner.width(), t.wordWrap, t.hAlign);
    double y = inner.top();
    // A text taller than the inner box starts above it: with 100 units of room and 140 of text,
    // centring moves `y` up by 20.
    if (t.vAlign == VAlign::Center) y += (inner.height() - h) / 2;
    else if (t.vAlign == VAlign::Bottom) y += inner.height() - h;
    // Cutting is only needed for a text that overflows its box (and costs a clip path in PDF).
    bool overflows = y < box.top() || y + h > box.bottom();
    // Looks at line widths only while the height fits, and stops at the first line that sticks
    // out. The natural rectangle carries the shift from alignment. The comparison is with the
    // outer box, so text that merely enters the padding is not cut.
    for (int i = 0; !overflows && i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const double left = inner.left() + line.x() + line.naturalTextRect().left();
        overflows = left < box.left() || left + line.naturalTextWidth() > box.right();
    }
    const bool clip = t.clip && overflows;
    if (clip) {
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
    }
    p.setPen(PenFor(t.color, 1));
    layout.draw(&p, QPointF(inner.left(), y));
    if (clip) p.restore();
}

double MeasureRichTextHeight(const QString& html, const FontSpec& font, double widthMm, double paddingMm) {
    SealedDocument doc;
    // Qt gives a document a margin of its own; zero leaves `paddingMm` as the only one.
    doc.setDocumentMargin(0);
    doc.setDefaultFont(ReportFont(font));
    doc.setHtml(SanitizeRichText(html));
    doc.setTextWidth(Units(widthMm - 2 * paddingMm));
    return doc.size().height() / kUnitsPerMm + 2 * paddingMm;
}

void DrawRichTextItem(QPainter& p, const PRichText& t) {
    const QRectF box(Units(t.rect.x()), Units(t.rect.y()), Units(t.rect.width()), Units(t.rect.height()));
    const double pad = Units(t.padding);
    SealedDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(ReportFont(t.font));
    doc.setHtml(SanitizeRichText(t.html));
    doc.setTextWidth(box.width() - 2 * pad);
    // The clip and the shift of origin below last until restore(), so the next item starts from
    // the caller's painter state.
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    p.translate(box.left() + pad, box.top() + pad);
    QAbstractTextDocumentLayout::PaintContext ctx;
    // The palette colour applies to text for which the HTML sets no colour.
    ctx.palette.setColor(QPalette::Text, t.color);
    // In the document's own coordinates, which start at the inner corner after the translate
    // above.
    ctx.clip = QRectF(0, 0, box.width() - 2 * pad, box.height() - 2 * pad);
    doc.documentLayout()->draw(&p, ctx);
    p.restore();
}

QString SanitizeRichText(const QString& html) {
    // The optional second group also takes the element's content up to its own closing tag, so
    // "a<style>p{}</style>b" becomes "ab". Without a closing tag just the opening one goes.
    static const QRegularExpression tags(
        QStringLiteral("<\\s*(img|link|style|script|object|iframe|meta)\\b[^>]*>(.*?<\\s*/\\s*\\1\\s*>)?"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Drops the attribute and keeps the element: <a href="x">t</a> becomes <a>t</a>.
    static const QRegularExpression refs(QStringLiteral("\\s(src|href|background)\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString s = html;
    s.remove(tags);
    s.remove(refs);
    return s;
}

}  // namespace qv::report
