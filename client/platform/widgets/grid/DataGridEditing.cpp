/*
 * Adds lines to the grid's table, takes an untouched new line away again, and runs the pop-up
 * pickers of popup columns. An appended row is posted first and then remembered with its values;
 * the undo compares against that snapshot and removes the row only if nothing differs. Pickers
 * live in frames kept per popup index, so setPopupControl must have run for an index before a cell
 * can open it. The editor that last opened a popup is remembered, which lets the code move on to
 * the next cell or show the picker again.
 */
#include <QFrame>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridDelegate.h"
#include "client/platform/widgets/grid/GridEditors.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"

// The grid's editing: error messages, appending lines, and the popups of popup columns.
namespace qv {

namespace {
// What a popup frame adds around its control: its border and its layout's margins.
QSize PopupChrome(const QFrame* host) {
    // With a frame width of 1 and margins of 1, each direction gains 2 + 1 + 1 = 4 pixels. The
    // host must already have its layout.
    const QMargins m = host->layout()->contentsMargins();
    const int border = 2 * host->frameWidth();
    return {border + m.left() + m.right(), border + m.top() + m.bottom()};
}
}  // namespace

// ---------------------------------------------------------------- editing

void DataGrid::reportEditError(const QString& msg) {
    // Emitted before the check, so listeners get the message even when message boxes are switched
    // off.
    emit editFailed(msg);
    if (!showEditErrors_ || msg.isEmpty()) return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("提示"), msg, QMessageBox::Ok, this);
    // open() returns at once, so the box has to outlive this call and delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool DataGrid::appendRow() {
    MemTable* t = table();
    if (!t || !t->isOpen()) {
        reportEditError(QStringLiteral("表格还没有数据，不能添加行"));
        return false;
    }
    try {
        t->append();
        if (newRowDefaults) newRowDefaults(*t);
        t->post();
    } catch (const std::exception& e) {
        // Undoes the half-made row, whether append, the defaults or post threw. A second exception
        // from cancel is swallowed so that the first message is the one reported.
        try {
            t->cancel();
        } catch (...) {
        }
        reportEditError(QString::fromUtf8(e.what()));
        return false;
    }
    // Marked only after post, so the snapshot holds the defaults as posted; cancelNewRow also
    // demands the Browse state.
    markNewRow();
    const int vr = model_->viewRowOfSource(t->recNo());
    emit rowAppended(vr);
    return vr >= 0;
}

void DataGrid::markNewRow() {
    MemTable* t = table();
    newRow_ = -1;
    newRowValues_.clear();
    if (!t || !t->isOpen() || t->recNo() < 0) return;
    newRow_ = t->recNo();
    for (int f = 0; f < t->fieldCount(); ++f) newRowValues_.push_back(t->valueAt(newRow_, f));
}

// Returns false with the row still there if any condition fails, so a caller can let Escape do its
// usual work.
bool DataGrid::cancelNewRow() {
    MemTable* t = table();
    const int row = newRow_;
    if (!t || !t->isOpen() || row < 0 || t->state() != TableState::Browse || t->recNo() != row) return false;
    if (row >= t->recordCount() || t->rowStateAt(row) != RowState::Inserted) return false;
    // The snapshot is read by field index below, so a changed field count must stop here.
    if (static_cast<int>(newRowValues_.size()) != t->fieldCount()) return false;
    for (int f = 0; f < t->fieldCount(); ++f) {
        const Value& now = t->valueAt(row, f);
        const Value& was = newRowValues_[static_cast<size_t>(f)];
        // Two nulls count as equal, and null against 0 as a change; only two non-null values reach
        // CompareValues. A default quantity of 1 edited to 2 keeps the row, but edited back to 1
        // it can be cancelled again.
        if (IsNull(now) != IsNull(was) || (!IsNull(now) && MemTable::CompareValues(now, was) != 0)) return false;
    }
    // Forgotten before remove(), so the mark is gone even when that throws, and a repeated call
    // ends at row < 0.
    newRow_ = -1;
    newRowValues_.clear();
    closePopup();
    try {
        t->remove();
    } catch (const std::exception& e) {
        reportEditError(QString::fromUtf8(e.what()));
        return false;
    }
    emit newRowCancelled();
    return true;
}

bool DataGrid::editCell(int viewRow, int column) {
    // Model column 0 is the indicator, so grid column 0 is model column 1.
    const QModelIndex i = model_->indexOfViewRow(viewRow, column + 1);
    if (!i.isValid() || !(i.flags() & Qt::ItemIsEditable)) return false;
    view_->setFocus();
    view_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->edit(i);
    // A check box cell opens no editor, yet counts as a success.
    return view_->editing() || i.data(Qt::CheckStateRole).isValid();
}

