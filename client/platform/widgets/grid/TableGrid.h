#pragma once
// A grid of cells over any table model, as a string grid is: its leading fixed columns (a row's
// number and name, say) stay in view at the left while the other columns scroll sideways, and
// move up and down with their rows.
//
// The fixed cells are drawn by the grid's own delegates, in a strip laid over the left of the
// grid with a header of its own; the grid scrolls sideways by pixels, and what passes under the
// strip has scrolled out of view. A fixed cell is never made current by a press, a drag or a
// key: keys and scrollTo pass over the fixed columns and bring a cell into view beside the
// strip. A mouse press, move, release, double click, wheel turn or context menu on the strip's
// cells reaches the grid's own viewport at the same place, where indexAt and visualRect name the
// fixed cell drawn there; a press on the strip's header reaches fixedHeader() only.
#include <QTableView>

class QHeaderView;

namespace qv {

class TableGrid : public QTableView {
    Q_OBJECT
public:
    explicit TableGrid(QWidget* parent = nullptr);

    // The leading columns that stay in view; 0 (the default) fixes none.
    void setFixedColumnCount(int count);
    int fixedColumnCount() const { return fixed_; }
    // The header above the fixed columns.
    QHeaderView* fixedHeader() const;

    void setModel(QAbstractItemModel* model) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    QModelIndex indexAt(const QPoint& p) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isFixed(const QModelIndex& index) const { return index.isValid() && index.column() < fixed_; }
    // The width of the visible fixed columns.
    int fixedWidth() const;
    // The strip takes the grid's columns, rows, look and place.
    void syncStrip();
    // The first (or last) scrolling cell of the row that keys may move to; invalid when none.
    QModelIndex scrollingCellOf(int row, bool first) const;

    QTableView* strip_;
    int fixed_ = 0;
    bool syncing_ = false;
};

}  // namespace qv
