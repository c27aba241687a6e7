/*
 * Lays a second table view, the strip, over the left of the grid on the same model and selection
 * model, with every column but the fixed ones hidden in it. syncStrip copies columns, look and
 * place from the grid, and runs after a change of model, fixed count, geometry or fixed column
 * width; the two vertical scroll bars drive each other. Mouse events on the strip are sent on to
 * the grid's viewport, where indexAt answers with the fixed cell. visualRect, scrollTo and
 * moveCursor correct the base class's answers for the width the strip covers.
 */
#include "client/platform/widgets/grid/TableGrid.h"

#include <QAbstractItemDelegate>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace qv {

namespace {

// The strip's cells drawn by the delegate the grid has for each of them.
class GridsOwnDelegate : public QAbstractItemDelegate {
public:
    // Holds no delegate itself: each call asks the grid for the index at hand, so a delegate the
    // grid is given later, for a row or a column, is used without telling the strip.
    GridsOwnDelegate(const QAbstractItemView* grid, QObject* parent) : QAbstractItemDelegate(parent), grid_(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (QAbstractItemDelegate* d = grid_->itemDelegateForIndex(index)) d->paint(p, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QAbstractItemDelegate* d = grid_->itemDelegateForIndex(index);
        return d ? d->sizeHint(option, index) : QSize();
    }
    bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        QAbstractItemDelegate* d = grid_->itemDelegateForIndex(index);
        return d ? d->helpEvent(e, view, option, index) : false;
    }

private:
    // Not owned. This delegate is a child of the strip, and the strip a child of the grid.
    const QAbstractItemView* grid_;
};

}  // namespace

TableGrid::TableGrid(QWidget* parent) : QTableView(parent), strip_(new QTableView(this)) {
    strip_->setObjectName(QStringLiteral("fixedColumns"));
    strip_->setFrameShape(QFrame::NoFrame);
    // The focus stays with the grid, whose moveCursor handles the keys.
    strip_->setFocusPolicy(Qt::NoFocus);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip shows the shared selection but must not change it from its own input.
    strip_->setSelectionMode(QAbstractItemView::NoSelection);
    strip_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    strip_->setAutoScroll(false);
    strip_->setItemDelegate(new GridsOwnDelegate(this, strip_));
    strip_->verticalHeader()->hide();
    // Fixed keeps the user from dragging sizes in the strip, while resizeSection from code still
    // works. The grid's headers stay the only source of row heights and column widths.
    strip_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = strip_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // The filter sits on the viewport because that is where a view gets its mouse events. The
    // strip's header is not watched.
    strip_->viewport()->installEventFilter(this);
    strip_->hide();

    // The strip scrolls up and down with the grid, either way round (a wheel over the strip).
    QScrollBar* rows = verticalScrollBar();
    QScrollBar* stripRows = strip_->verticalScrollBar();
    // The two connections do not chase each other: setValue with the value the bar already has
    // emits nothing.
    connect(rows, &QScrollBar::valueChanged, stripRows, &QScrollBar::setValue);
    connect(stripRows, &QScrollBar::valueChanged, rows, &QScrollBar::setValue);
    // setValue cuts a value to the bar's range, and the strip's range follows its own layout. So
    // the grid's value is set again once that range changes.
    connect(stripRows, &QScrollBar::rangeChanged, this, [this] { strip_->verticalScrollBar()->setValue(verticalScrollBar()->value()); });
    // A column further right changes neither the strip's width nor its cells.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (column < fixed_) syncStrip();
    });
    connect(horizontalHeader(), &QHeaderView::sectionCountChanged, this, [this] { syncStrip(); });
    // The height of a single row reaches the strip only here; syncStrip copies just the default
    // and minimum sizes. The hidden state goes first, since resizing a section that is still
    // hidden only stores the size for later.
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int height) {
        QHeaderView* rowsOfStrip = strip_->verticalHeader();
        const bool hidden = verticalHeader()->isSectionHidden(row);
        rowsOfStrip->setSectionHidden(row, hidden);
        if (!hidden) rowsOfStrip->resizeSection(row, height);
    });
}

