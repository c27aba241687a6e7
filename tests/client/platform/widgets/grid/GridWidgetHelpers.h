#pragma once
// Small helpers of the widget tests: clicking cells, finding the open editor,
// counting paints.
#include <QStyledItemDelegate>
#include <QWidget>

#include "client/platform/widgets/grid/DataGrid.h"

namespace gridtest {

QRect CellRect(qv::DataGrid& g, int viewRow, int modelColumn);
void ClickCell(qv::DataGrid& g, int viewRow, int modelColumn, Qt::KeyboardModifiers mods = {});
void ClickHeader(qv::DataGrid& g, int section);
// The in-place editor open in the grid, or null.
QWidget* OpenEditor(qv::DataGrid& g);
void PressEnter(QWidget* w);

// Forwards to the grid's own delegate and counts the cells it paints.
class CountingDelegate : public QStyledItemDelegate {
public:
    explicit CountingDelegate(QAbstractItemDelegate* inner, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), inner_(inner) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        ++paints;
        inner_->paint(p, o, i);
    }
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        ++hints;
        return inner_->sizeHint(o, i);
    }
    mutable int paints = 0;
    mutable int hints = 0;

private:
    QAbstractItemDelegate* inner_;
};

}  // namespace gridtest
