/*
 * Shows a RightsMatrix as a table and turns mouse presses and menu commands into calls on it. The
 * matrix holds all the data: the model only reads it, with matrix row 0 as the header and model
 * row n as matrix row n + 1. A left press on an operation cell first makes it current, which the
 * selection signal passes to SelectCell, and then PressAt lets the matrix act. After a change
 * Refresh(false) repaints the marks, while Refresh(true) is needed when the numbers of rows or
 * columns may have changed.
 */
#include "client/basedata/staff/RightsGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <functional>

#include "client/basedata/staff/RightsMatrix.h"

namespace qv {

namespace {

// DrawRightsCell: the number column centred, module names left on the fixed
// colour, operation cells red and centred (bold unless current).
class RightsCellDelegate : public QStyledItemDelegate {
public:
    RightsCellDelegate(RightsMatrix* matrix, QObject* parent) : QStyledItemDelegate(parent), matrix_(matrix) {}

    // Draws the whole cell without calling the base class, so the style's selection and focus
    // marks do not appear; the dotted frame stands for them.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect r = option.rect;
        const QString text = index.data(Qt::DisplayRole).toString();
        const int col = index.column();
        // The painter is shared by the cells drawn after this one, so pen and font are restored at
        // the end.
        p->save();
        if (col < matrix_->fixedColumns()) {
            // Fixed cells are never enabled items: they take the active colours all the same.
            p->fillRect(r, option.palette.color(QPalette::Active, QPalette::Button));
            p->setPen(option.palette.color(QPalette::Active, QPalette::ButtonText));
            const Qt::Alignment align = col == 0 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
            // Names start 3 pixels in from the left edge, while the number column uses its full
            // width for centring.
            p->drawText(r.adjusted(col == 0 ? 0 : 3, 0, 0, 0), align | Qt::TextSingleLine, text);
        } else {
            // The matrix is asked for the current cell, not the view's state, so the cell drawn as
            // current is the one a press acts on.
            const bool current = matrix_->currentColumn() == col && matrix_->currentRow() == index.row() + 1;
            p->fillRect(r, option.palette.color(QPalette::Active, QPalette::Base));
            QFont f = option.font;
            f.setBold(!current);
            p->setFont(f);
            p->setPen(Qt::red);
            p->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
            if (current) {
                QPen pen(option.palette.color(QPalette::Active, QPalette::Text));
                pen.setStyle(Qt::DotLine);
                p->setPen(pen);
                // A one-pixel outline reaches one pixel beyond the rectangle's width, hence -2 and
                // not -1: a cell 25 wide gets a frame over pixels 1 to 23, leaving one pixel free
                // on each side.
                p->drawRect(r.adjusted(1, 1, -2, -2));
            }
        }
        p->restore();
    }

private:
    RightsMatrix* matrix_;
};

}  // namespace

RightsGridModel::RightsGridModel(RightsMatrix* matrix, QObject* parent) : QAbstractTableModel(parent), matrix_(matrix) {}

int RightsGridModel::rowCount(const QModelIndex& parent) const {
    // The header row is not counted, so 12 matrix rows give 11 here. A matrix without rows would
    // give -1, which max turns into 0. A valid parent has no children because the table is flat.
    return parent.isValid() ? 0 : std::max(0, matrix_->rowCount() - 1);
}

int RightsGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : matrix_->columnCount(); }

QVariant RightsGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return matrix_->cell(index.column(), index.row() + 1);
    return {};
}

