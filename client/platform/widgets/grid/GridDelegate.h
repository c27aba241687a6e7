#pragma once
// Paints the grid's cells with its styles and makes the in-place editor of
// each editor kind. Enter in an editor posts the cell and moves to the next one.
#include <QStyledItemDelegate>

#include "client/platform/widgets/grid/GridLook.h"

namespace qv {

class GridModel;

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridDelegate(const GridLook* look, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void paintIndicator(QPainter* p, const QRect& r, int viewRow, bool selected, bool hasRecords) const;

signals:
    void editFailed(const QString& message);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    const GridLook* look_;
};

}  // namespace qv
