#pragma once
// The grid's item view: uniform rows, no per-row widgets. Group rows and
// group footers are painted here across the columns; data rows by the
// delegate. Also the keyboard of line grids (Enter and Tab to the next cell,
// appending at the end) and the check boxes of the indicator.
#include <QHeaderView>
#include <QTreeView>
#include <functional>

#include "client/platform/widgets/grid/GridLook.h"

namespace qv {

class GridModel;

class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    GridHeader(const GridLook* look, QWidget* parent = nullptr);
    void setSelectAllState(Qt::CheckState s);
    Qt::CheckState selectAllState() const { return selectAll_; }
    QRect selectAllBox() const;  // in header coordinates, empty without check boxes

signals:
    void selectAllClicked();

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    const GridLook* look_;
    Qt::CheckState selectAll_ = Qt::Unchecked;
    bool pressedIndicator_ = false;
};

class GridView : public QTreeView {
    Q_OBJECT
public:
    GridView(const GridLook* look, QWidget* parent = nullptr);
    GridModel* gridModel() const;
    // Asked when Enter or Tab leaves the last cell of the last row of a grid that appends.
    std::function<bool()> appendRow;
    bool allowAppend = false;
    // The next or previous editable cell in reading order (invalid at the ends).
    QModelIndex neighbourCell(const QModelIndex& from, bool forward) const;
    QRect groupSignRect(const QRect& rowRect) const;
    using QTreeView::moveCursor;
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // The open cell editor's text is written into the row (posted) and the editor closed.
    void finishEditing();

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void drawGroupRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void drawGroupFooter(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    QModelIndex firstEditableIn(const QModelIndex& rowIndex, bool fromStart) const;
    const GridLook* look_;
};

}  // namespace qv