QVariant RightsGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return matrix_->cell(section, 0);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags RightsGridModel::flags(const QModelIndex& index) const {
    // Fixed columns are never current; operation cells are selected, never edited.
    if (!index.isValid() || index.column() < matrix_->fixedColumns()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// The matrix has already changed when this runs; the pair of calls only tells the views to read
// everything again. They drop their current cell and selection in doing so.
void RightsGridModel::reshape() {
    beginResetModel();
    endResetModel();
}

void RightsGridModel::marksChanged() {
    // An empty table has no first or last cell to name in the signal. Unlike reshape, this keeps
    // the view's current cell.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

RightsGrid::RightsGrid(RightsMatrix* matrix, QWidget* parent)
    : TableGrid(parent), matrix_(matrix), model_(new RightsGridModel(matrix, this)) {
    setObjectName(QStringLiteral("StringGrid1"));
    setModel(model_);
    setItemDelegate(new RightsCellDelegate(matrix, this));
    setToolTip(QStringLiteral("单击右键批量处理"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    // The menu is opened by PressAt on the right press, so the view must not react to context menu
    // events as well.
    setContextMenuPolicy(Qt::NoContextMenu);
    setShowGrid(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(10);  // the number column is 25 wide
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setFixedHeight(20);
    // Presses on a header go to that header's viewport and never reach mousePressEvent, so both
    // headers are watched through eventFilter.
    horizontalHeader()->viewport()->installEventFilter(this);
    fixedHeader()->viewport()->installEventFilter(this);
    BuildMenu();
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to the earlier one would stay silent.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now, const QModelIndex&) {
        // A reset leaves no valid current index; it is ignored, so the matrix is not given a cell
        // that does not exist. The full repaint covers both the cell left and the cell entered,
        // whose looks change.
        if (now.isValid()) matrix_->SelectCell(now.column(), now.row() + 1);
        viewport()->update();
    });
    Refresh(true);
}

void RightsGrid::BuildMenu() {
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // The action keeps its own copy of run, because the parameter is gone once the menu is built.
    // Refreshing here spares each command from doing so.
    auto item = [this](const char* name, const QString& text, std::function<void()> run) {
        QAction* a = PopupMenu2->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, run] {
            run();
            Refresh(false);
        });
        return a;
    };
    N4 = item("N4", QStringLiteral("添加所有权限"), [this] { matrix_->MarkAllRights(true); });
    N5 = item("N5", QStringLiteral("清除所有权限"), [this] { matrix_->MarkAllRights(false); });
    PopupMenu2->addSeparator()->setObjectName(QStringLiteral("N6"));
    // The row and column commands pass no position. The matrix has to know it from the last
    // SelectCell, and a right press does not move the current cell.
    N7 = item("N7", QStringLiteral("添加本行所有权限"), [this] { matrix_->MarkRowRights(true); });
    N8 = item("N8", QStringLiteral("清除本行所有权限"), [this] { matrix_->MarkRowRights(false); });
    PopupMenu2->addSeparator()->setObjectName(QStringLiteral("N9"));
    N10 = item("N10", QStringLiteral("添加本列所有权限"), [this] { matrix_->MarkColumnRights(true); });
    N11 = item("N11", QStringLiteral("清除本列所有权限"), [this] { matrix_->MarkColumnRights(false); });
}

void RightsGrid::Refresh(bool shapeChanged) {
    if (!shapeChanged) {
        model_->marksChanged();
        viewport()->update();
        return;
    }
    model_->reshape();
    // Widths are set after the reset, when the header has the new number of sections.
    for (int c = 0; c < model_->columnCount(); ++c) setColumnWidth(c, RightsMatrix::ColumnWidth(c));
    setFixedColumnCount(matrix_->fixedColumns());
}

void RightsGrid::PressAt(Qt::MouseButton button, const QPoint& global) {
    // The matrix receives neither button nor position; it reports whether the marks need
    // repainting. This runs before the menu opens, for whichever button was pressed.
    if (matrix_->Press()) Refresh(false);
    if (button == Qt::RightButton) PopupMenu2->popup(global);
}

void RightsGrid::mousePressEvent(QMouseEvent* e) {
    const QModelIndex at = indexAt(e->position().toPoint());
    // Only a left press on an operation cell moves the current cell, before the toggle.
    if (e->button() == Qt::LeftButton && at.isValid() && at.column() >= matrix_->fixedColumns())
        TableGrid::mousePressEvent(e);
    // Comes after the base call, which has moved the current cell by now: a left press on model
    // row 4, column 5 leads to SelectCell(5, 5) if that column is not fixed, and then to Press.
    PressAt(e->button(), e->globalPosition().toPoint());
}

// The cell need not be moved again, since the first press of the pair has already done that where
// it applies.
void RightsGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    // The window system delivers the second press of a double click as this event: one more press.
    PressAt(e->button(), e->globalPosition().toPoint());
}

bool RightsGrid::eventFilter(QObject* watched, QEvent* event) {
    // Double clicks count here too, so two quick presses on a header act twice, as they do on the
    // cells. Returning true keeps the press from the header's own handling.
    if ((watched == horizontalHeader()->viewport() || watched == fixedHeader()->viewport()) &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        auto* m = static_cast<QMouseEvent*>(event);
        PressAt(m->button(), m->globalPosition().toPoint());
        return true;
    }
    return TableGrid::eventFilter(watched, event);
}

}  // namespace qv