// A negative count becomes 0. A count above the model's columns is kept as it is; fixedWidth and
// syncStrip stop at the columns there are, so the count may be set before the model.
void TableGrid::setFixedColumnCount(int count) {
    fixed_ = std::max(0, count);
    // By pixels, what passes under the strip has scrolled out of view.
    if (fixed_ > 0) setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    syncStrip();
}

QHeaderView* TableGrid::fixedHeader() const { return strip_->horizontalHeader(); }

// The grid goes first, as its new selection model is the one to share. The strip's setModel then
// makes a selection model of its own, which is replaced and deleted here. When the same model is
// set again, both views may already share one, and the comparison with `own` keeps that one from
// being deleted.
void TableGrid::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    strip_->setModel(model);
    QItemSelectionModel* own = strip_->selectionModel();
    if (model && selectionModel()) {
        strip_->setSelectionModel(selectionModel());
        if (own && own != selectionModel()) own->deleteLater();
    }
    syncStrip();
}

void TableGrid::setSelectionModel(QItemSelectionModel* selectionModel) {
    QTableView::setSelectionModel(selectionModel);
    // The strip draws the grid's selection; while the grid takes a new model it has not got it yet.
    if (selectionModel && strip_->model() == selectionModel->model()) strip_->setSelectionModel(selectionModel);
}

// A hidden column adds nothing, its width being 0: three fixed columns of 40, hidden and 120 give
// 160.
int TableGrid::fixedWidth() const {
    const int columns = model() ? std::min(fixed_, model()->columnCount(rootIndex())) : 0;
    int width = 0;
    for (int c = 0; c < columns; ++c) width += columnWidth(c);
    return width;
}

// The base class places the viewport and headers first; syncStrip reads their geometry.
void TableGrid::updateGeometries() {
    QTableView::updateGeometries();
    syncStrip();
}

// syncing_ stops a step below that leads back here from starting a second pass, so every way out
// must clear it. Values are mostly compared before they are set, to spare the strip a new layout
// when nothing changed.
void TableGrid::syncStrip() {
    if (syncing_) return;
    syncing_ = true;
    const int columns = model() ? model()->columnCount(rootIndex()) : 0;
    if (fixed_ == 0 || columns == 0) {
        strip_->hide();
        syncing_ = false;
        return;
    }
    // With 2 fixed columns of 5, columns 0 and 1 are shown at the grid's widths and 2 to 4 are
    // hidden.
    for (int c = 0; c < columns; ++c) {
        const bool hidden = c >= fixed_ || isColumnHidden(c);
        if (strip_->isColumnHidden(c) != hidden) strip_->setColumnHidden(c, hidden);
        if (!hidden && strip_->columnWidth(c) != columnWidth(c)) strip_->setColumnWidth(c, columnWidth(c));
    }
    // The grid's look.
    if (strip_->showGrid() != showGrid()) strip_->setShowGrid(showGrid());
    if (strip_->gridStyle() != gridStyle()) strip_->setGridStyle(gridStyle());
    if (strip_->alternatingRowColors() != alternatingRowColors()) strip_->setAlternatingRowColors(alternatingRowColors());
    strip_->setWordWrap(wordWrap());
    strip_->setTextElideMode(textElideMode());
    strip_->setIconSize(iconSize());
    if (strip_->verticalScrollMode() != verticalScrollMode()) strip_->setVerticalScrollMode(verticalScrollMode());
    QHeaderView* rows = verticalHeader();
    QHeaderView* stripRows = strip_->verticalHeader();
    if (stripRows->minimumSectionSize() != rows->minimumSectionSize()) stripRows->setMinimumSectionSize(rows->minimumSectionSize());
    if (stripRows->defaultSectionSize() != rows->defaultSectionSize()) stripRows->setDefaultSectionSize(rows->defaultSectionSize());
    QHeaderView* header = horizontalHeader();
    QHeaderView* stripHeader = strip_->horizontalHeader();
    if (stripHeader->minimumSectionSize() != header->minimumSectionSize())
        stripHeader->setMinimumSectionSize(header->minimumSectionSize());
    if (stripHeader->defaultAlignment() != header->defaultAlignment()) stripHeader->setDefaultAlignment(header->defaultAlignment());
    if (stripHeader->isHidden() != header->isHidden()) stripHeader->setHidden(header->isHidden());
    // With headers of equal height the first row starts at the same y in both views.
    if (!header->isHidden() && stripHeader->height() != header->height()) stripHeader->setFixedHeight(header->height());

    // Over the left of the cells and of the header, so the strip's cells stand where the grid's would.
    const QRect cells = viewport()->geometry();
    const int top = header->isHidden() ? cells.top() : header->geometry().top();
    // In the grid's coordinates. QRect::bottom() is the last row inside, hence the + 1: a header
    // at 1, 24 high, over cells from 25 to 224 gives a height of 224. The width is cut to the
    // viewport's, so the strip does not cover the vertical scroll bar.
    const QRect place(cells.left(), top, std::min(fixedWidth(), cells.width()), cells.bottom() + 1 - top);
    if (strip_->geometry() != place) strip_->setGeometry(place);
    if (strip_->isHidden()) {
        strip_->show();
        strip_->raise();
    }
    // Last, because the scroll mode, sizes and geometry set above decide the range of the strip's
    // bar.
    strip_->verticalScrollBar()->setValue(verticalScrollBar()->value());
    syncing_ = false;
}