void DataGrid::focusNextCell() {
    closePopup();
    view_->setFocus();
    if (popupEditor_) {
        // The EditNextItem hint leaves the step to the next cell to the view; without a popup
        // editor the code below makes that step itself.
        emit delegate_->closeEditor(popupEditor_, QAbstractItemDelegate::EditNextItem);
        popupEditor_ = nullptr;
        return;
    }
    const QModelIndex next = view_->neighbourCell(view_->currentIndex(), true);
    if (!next.isValid()) return;
    view_->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (look_.editable && (next.flags() & Qt::ItemIsEditable)) view_->edit(next);
}

void DataGrid::finishEditing() {
    closePopup();
    popupEditor_ = nullptr;
    view_->finishEditing();
}

// ---------------------------------------------------------------- popups

void DataGrid::setPopupControl(int index, QWidget* control) {
    // A reference into the map, so the frame made below is stored there and reused by later calls
    // for this index.
    QFrame*& host = popupHosts_[index];
    if (!host) {
        host = new QFrame(this, Qt::Popup);
        host->setFrameShape(QFrame::Box);
        auto* lay = new QVBoxLayout(host);
        lay->setContentsMargins(1, 1, 1, 1);
    }
    if (QWidget* old = popupControls_[index]; old && old != control) host->layout()->removeWidget(old);
    popupControls_[index] = control;
    if (control) {
        // Measured before the layout takes the control, since the layout then sizes it to the
        // frame.
        const QSize size = control->size().expandedTo(control->minimumSizeHint());
        host->layout()->addWidget(control);
        control->show();
        host->resize(size + PopupChrome(host));
    }
}

QWidget* DataGrid::popupControl(int index) const {
    // find() adds no empty entry for an unknown index, and the QPointer yields null once the
    // control has been destroyed.
    auto it = popupControls_.find(index);
    return it == popupControls_.end() ? nullptr : it->second.data();
}

void DataGrid::openPopup(GridPopupEdit* editor, const QModelIndex& index) {
    const int c = index.column() - 1;
    if (c < 0 || c >= columnCount()) return;
    const int which = columns()[static_cast<size_t>(c)].popupIndex;
    auto host = popupHosts_.find(which);
    QWidget* control = popupControl(which);
    if (host == popupHosts_.end() || !control) {
        reportEditError(QStringLiteral("“%1”没有可用的下拉选择").arg(columns()[static_cast<size_t>(c)].caption));
        return;
    }
    popupEditor_ = editor;
    QFrame* frame = host->second;
    // A control shared with a popup edit (one picker frame for the header and
    // the cells) went there while that edit's drop-down was open and came
    // back hidden and outside the layout: it is taken in again before each drop-down.
    if (control->parentWidget() != frame) control->setParent(frame);
    if (frame->layout()->indexOf(control) < 0) frame->layout()->addWidget(control);
    control->show();
    // Emitted before measuring and showing, so a handler can still fill or resize the picker.
    emit popupOpening(c, model_->viewRowOf(index), control);
    // The picker may have sized its panel for what it lists this time.
    const QSize wanted = control->size().expandedTo(control->minimumSizeHint()) + PopupChrome(frame);
    if (frame->size() != wanted) frame->resize(wanted);
    QPoint at = editor->mapToGlobal(QPoint(0, editor->height()));
    if (const QScreen* s = editor->screen()) {
        const QRect avail = s->availableGeometry();
        // Flips above the cell when there is no room below: with a bottom of 1079, an editor at y
        // 1000 and 24 high, and a frame of 200, 1024 + 200 is too far, so y becomes 800.
        if (at.y() + frame->height() > avail.bottom()) at.setY(editor->mapToGlobal(QPoint(0, 0)).y() - frame->height());
        if (at.x() + frame->width() > avail.right()) at.setX(avail.right() - frame->width());
        // Applied last, so a frame wider than the screen keeps its left edge in view.
        at.setX(std::max(at.x(), avail.left()));
    }
    frame->move(at);
    frame->show();
    control->setFocus();
}

bool DataGrid::reopenPopup() {
    const QModelIndex at = view_->currentIndex();
    if (!at.isValid()) return false;
    const auto shownEditor = [this]() -> GridPopupEdit* {
        for (GridPopupEdit* e : view_->viewport()->findChildren<GridPopupEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    };
    if (!popupEditor_ || !popupEditor_->isVisible()) {
        // A modal window took the focus: the cell's editor may have been replaced or closed.
        popupEditor_ = shownEditor();
        // Editing starts afresh only if no visible editor was found and the cell allows it.
        if (!popupEditor_ && (at.flags() & Qt::ItemIsEditable)) {
            view_->setFocus();
            view_->edit(at);
            popupEditor_ = shownEditor();
        }
        if (!popupEditor_) return false;
    }
    openPopup(popupEditor_, at);
    // openPopup can return without showing anything, for instance when the column has no control,
    // so the real state is asked.
    return popupVisible();
}

void DataGrid::closePopup() {
    // Frames are hidden, not destroyed, and keep their controls for the next opening.
    for (auto& [i, host] : popupHosts_)
        if (host->isVisible()) host->hide();
}

bool DataGrid::popupVisible() const {
    for (const auto& [i, host] : popupHosts_)
        if (host->isVisible()) return true;
    return false;
}

}  // namespace qv
