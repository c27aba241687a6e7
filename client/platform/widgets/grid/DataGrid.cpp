/*
 * Joins a model, a view with its header and delegate, and a footer into one grid. Two row
 * numberings meet here: view rows as sorted and grouped, and source rows of the table. Grid
 * columns start at 0, while section 0 of the view is the indicator, hence the many steps of 1.
 * Focus travels both ways between view and table, with syncing_ stopping the echo. A model reset
 * passes through onAboutToReset() and onReset(), which carry the open groups over, while reorder()
 * carries selection and focus.
 */
#include "client/platform/widgets/grid/DataGrid.h"

#include <numeric>

#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "client/platform/widgets/grid/GridDelegate.h"
#include "client/platform/widgets/grid/GridFooter.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"

namespace qv {

DataGrid::DataGrid(QWidget* parent) : QWidget(parent) {
    model_ = new GridModel(this);
    // View, delegate and footer hold a pointer to the same look_, so a changed setting reaches
    // them all at the next repaint.
    view_ = new GridView(&look_, this);
    delegate_ = new GridDelegate(&look_, view_);
    view_->setItemDelegate(delegate_);
    view_->setModel(model_);
    footer_ = new GridFooter(&look_, view_, this);
    footer_->hide();
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(view_, 1);
    lay->addWidget(footer_);
    setFocusProxy(view_);

    // These run as direct calls, so cancelNewRow() and appendRow() can hand their result straight
    // back to the caller.
    look_.openPopup = [this](GridPopupEdit* e, const QModelIndex& i) { openPopup(e, i); };
    look_.cancelNewRow = [this] { return cancelNewRow(); };
    view_->appendRow = [this] { return appendRow(); };
    auto* header = static_cast<GridHeader*>(view_->header());
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::onHeaderClicked);
    connect(header, &GridHeader::selectAllClicked, this, &DataGrid::onSelectAllClicked);
    // Remembers only widths that the user drags: applyingWidths_ shuts out those set by code, and
    // section 0 is the indicator. Dragging section 3 writes widths_[2].
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (applyingWidths_ || logical < 1 || logical > static_cast<int>(widths_.size())) return;
        widths_[static_cast<size_t>(logical - 1)] = size;
    });
    // The view gets its selection model from setModel(), so these connections must come after that
    // call.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateSelectAllState();
        emit selectionChanged();
    });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DataGrid::onCurrentChanged);
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        const int vr = model_->viewRowOf(i);
        if (vr >= 0) emit rowDoubleClicked(vr);
    });
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::onAboutToReset);
    connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::onReset);
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
        updateIndicatorWidth();
        updateSelectAllState();
    });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        updateIndicatorWidth();
        updateSelectAllState();
    });
    connect(model_, &GridModel::summariesChanged, footer_, qOverload<>(&QWidget::update));
    connect(model_, &GridModel::editFailed, this, &DataGrid::reportEditError);
    connect(delegate_, &GridDelegate::editFailed, this, &DataGrid::reportEditError);
    applyLook();
    updateIndicatorWidth();
}

DataGrid::~DataGrid() = default;

// The old model is disconnected first, or its current row would go on moving the focus of this
// grid. With null no new connection is made.
void DataGrid::setSourceModel(MemTableModel* model) {
    if (source_) disconnect(source_, &MemTableModel::currentRowChanged, this, &DataGrid::onTableCurrentChanged);
    source_ = model;
    model_->setSourceModel(model);
    if (source_) connect(source_, &MemTableModel::currentRowChanged, this, &DataGrid::onTableCurrentChanged);
}

MemTableModel* DataGrid::sourceModel() const { return source_; }
MemTable* DataGrid::table() const { return model_->table(); }

// ---------------------------------------------------------------- columns

void DataGrid::setColumns(std::vector<GridColumnSpec> columns) {
    // The widths are read from the ordered list, so that an index means the same column in widths_
    // and in the model. They must be in place before the model takes the columns, because
    // onReset() applies them.
    columns = OrderedVisibleColumns(std::move(columns));
    widths_.clear();
    for (const auto& c : columns) widths_.push_back(c.width);
    expandedKeys_.clear();
    model_->setColumns(std::move(columns));
}

