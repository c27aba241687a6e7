/*
 * Paints the strip of column totals below a grid view and keeps each total under its column. The
 * strip holds no geometry of its own: it reads section positions from the view's header at every
 * paint and shifts them into its own coordinates. Signals from the header and the horizontal
 * scroll bar therefore only have to ask for a repaint. The texts come from the view's model and
 * the look from the shared styles, and both view and look must outlive this widget.
 */
#include "client/platform/widgets/grid/GridFooter.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"

namespace qv {

GridFooter::GridFooter(const GridLook* look, GridView* view, QWidget* parent) : QWidget(parent), look_(look), view_(view) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto repaint = [this] { update(); };
    connect(view_->header(), &QHeaderView::sectionResized, this, repaint);
    connect(view_->header(), &QHeaderView::geometriesChanged, this, repaint);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

// The 4 extra pixels are the margins that cellRect() takes off again: a row height of 20 gives a
// strip of 24 with cells 20 high from y = 2.
QSize GridFooter::sizeHint() const { return QSize(100, look_->rowHeight + 4); }

int GridFooter::offsetX() const {
    // Section positions are in the view's viewport; this strip is the view's sibling.
    return mapFromGlobal(view_->viewport()->mapToGlobal(QPoint(0, 0))).x();
}

QRect GridFooter::cellRect(int c) const {
    const QHeaderView* h = view_->header();
    // Grid column c is header section c + 1, as section 0 is not a grid column. A column outside
    // the header gives an empty rectangle.
    if (c < 0 || c + 1 >= h->count()) return {};
    return QRect(offsetX() + h->sectionViewportPosition(c + 1), 2, h->sectionSize(c + 1), height() - 4);
}

void GridFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), syscolor::kBtnFace);
    p.setPen(syscolor::kBtnShadow);
    p.drawLine(0, 0, width(), 0);
    auto* m = view_->gridModel();
    if (!m) return;
    const GridStyle& fs = look_->styles.footer;
    const int left = offsetX();
    const int right = left + view_->viewport()->width();
    // Clipping to the viewport's width keeps totals of partly scrolled columns from running past
    // the view's edges.
    p.setClipRect(QRect(left, 0, right - left, height()));
    for (int c = 0; c < m->gridColumnCount(); ++c) {
        if (!m->columns()[static_cast<size_t>(c)].footer.active()) continue;
        // drawRect() with a thin pen reaches one pixel beyond the rectangle's width, so a section
        // from 100 to 179 gets a frame from 101 to 178, one pixel clear on both sides.
        const QRect cell = cellRect(c).adjusted(1, 0, -2, 0);
        p.fillRect(cell, fs.background.isValid() ? fs.background : syscolor::kWindow);
        p.setPen(syscolor::kBtnShadow);
        p.drawRect(cell);
        p.setFont(fs.font);
        p.setPen(fs.text);
        const QString t = m->footerText(c);
        const auto align = (m->footerNumeric(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        p.drawText(cell.adjusted(3, 0, -3, 0), int(align) | Qt::TextSingleLine,
                   QFontMetrics(fs.font).elidedText(t, Qt::ElideRight, cell.width() - 6));
    }
}

}  // namespace qv