// The strip starts at the viewport's left edge, so the same x serves both. isHidden() is asked,
// not isVisible(), which would also be false while the grid itself is not shown.
QModelIndex TableGrid::indexAt(const QPoint& p) const {
    if (!strip_->isHidden() && p.x() >= 0 && p.x() < strip_->width()) {
        // The strip never scrolls sideways: its columns stand where it draws them.
        const int column = strip_->columnAt(p.x());
        const int row = rowAt(p.y());
        return column < 0 || row < 0 ? QModelIndex() : model()->index(row, column, rootIndex());
    }
    return QTableView::indexAt(p);
}

// Only the left edge is corrected. With the grid scrolled by 300, a fixed column at 40 comes from
// the base class at -260 and is moved back to 40.
QRect TableGrid::visualRect(const QModelIndex& index) const {
    QRect r = QTableView::visualRect(index);
    if (isFixed(index) && !strip_->isHidden() && r.isValid()) r.moveLeft(strip_->columnViewportPosition(index.column()));
    return r;
}

void TableGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (strip_->isHidden() || !index.isValid() || isColumnHidden(index.column())) {
        QTableView::scrollTo(index, hint);
        return;
    }
    QScrollBar* bar = horizontalScrollBar();
    // The base class knows nothing of the covered width, so its sideways move is replaced by one
    // counted from this value.
    const int was = bar->value();
    QTableView::scrollTo(index, hint);  // the rows; sideways as below
    if (isFixed(index)) {
        bar->setValue(was);
        return;
    }
    // Beside the strip the scrolling columns show from `was` on, `room` wide.
    const int room = viewport()->width() - fixedWidth();
    // The bar value that puts the column right beside the strip. With 100 fixed, a viewport of 500
    // and a column at 400, `at` is 300 and `room` 400.
    const int at = horizontalHeader()->sectionPosition(index.column()) - fixedWidth();
    const int width = columnWidth(index.column());
    // The least move that shows the whole column; one wider than the room shows its left end. In
    // the same numbers, from 0 a column at 700, 80 wide, has `at` 600 and moves the bar to 280, so
    // it ends at the viewport's right edge.
    int to = was;
    if (hint == PositionAtCenter) to = at - (room - width) / 2;
    else if (at < was || width > room) to = at;
    else if (at + width > was + room) to = at + width - room;
    bar->setValue(to);
}

// Walks the header's visual order, so columns the user has moved are met as they stand on screen,
// while c < fixed_ tests the model's column number.
QModelIndex TableGrid::scrollingCellOf(int row, bool first) const {
    const int columns = model() ? model()->columnCount(rootIndex()) : 0;
    for (int k = 0; k < columns; ++k) {
        const int c = horizontalHeader()->logicalIndex(first ? k : columns - 1 - k);
        if (c < fixed_ || isColumnHidden(c)) continue;
        const QModelIndex i = model()->index(row, c, rootIndex());
        if (i.flags() & Qt::ItemIsEnabled) return i;
    }
    return {};
}