const std::vector<GridColumnSpec>& DataGrid::columns() const { return model_->columns(); }
int DataGrid::columnCount() const { return model_->gridColumnCount(); }

// Ignores case and returns the first match, or -1.
int DataGrid::columnOfField(const QString& field) const {
    const auto& cols = columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

// The width on screen. With automatic widths it can differ from the stored one in widths_.
int DataGrid::columnWidth(int column) const { return view_->columnWidth(column + 1); }

// Stores the wanted width. With automatic widths it acts as a weight, and the column gets its
// share of the room.
void DataGrid::setColumnWidth(int column, int px) {
    if (column < 0 || column >= static_cast<int>(widths_.size())) return;
    widths_[static_cast<size_t>(column)] = px;
    applyColumnWidths();
}

void DataGrid::setImages(std::vector<QPixmap> images) { model_->setImages(std::move(images)); }

void DataGrid::applyColumnWidths() {
    applyingWidths_ = true;
    view_->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    std::vector<int> shown = widths_;
    const int total = std::accumulate(widths_.begin(), widths_.end(), 0);
    const int room = view_->viewport()->width() - view_->columnWidth(0);
    // Shares are dealt out only when there are more than 8 px per column, so three columns need
    // over 24 px. With less room, or when the stored widths sum to 0, the stored widths are used
    // as they are.
    if (autoWidth_ && total > 0 && room > static_cast<int>(widths_.size()) * 8) {
        // Each column its share of the room; the last one takes what rounding left.
        int used = 0;
        // Widths 100, 50 and 50 in a room of 301 become 150, 75 and 301 - 225 = 76, so the columns
        // fill the room exactly. The 64-bit product keeps large widths from overflowing.
        for (size_t c = 0; c < shown.size(); ++c) {
            shown[c] = c + 1 == shown.size() ? room - used
                                             : static_cast<int>(static_cast<int64_t>(widths_[c]) * room / total);
            used += shown[c];
        }
    }
    for (size_t c = 0; c < shown.size(); ++c) view_->setColumnWidth(static_cast<int>(c) + 1, shown[c]);
    applyingWidths_ = false;
    // Must come after the loop, since this call switches applyingWidths_ off itself.
    updateIndicatorWidth();
    // Wrapped text takes other heights at other widths.
    if (look_.rowsFitText) view_->doItemsLayout();
}

void DataGrid::setRowsFitText(bool on) {
    if (look_.rowsFitText == on) return;
    look_.rowsFitText = on;
    // With uniform heights the view measures one row and uses that height for the rest, so this
    // must be off while rows fit their text.
    view_->setUniformRowHeights(!on);
    view_->doItemsLayout();
    view_->viewport()->update();
}

void DataGrid::setAutoColumnWidth(bool on) {
    if (autoWidth_ == on) return;
    autoWidth_ = on;
    // The viewport is watched only in this mode, as stored widths do not depend on its size.
    if (on) view_->viewport()->installEventFilter(this);
    else view_->viewport()->removeEventFilter(this);
    view_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    applyColumnWidths();
}

// The event is still passed on, so the viewport handles its own resize as well.
bool DataGrid::eventFilter(QObject* watched, QEvent* event) {
    if (autoWidth_ && watched == view_->viewport() && event->type() == QEvent::Resize) applyColumnWidths();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- options

void DataGrid::setIndicatorWidth(int px) {
    // At least 1, because 0 in this field stands for the fitted width.
    indicatorFixed_ = std::max(px, 1);
    updateIndicatorWidth();
}

void DataGrid::setIndicatorFitted() {
    indicatorFixed_ = 0;
    updateIndicatorWidth();
}

int DataGrid::indicatorWidth() const { return view_->columnWidth(0); }

void DataGrid::setIndicatorVisible(bool on) {
    // Remembered apart from the view, because a model reset shows the column again and onReset()
    // has to hide it once more. The other columns are then laid out anew in the changed room.
    indicatorVisible_ = on;
    view_->setColumnHidden(0, !on);
    applyColumnWidths();
}

void DataGrid::updateIndicatorWidth() {
    // Wide enough for "序号", the largest row number and the check box beside
    // them; a fixed width only ever adds room, so nothing in the column is cut.
    const QFontMetrics bold(GridFont(true)), header(look_.styles.header.font);
    // An empty grid is measured as if it had row 1.
    int fits = std::max(bold.horizontalAdvance(QString::number(std::max(rowCount(), 1))),
                        header.horizontalAdvance(QStringLiteral("序号")));
    // Adds 8 px of air and 17 for a check box. A text 30 px wide with check boxes needs 55, so a
    // fixed width of 50 still gives 55, and one of 80 gives 80.
    fits += 8;
    if (look_.checkBoxes) fits += 17;
    const int w = std::max(indicatorFixed_, fits);
    applyingWidths_ = true;
    if (view_->columnWidth(0) != w) view_->setColumnWidth(0, w);
    applyingWidths_ = false;
}

void DataGrid::setCheckBoxSelection(bool on) {
    look_.checkBoxes = on;
    updateIndicatorWidth();
    view_->viewport()->update();
    view_->header()->viewport()->update();
}

// The look and the model each keep their own flag, so both are set here. Tab moves from cell to
// cell only while editing is on.
void DataGrid::setEditable(bool on) {
    look_.editable = on;
    model_->setEditable(on);
    view_->setTabKeyNavigation(on);
    view_->setEditTriggers(on ? (QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                 QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed)
                              : QAbstractItemView::NoEditTriggers);
    view_->viewport()->update();
}

void DataGrid::setAllowAppend(bool on) { view_->allowAppend = on; }

void DataGrid::setSortByDisplayText(bool on) {
    reorder([&] { model_->setSortByDisplayText(on); });
}

void DataGrid::setFooterVisible(bool on) { footer_->setVisible(on); }
// Asks for the footer's own setting. isVisible() would be false whenever the grid itself is not on
// screen.
bool DataGrid::footerVisible() const { return !footer_->isHidden(); }

void DataGrid::setNoDataText(const QString& text) {
    look_.noDataText = text;
    view_->viewport()->update();
}

void DataGrid::setStyles(const GridStyles& styles) {
    look_.styles = styles;
    applyLook();
}

// The row height comes from the tallest of the four content fonts, so a selected or striped row is
// not cut. A tallest font of 15 px gives rows of 21 and a footer of 25.
void DataGrid::applyLook() {
    const GridStyles& s = look_.styles;
    int h = 0;
    for (const QFont* f : {&s.content.font, &s.contentEven.font, &s.contentOdd.font, &s.selection.font})
        h = std::max(h, QFontMetrics(*f).height());
    look_.rowHeight = h + 6;
    view_->setFont(s.content.font);
    view_->header()->setFont(s.header.font);
    model_->setHeaderLook(s.header.font, s.header.text);
    footer_->setFixedHeight(look_.rowHeight + 4);
    // Uniform rows take their height from the first row: ask again.
    view_->doItemsLayout();
    view_->viewport()->update();
    footer_->update();
    updateIndicatorWidth();
}

// ---------------------------------------------------------------- sorting and grouping

void DataGrid::reorder(const std::function<void()>& change) {
    // Runs a change that renumbers the view rows, then puts selection and focus back on the same
    // source rows. Both are noted as source rows beforehand, because view row numbers mean
    // something else afterwards. Rows that the model no longer shows drop out of the selection.
    QVector<int> sel;
    for (int vr : selectedRows()) sel << model_->sourceRow(vr);
    const int cur = model_->sourceRow(focusedRow());
    const int col = focusedColumn();
    // Tells onReset() to open the same groups again even when keepExpanded_ is off.
    reordering_ = true;
    change();
    reordering_ = false;
    if (sel.isEmpty() && cur < 0) return;
    std::vector<int> rows;
    for (int s : sel) {
        const int vr = model_->viewRowOfSource(s);
        if (vr >= 0) rows.push_back(vr);
    }
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    // Joins neighbouring rows into one range: rows 2, 3, 4 and 7 give 2-4 and 7. A range also ends
    // where the group changes, because a selection range must lie under one parent.
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1 && model_->groupOfViewRow(rows[j + 1]) == model_->groupOfViewRow(rows[i])) ++j;
        selection.select(model_->indexOfViewRow(rows[i], 0), model_->indexOfViewRow(rows[j], model_->columnCount() - 1));
        i = j + 1;
    }
    // While this is set, onCurrentChanged() does not move the table, which is already on the row
    // being focused.
    syncing_ = true;
    if (cur >= 0) {
        const int vr = model_->viewRowOfSource(cur);
        // The focus moves without touching the selection, and the whole selection is then set in
        // one step below. Without a focused column, the first grid column is used.
        if (vr >= 0) setCurrentQuietly(model_->indexOfViewRow(vr, std::max(col, 0) + 1), QItemSelectionModel::NoUpdate);
    }
    view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

// A click sorts ascending, and a second click on the same column turns the order round. Ctrl with
// a click only removes the sort, and only on the sorted column. The indicator section does
// nothing.
void DataGrid::onHeaderClicked(int section) {
    if (!sortingEnabled_ || section <= 0) return;
    const int col = section - 1;
    if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
        if (model_->sortColumn() == col) clearSort();
        return;
    }
    const bool asc = model_->sortColumn() == col && model_->sortOrder() == Qt::AscendingOrder;
    sortByColumn(col, asc ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void DataGrid::sortByColumn(int column, Qt::SortOrder order) {
    reorder([&] { model_->setSort(column, order); });
    // The arrow is set from what the model reports after the change, not from the arguments. With
    // no sort column it is hidden and its section set to -1.
    view_->header()->setSortIndicatorShown(model_->sortColumn() >= 0);
    if (model_->sortColumn() >= 0) view_->header()->setSortIndicator(model_->sortColumn() + 1, model_->sortOrder());
    else view_->header()->setSortIndicator(-1, Qt::AscendingOrder);
}

void DataGrid::clearSort() { sortByColumn(-1, Qt::AscendingOrder); }
int DataGrid::sortColumn() const { return model_->sortColumn(); }
Qt::SortOrder DataGrid::sortOrder() const { return model_->sortOrder(); }

void DataGrid::setGroupColumn(int column) {
    expandedKeys_.clear();
    allExpanded_ = false;
    reorder([&] { model_->setGroupColumn(column); });
}

int DataGrid::groupColumn() const { return model_->groupColumn(); }
int DataGrid::groupCount() const { return model_->groupCount(); }
QString DataGrid::groupText(int g) const { return g >= 0 && g < groupCount() ? model_->group(g).text : QString(); }
int DataGrid::groupRowCount(int g) const { return g >= 0 && g < groupCount() ? model_->group(g).count : 0; }
bool DataGrid::isGroupExpanded(int g) const { return view_->isExpanded(model_->groupIndex(g)); }
void DataGrid::setGroupExpanded(int g, bool expanded) { view_->setExpanded(model_->groupIndex(g), expanded); }
void DataGrid::expandAll() { view_->expandAll(); }
void DataGrid::collapseAll() { view_->collapseAll(); }

// Open groups are noted by key, because group numbers can change with the reset. allExpanded_ is
// kept besides, so that when all groups were open, groups with new keys are opened too. It is
// false when there are no groups.
void DataGrid::onAboutToReset() {
    expandedKeys_.clear();
    allExpanded_ = model_->groupCount() > 0;
    for (int g = 0; g < model_->groupCount(); ++g) {
        if (view_->isExpanded(model_->groupIndex(g))) expandedKeys_.insert(model_->group(g).key);
        else allExpanded_ = false;
    }
}

void DataGrid::onReset() {
    newRow_ = -1;  // other rows now
    // A reset of the model brings every column of the header back.
    if (view_->isColumnHidden(0) != !indicatorVisible_) view_->setColumnHidden(0, !indicatorVisible_);
    // The header's sections are set up anew by the reset, so the stored widths are applied again.
    applyColumnWidths();
    // A new sort keeps the open groups open; a reload only when the window asks for it.
    if ((keepExpanded_ || reordering_) && model_->grouped()) {
        if (allExpanded_) {
            view_->expandAll();
        } else {
            for (int g = 0; g < model_->groupCount(); ++g)
                if (expandedKeys_.contains(model_->group(g).key)) view_->expand(model_->groupIndex(g));
        }
    }
    updateSelectAllState();
    footer_->update();
}

// ---------------------------------------------------------------- updates

void DataGrid::beginUpdate() {
    // Calls may nest: only the outermost one freezes the model and stops painting.
    if (updateDepth_++ > 0) return;
    model_->setFrozen(true);
    view_->setUpdatesEnabled(false);
    footer_->setUpdatesEnabled(false);
}

void DataGrid::endUpdate() {
    // A call without a matching beginUpdate() does nothing, and inner calls only lower the count.
    if (updateDepth_ == 0 || --updateDepth_ > 0) return;
    model_->setFrozen(false);
    view_->setUpdatesEnabled(true);
    footer_->setUpdatesEnabled(true);
    // Moves of the table's current row were ignored while the model was frozen, so the focus
    // catches up here. This needs setFrozen(false) first.
    if (MemTable* t = table(); t && t->isOpen()) onTableCurrentChanged(t->recNo());
    updateIndicatorWidth();
    view_->viewport()->update();
    footer_->update();
}

// ---------------------------------------------------------------- rows and selection

int DataGrid::rowCount() const { return model_->viewRowCount(); }
int DataGrid::sourceRow(int viewRow) const { return model_->sourceRow(viewRow); }
int DataGrid::viewRowOfSource(int s) const { return model_->viewRowOfSource(s); }
int DataGrid::focusedRow() const { return model_->viewRowOf(view_->currentIndex()); }

int DataGrid::focusedColumn() const {
    const QModelIndex c = view_->currentIndex();
    return c.isValid() ? c.column() - 1 : -1;
}

void DataGrid::setFocusedRow(int viewRow, int column) {
    // A negative column keeps the focused one, or takes the first when none is focused.
    const QModelIndex i = model_->indexOfViewRow(viewRow, column >= 0 ? column + 1 : std::max(focusedColumn(), 0) + 1);
    if (!i.isValid()) return;
    // With check boxes the focus moves alone and the checked rows stay. Otherwise the focused row
    // becomes the only selected one.
    view_->selectionModel()->setCurrentIndex(i, look_.checkBoxes ? QItemSelectionModel::NoUpdate
                                                                 : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(i);
}

// A row that does not exist scrolls to the very top.
void DataGrid::setTopRow(int viewRow) {
    const QModelIndex i = model_->indexOfViewRow(viewRow, 0);
    if (i.isValid()) view_->scrollTo(i, QAbstractItemView::PositionAtTop);
    else view_->scrollToTop();
}

int DataGrid::topRow() const {
    const QModelIndex i = view_->indexAt(QPoint(1, 1));
    return model_->viewRowOf(i);
}

QVector<int> DataGrid::selectedRows() const {
    QVector<int> out;
    // Qt lists a row here only when all its columns are selected, which is why the ranges built in
    // this class run from the first column to the last.
    for (const QModelIndex& i : view_->selectionModel()->selectedRows(0)) {
        const int vr = model_->viewRowOf(i);
        if (vr >= 0) out << vr;
    }
    // The selection model gives rows in the order of its ranges, so they are sorted into view
    // order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Deleting rows in this order leaves the numbers of those still to come unchanged.
QVector<int> DataGrid::selectedRowsLastFirst() const {
    QVector<int> out = selectedRows();
    std::reverse(out.begin(), out.end());
    return out;
}

bool DataGrid::isRowSelected(int viewRow) const {
    const QModelIndex i = model_->indexOfViewRow(viewRow, 0);
    return i.isValid() && view_->selectionModel()->isRowSelected(i.row(), i.parent());
}

void DataGrid::selectRow(int viewRow, bool selected) {
    const QModelIndex i = model_->indexOfViewRow(viewRow, 0);
    if (!i.isValid()) return;
    view_->selectionModel()->select(i, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                           QItemSelectionModel::Rows);
}

// Grouped rows need a range per group, since a range cannot cross parents. A group with first 5
// and count 3 gives rows 5 to 7, and an empty group is passed over.
void DataGrid::selectAllRows() {
    QItemSelection all;
    const int last = model_->columnCount() - 1;
    if (model_->grouped()) {
        for (int g = 0; g < model_->groupCount(); ++g) {
            const auto& grp = model_->group(g);
            if (grp.count > 0)
                all.select(model_->indexOfViewRow(grp.first, 0), model_->indexOfViewRow(grp.first + grp.count - 1, last));
        }
    } else if (rowCount() > 0) {
        all.select(model_->indexOfViewRow(0, 0), model_->indexOfViewRow(rowCount() - 1, last));
    }
    view_->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

void DataGrid::clearSelection() { view_->selectionModel()->clearSelection(); }

// The view takes the focus even when there are no rows. Unlike setFocusedRow(), this replaces the
// selection with the first row in check box mode too.
void DataGrid::selectFirstRow() {
    view_->setFocus();
    view_->scrollToTop();
    if (rowCount() == 0) return;
    const QModelIndex first = model_->indexOfViewRow(0, std::max(focusedColumn(), 0) + 1);
    view_->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(first);
}

void DataGrid::onSelectAllClicked() {
    if (!look_.checkBoxes) return;
    // Clears only when every row is selected. A partial selection is completed first, and an empty
    // grid never counts as all selected.
    const bool all = rowCount() > 0 && selectedRowCount() == rowCount();
    if (all) clearSelection();
    else selectAllRows();
}

// With 10 rows, 0 selected shows unchecked, 3 partly checked and 10 checked. An empty grid shows
// unchecked.
void DataGrid::updateSelectAllState() {
    auto* header = static_cast<GridHeader*>(view_->header());
    const int n = rowCount();
    const int s = n ? selectedRowCount() : 0;
    header->setSelectAllState(s == 0 ? Qt::Unchecked : (s == n ? Qt::Checked : Qt::PartiallyChecked));
}

QString DataGrid::cellText(int viewRow, int column) const { return model_->cellText(viewRow, column); }
QString DataGrid::footerText(int column) const { return model_->footerText(column); }
QString DataGrid::groupSummaryText(int g, int column, SummaryPosition where) const {
    return model_->groupSummaryText(g, column, where);
}

// ---------------------------------------------------------------- following the table's current row

void DataGrid::onCurrentChanged(const QModelIndex& current, const QModelIndex&) {
    // Passes the view's focus on to the table. The signal goes out for each focused row, even when
    // the table is not moved because the change came from the table or updates are frozen.
    const int vr = model_->viewRowOf(current);
    if (vr < 0) return;
    emit focusedRowChanged(vr);
    MemTable* t = table();
    if (syncing_ || model_->frozen() || !t || !t->isOpen()) return;
    const int s = model_->sourceRow(vr);
    // Nothing to do when the table already stands there in Browse. In another state moveTo() is
    // called even for the same row.
    if (s == t->recNo() && t->state() == TableState::Browse) return;
    // Keeps the table's own signal during moveTo() from setting the focus a second time.
    syncing_ = true;
    try {
        t->moveTo(s);
    } catch (const std::exception& e) {
        // A pending row that cannot be posted keeps the focus where it is.
        syncing_ = false;
        reportEditError(QString::fromUtf8(e.what()));
        // syncing_ is already off at this point. Were it still on, this call would return at once
        // and the focus would stay on the row the table refused.
        onTableCurrentChanged(t->recNo());
        return;
    }
    syncing_ = false;
}

void DataGrid::setCurrentQuietly(const QModelIndex& i, QItemSelectionModel::SelectionFlags flags) {
    // A row the program focuses inside a collapsed group leaves the group closed
    // (the view would open it to scroll there).
    const bool hidden = i.parent().isValid() && !view_->isExpanded(i.parent());
    // The old setting is put back afterwards, so automatic scrolling is off only for this one
    // change.
    const bool autoScroll = view_->hasAutoScroll();
    if (hidden) view_->setAutoScroll(false);
    view_->selectionModel()->setCurrentIndex(i, flags);
    if (hidden) view_->setAutoScroll(autoScroll);
}

// Passes the table's current row on to the view. A row that is not shown or already has the focus
// changes nothing, so the selection is left alone in those cases.
void DataGrid::onTableCurrentChanged(int row) {
    if (syncing_ || model_->frozen()) return;
    const int vr = model_->viewRowOfSource(row);
    if (vr < 0 || vr == focusedRow()) return;
    // onCurrentChanged() still announces the row, but does not call moveTo() on the table that has
    // just moved.
    syncing_ = true;
    setCurrentQuietly(model_->indexOfViewRow(vr, std::max(focusedColumn(), 0) + 1),
                      look_.checkBoxes ? QItemSelectionModel::NoUpdate
                                       : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncing_ = false;
}

}  // namespace qv
