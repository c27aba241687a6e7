#pragma once
// A prepared report: pages of drawing primitives in millimetres from the top
// left corner of the sheet. Every output (screen, printer, PDF, pictures)
// draws these same pages, and nothing in them points back to the template or
// the data: a prepared report outlives the tables it was made from.
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <variant>
#include <vector>

#include "client/platform/report/ReportModel.h"

namespace qv::report {

struct PText {
    QRectF rect;
    QString text;
    FontSpec font;
    QColor color = Qt::black;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool clip = true;
    double padding = 0.5;
};

struct PRichText {
    QRectF rect;
    QString html;
    FontSpec font;
    QColor color = Qt::black;
    double padding = 0.5;
};

struct PLine {
    QPointF from, to;
    double width = 0.2;
    QColor color = Qt::black;
    LineStyle style = LineStyle::Solid;
};

struct PShape {
    QRectF rect;
    ShapeKind shape = ShapeKind::Rectangle;
    QColor fill;  // invalid: none
    double lineWidth = 0;  // 0: no outline
    QColor lineColor = Qt::black;
    LineStyle lineStyle = LineStyle::Solid;
};

struct PImage {
    QRectF rect;  // where the picture is drawn (already fitted)
    QRectF clip;  // the object's box
    QImage image;
};

using Primitive = std::variant<PText, PRichText, PLine, PShape, PImage>;
void TranslatePrimitive(Primitive& p, QPointF by);

struct PreparedPage {
    PageSettings page;  // size and margins the page was laid out with
    std::vector<Primitive> items;
};

// Where a text was found: page, item and the item's box.
struct FindHit {
    int page = -1;
    int item = -1;
    QRectF rect;
    bool found() const { return page >= 0; }
};

class PreparedReport {
public:
    std::vector<PreparedPage> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
    bool isEmpty() const { return pages.empty(); }
    void clear() { pages.clear(); }

    // The next text item after (page, item) holding `needle`; wraps to the start once.
    FindHit find(const QString& needle, int fromPage, int fromItem, Qt::CaseSensitivity cs) const;
    // All texts of a page in drawing order, one per line (for tests and search).
    QString pageText(int page) const;

    // New paper and margins for every page; the content moves with the top
    // left margin (page setup of the preview).
    void applyPageSettings(const PageSettings& settings);
};

}  // namespace qv::report
