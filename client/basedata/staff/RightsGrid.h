#pragma once
// StringGrid1 of the staff editor: the rights matrix as a grid of 29 module
// rows by 10 operation columns behind the number and module-name columns,
// the header row holding the operation names. Every mouse press in it (cell,
// fixed cell or header, any button) toggles the current cell; a left press on
// an operation cell makes that cell current first, a right press then opens
// PopupMenu2 with the bulk marks. Cells are never edited. The number and
// module-name columns are fixed: they stay in view while the operation
// columns scroll.
#include <QAbstractTableModel>

#include "client/platform/widgets/grid/TableGrid.h"

class QAction;
class QMenu;

namespace qv {

class RightsMatrix;

class RightsGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    RightsGridModel(RightsMatrix* matrix, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // After a change of shape (set-up, group shown) and after marks changed.
    void reshape();
    void marksChanged();

private:
    RightsMatrix* matrix_;
};

class RightsGrid : public TableGrid {
    Q_OBJECT
public:
    RightsGrid(RightsMatrix* matrix, QWidget* parent);

    // The matrix changed shape or marks: the grid follows.
    void Refresh(bool shapeChanged);

    QMenu* PopupMenu2 = nullptr;
    QAction* N4 = nullptr;   // 添加所有权限
    QAction* N5 = nullptr;   // 清除所有权限
    QAction* N7 = nullptr;   // 添加本行所有权限
    QAction* N8 = nullptr;   // 清除本行所有权限
    QAction* N10 = nullptr;  // 添加本列所有权限
    QAction* N11 = nullptr;  // 清除本列所有权限

    // StringGrid1MouseDown: toggles the current cell; a right press opens the menu at `global`.
    void PressAt(Qt::MouseButton button, const QPoint& global);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    RightsMatrix* matrix_;
    RightsGridModel* model_;
};

}  // namespace qv