QModelIndex TableGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex from = currentIndex();
    const QModelIndex to = QTableView::moveCursor(action, modifiers);
    // A cell that is not enabled is never made current (the first cell a grid without a current
    // one offers when it takes the focus, say).
    if (!isFixed(to) || !(to.flags() & Qt::ItemIsEnabled)) return to;
    // Keys pass over the fixed columns: left stops beside them, back goes on from the row above.
    const bool fromScrolling = from.isValid() && !isFixed(from);
    // The base class has stepped onto a fixed cell; staying put is the end of the way left.
    if (action == MoveLeft && fromScrolling) return from;
    // Rows that are hidden or have no enabled scrolling cell are skipped; at the top the current
    // cell stays.
    if (action == MovePrevious && fromScrolling) {
        for (int r = from.row() - 1; r >= 0; --r) {
            if (isRowHidden(r)) continue;
            const QModelIndex last = scrollingCellOf(r, false);
            if (last.isValid()) return last;
        }
        return from;
    }
    // For the other actions the row the base class reached is kept: Next from the last cell of row
    // 3 lands on row 4, column 0, and goes on to the first scrolling cell there.
    const QModelIndex first = scrollingCellOf(to.row(), true);
    return first.isValid() ? first : from;
}

void TableGrid::mousePressEvent(QMouseEvent* e) {
    // A fixed cell pressed becomes neither current nor selected.
    if (isFixed(indexAt(e->position().toPoint()))) {
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

void TableGrid::mouseMoveEvent(QMouseEvent* e) {
    // A drag over the fixed columns reaches the first scrolling cell beside them, no further.
    const qreal x = e->position().x();
    if (strip_->isHidden() || x < 0 || x >= strip_->width()) {
        QTableView::mouseMoveEvent(e);
        return;
    }
    // The strip covers x from 0 to width - 1, so its width is the first x beside it: over a strip
    // of 160, a move at 90 counts as 160. y is kept, so the drag still follows the rows.
    QMouseEvent beside(e->type(), QPointF(strip_->width(), e->position().y()), e->scenePosition(), e->globalPosition(),
                       e->button(), e->buttons(), e->modifiers(), e->pointingDevice());
    beside.setTimestamp(e->timestamp());
    QTableView::mouseMoveEvent(&beside);
    // The sender looks at the original event, not at the copy.
    e->setAccepted(beside.isAccepted());
}

// Returning true keeps the strip from handling the event as well. sendEvent delivers before it
// returns, so the copies can live on the stack.
bool TableGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched != strip_->viewport()) return QTableView::eventFilter(watched, event);
    // What the mouse does on the strip, the grid's own cells get at the same place.
    const auto here = [this](const QPointF& onStrip) { return viewport()->mapFrom(this, strip_->viewport()->mapTo(this, onStrip)); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* m = static_cast<const QMouseEvent*>(event);
        QMouseEvent copy(m->type(), here(m->position()), m->scenePosition(), m->globalPosition(), m->button(), m->buttons(),
                         m->modifiers(), m->pointingDevice());
        copy.setTimestamp(m->timestamp());
        QCoreApplication::sendEvent(viewport(), &copy);
        return true;
    }
    // The grid does the scrolling and the strip follows through the connected bars.
    case QEvent::Wheel: {
        const auto* w = static_cast<const QWheelEvent*>(event);
        QWheelEvent copy(here(w->position()), w->globalPosition(), w->pixelDelta(), w->angleDelta(), w->buttons(),
                         w->modifiers(), w->phase(), w->inverted(), Qt::MouseEventNotSynthesized, w->pointingDevice());
        QCoreApplication::sendEvent(viewport(), &copy);
        return true;
    }
    case QEvent::ContextMenu: {
        const auto* c = static_cast<const QContextMenuEvent*>(event);
        QContextMenuEvent copy(c->reason(), here(QPointF(c->pos())).toPoint(), c->globalPos(), c->modifiers());
        QCoreApplication::sendEvent(viewport(), &copy);
        return true;
    }
    // The rest, painting among it, stays with the strip.
    default: return QTableView::eventFilter(watched, event);
    }
}

}  // namespace qv
