/*
 * Keeps a sorted and grouped order of source row numbers over a MemTableModel, leaving the table's
 * own order alone. A rebuild resolves the columns to fields, sorts order_, cuts it into groups_
 * and then derives sourceToView_. Changes reported by the source are patched into order_ when the
 * grid is ungrouped and the counts agree; otherwise the whole model is reset. While frozen, source
 * changes only set dirty_, and unfreezing rebuilds from it. Every index carries its place in the
 * tree in its internal id: 0 for a top-level row, g + 1 for a child of group g.
 */
#include "client/platform/widgets/grid/GridModel.h"

#include <QCollator>
#include <algorithm>
#include <numeric>


namespace qv {

namespace {

QCollator& Collator() {
    // Chinese texts sort by pinyin, as the system's users expect.
    static QCollator c{QLocale(QLocale::Chinese, QLocale::China)};
    return c;
}

// Sort keys of one column for every source row, computed once per rebuild.
struct ColumnKeys {
    // Chooses which vector is filled: keys when true, num when false. Both are indexed by source
    // row, as is null.
    bool text = false;
    std::vector<char> null;
    std::vector<double> num;
    std::vector<QCollatorSortKey> keys;
    int compare(int a, int b) const {
        const bool na = null[static_cast<size_t>(a)], nb = null[static_cast<size_t>(b)];
        // Nulls equal each other and come before any value, so they lead an ascending sort and
        // trail a descending one.
        if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
        if (text) return keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]);
        const double x = num[static_cast<size_t>(a)], y = num[static_cast<size_t>(b)];
        return x < y ? -1 : (x > y ? 1 : 0);
    }
};

// Returns false for text and for values without a number; callers then rank the row with the
// nulls. Dates compare by their milliseconds.
bool NumericKey(const Value& v, double& out) {
    if (auto d = std::get_if<DateTime>(&v)) {
        out = static_cast<double>(d->msecs);
        return true;
    }
    if (std::holds_alternative<std::string>(v)) return false;
    auto n = NumericValue(v);
    if (!n) return false;
    out = *n;
    return true;
}

}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractItemModel(parent) {}

void GridModel::setSourceModel(MemTableModel* source) {
    if (source_ == source) return;
    beginResetModel();
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &QAbstractItemModel::modelAboutToBeReset, this, &GridModel::onAboutToReset);
        connect(source_, &QAbstractItemModel::modelReset, this, &GridModel::onReset);
        connect(source_, &QAbstractItemModel::rowsInserted, this, &GridModel::onRowsInserted);
        connect(source_, &QAbstractItemModel::rowsRemoved, this, &GridModel::onRowsRemoved);
        connect(source_, &QAbstractItemModel::dataChanged, this, &GridModel::onDataChanged);
        // Qt clears QPointers before it emits destroyed, so source_ is already null here and the
        // rebuild leaves an empty model.
        connect(source_, &QObject::destroyed, this, [this] { resetAll(); });
    }
    rebuild();
    endResetModel();
}

void GridModel::setColumns(std::vector<GridColumnSpec> columns) {
    beginResetModel();
    cols_ = std::move(columns);
    // Sort and group are kept as column positions, not fields. A position past the end of the new
    // list is cleared, since later code indexes cols_ with it unchecked.
    if (sortCol_ >= gridColumnCount()) sortCol_ = -1;
    if (groupCol_ >= gridColumnCount()) groupCol_ = -1;
    rebuild();
    endResetModel();
}

int GridModel::fieldOfColumn(int c) const {
    return c >= 0 && c < static_cast<int>(fields_.size()) ? fields_[static_cast<size_t>(c)] : -1;
}

const FieldDef* GridModel::fieldDefOfColumn(int c) const {
    const int f = fieldOfColumn(c);
    MemTable* t = table();
    return f >= 0 && t && f < t->fieldCount() ? &t->fieldDef(f) : nullptr;
}

void GridModel::setImages(std::vector<QPixmap> images) {
    images_ = std::move(images);
    if (!order_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GridModel::setSort(int c, Qt::SortOrder order) {
    if (c >= gridColumnCount()) c = -1;
    if (c == sortCol_ && order == sortOrder_) return;
    sortCol_ = c;
    sortOrder_ = order;
    resetAll();
}

void GridModel::setSortByDisplayText(bool on) {
    if (byDisplayText_ == on) return;
    byDisplayText_ = on;
    // Grouping counts too, because the group column's keys are built under the same flag.
    if (sortCol_ >= 0 || groupCol_ >= 0) resetAll();
}

void GridModel::setGroupColumn(int c) {
    if (c >= gridColumnCount()) c = -1;
    if (c == groupCol_) return;
    groupCol_ = c;
    resetAll();
}

void GridModel::setHeaderLook(const QFont& font, const QColor& text) {
    headerFont_ = font;
    headerText_ = text;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void GridModel::setFrozen(bool on) {
    if (frozen_ == on) return;
    frozen_ = on;
    // Frozen handlers have only noted that something changed, so one full rebuild replaces
    // whatever they skipped.
    if (!on && dirty_) resetAll();
}

void GridModel::resetAll() {
    beginResetModel();
    rebuild();
    endResetModel();
}

Value GridModel::sourceValue(int sourceRow, int c) const {
    MemTable* t = table();
    const int f = fieldOfColumn(c);
    // An unbound column or a row outside the table gives an empty Value. The row check matters
    // while rows are being removed, when order_ briefly holds -1 entries.
    if (!t || f < 0 || sourceRow < 0 || sourceRow >= t->recordCount()) return Value{};
    return t->valueAt(sourceRow, f);
}

QString GridModel::groupKeyOf(int sourceRow) const {
    const FieldDef* def = fieldDefOfColumn(groupCol_);
    if (!def) return {};
    return CellDisplayText(cols_[static_cast<size_t>(groupCol_)], *def, sourceValue(sourceRow, groupCol_));
}

// Must run between beginResetModel and endResetModel, as it replaces the rows and groups that
// existing indexes refer to. The order of steps matters: fields_ feeds the sort keys, and the
// groups are cut from the sorted order_.
void GridModel::rebuild() {
    dirty_ = false;
    order_.clear();
    groups_.clear();
    fields_.assign(cols_.size(), -1);
    MemTable* t = table();
    if (t)
        for (size_t c = 0; c < cols_.size(); ++c)
            fields_[c] = cols_[c].field.isEmpty() ? -1 : t->fieldIndex(FromQString(cols_[c].field));
    // With no rows the reverse map and the summaries still have to be refreshed, or they would
    // describe the previous content.
    if (!t || !source_ || source_->rowCount() == 0) {
        rebuildReverse();
        invalidateSummaries();
        return;
    }
    const int n = source_->rowCount();
    order_.resize(static_cast<size_t>(n));
    std::iota(order_.begin(), order_.end(), 0);

    // Builds the keys once per row, so the sort compares ready values instead of reading and
    // formatting cells for each comparison. A column without a field gets empty text keys.
    auto keysOf = [&](int c) {
        ColumnKeys k;
        const FieldDef* def = fieldDefOfColumn(c);
        k.text = byDisplayText_ || !def || IsTextType(def->type) || def->type == FieldType::Blob;
        k.null.resize(static_cast<size_t>(n));
        if (k.text) k.keys.reserve(static_cast<size_t>(n));
        else k.num.resize(static_cast<size_t>(n));
        const GridColumnSpec& col = cols_[static_cast<size_t>(c)];
        for (int r = 0; r < n; ++r) {
            const Value v = sourceValue(r, c);
            k.null[static_cast<size_t>(r)] = IsNull(v);
            if (k.text) {
                const QString s = def ? (byDisplayText_ ? CellDisplayText(col, *def, v) : ToQString(MemTable::ValueText(*def, v)))
                                      : QString();
                k.keys.push_back(Collator().sortKey(s));
            } else {
                double x = 0;
                // A value that has no number is marked null here, matching what compareRows does
                // for single insertions.
                if (!NumericKey(v, x)) k.null[static_cast<size_t>(r)] = 1;
                k.num[static_cast<size_t>(r)] = x;
            }
        }
        return k;
    };
    // Sorting on a column without a field is ignored, and the rows stay in source order.
    const bool sorted = sortCol_ >= 0 && fieldOfColumn(sortCol_) >= 0;
    const bool groupedNow = groupCol_ >= 0;
    if (sorted || groupedNow) {
        ColumnKeys sortKeys, groupKeys;
        if (sorted) sortKeys = keysOf(sortCol_);
        if (groupedNow) groupKeys = (sorted && sortCol_ == groupCol_) ? sortKeys : keysOf(groupCol_);
        const bool desc = sortOrder_ == Qt::DescendingOrder;
        // Groups run ascending unless the sort is on the group column itself; a descending sort on
        // another column only turns the rows inside each group.
        const bool groupDesc = desc && sortCol_ == groupCol_;
        // The sort is stable and order_ starts as 0..n-1, so rows with equal keys keep their
        // source order, also when descending. onRowsInserted relies on this tie rule.
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            if (groupedNow) {
                const int g = groupKeys.compare(a, b);
                if (g != 0) return groupDesc ? g > 0 : g < 0;
            }
            if (sorted) {
                const int s = sortKeys.compare(a, b);
                if (s != 0) return desc ? s > 0 : s < 0;
            }
            return false;
        });
    }
    if (groupedNow) {
        const GridColumnSpec& gc = cols_[static_cast<size_t>(groupCol_)];
        // Starts a new group whenever the display text differs from the previous row's. Sorted
        // texts A, A, B give A with first 0 and count 2, then B with first 2 and count 1. Groups
        // are therefore contiguous slices of order_, and their first values rise, which
        // groupOfViewRow needs for its binary search.
        for (int i = 0; i < n; ++i) {
            const QString key = groupKeyOf(order_[static_cast<size_t>(i)]);
            if (groups_.empty() || groups_.back().key != key) {
                Group g;
                g.key = key;
                g.text = gc.caption + QStringLiteral("：") + key;
                g.first = i;
                groups_.push_back(g);
            }
            ++groups_.back().count;
        }
    }
    rebuildReverse();
    invalidateSummaries();
}

// Inverts order_: {2, 0, 1} gives sourceToView_ {1, 2, 0}. Source rows not in order_ stay at -1.
void GridModel::rebuildReverse() {
    const int n = source_ ? source_->rowCount() : 0;
    sourceToView_.assign(static_cast<size_t>(std::max(n, 0)), -1);
    for (size_t i = 0; i < order_.size(); ++i) {
        const int r = order_[i];
        if (r >= 0 && r < n) sourceToView_[static_cast<size_t>(r)] = static_cast<int>(i);
    }
}

// Only marks the cached texts as stale; computeSummaries works them out when one is next asked
// for.
void GridModel::invalidateSummaries() {
    sumsValid_ = false;
    emit summariesChanged();
}

// Tells whether order_ covered the whole source before the change being handled. If not, an
// earlier change was missed and patching would build on wrong row numbers.
bool GridModel::consistent(int expectedCount) const {
    return source_ && static_cast<int>(order_.size()) == expectedCount;
}

// Has to rank rows exactly as ColumnKeys::compare does, nulls included. onRowsInserted searches an
// order built with those keys, and a different ranking would put new rows in the wrong place.
int GridModel::compareRows(int a, int b) const {
    const FieldDef* def = fieldDefOfColumn(sortCol_);
    if (!def) return 0;
    const Value va = sourceValue(a, sortCol_), vb = sourceValue(b, sortCol_);
    const bool text = byDisplayText_ || IsTextType(def->type) || def->type == FieldType::Blob;
    double x = 0, y = 0;
    const bool na = IsNull(va) || (!text && !NumericKey(va, x));
    const bool nb = IsNull(vb) || (!text && !NumericKey(vb, y));
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    if (!text) return x < y ? -1 : (x > y ? 1 : 0);
    const GridColumnSpec& col = cols_[static_cast<size_t>(sortCol_)];
    const QString sa = byDisplayText_ ? CellDisplayText(col, *def, va) : ToQString(MemTable::ValueText(*def, va));
    const QString sb = byDisplayText_ ? CellDisplayText(col, *def, vb) : ToQString(MemTable::ValueText(*def, vb));
    return Collator().compare(sa, sb);
}

// ---------------------------------------------------------------- source changes

void GridModel::onAboutToReset() {
    if (frozen_) {
        dirty_ = true;
        return;
    }
    // Remembers that beginResetModel was called, so that onReset makes the matching endResetModel
    // call even if the model is frozen in between.
    resetting_ = true;
    beginResetModel();
}

void GridModel::onReset() {
    // The start of this reset was skipped because the model was frozen then. If it has been
    // unfrozen since, a full reset of its own catches up; otherwise dirty_ leaves that to
    // setFrozen.
    if (!resetting_) {
        dirty_ = true;
        if (!frozen_) resetAll();
        return;
    }
    resetting_ = false;
    rebuild();
    endResetModel();
}

void GridModel::onRowsInserted(const QModelIndex& parent, int first, int last) {
    if (parent.isValid()) return;
    if (frozen_) {
        dirty_ = true;
        return;
    }
    const int n = last - first + 1;
    // The source already counts the new rows, so the size before the insertion is rowCount() - n.
    // Grouped grids always reset, since a new row may create a group or shift the later ones.
    if (grouped() || !consistent(source_->rowCount() - n)) {
        resetAll();
        return;
    }
    // Makes room in the numbering before the new rows go in: with order_ {2, 0, 1} and one row
    // inserted at 1, it becomes {3, 0, 2}, and 1 is then placed.
    for (int& r : order_)
        if (r >= first) r += n;
    const bool sorted = sortCol_ >= 0 && fieldOfColumn(sortCol_) >= 0;
    const bool desc = sortOrder_ == Qt::DescendingOrder;
    // Rows go in one at a time because sorting may scatter them, while beginInsertRows announces
    // one contiguous range.
    for (int s = first; s <= last; ++s) {
        int pos = s;
        if (sorted) {
            // After the rows that sort before or equal to it, as a stable sort would place it.
            auto it = std::upper_bound(order_.begin(), order_.end(), s, [&](int a, int b) {
                const int c = compareRows(a, b);
                if (c != 0) return desc ? c > 0 : c < 0;
                return a < b;
            });
            pos = static_cast<int>(it - order_.begin());
        } else {
            pos = std::min(pos, static_cast<int>(order_.size()));
        }
        beginInsertRows({}, pos, pos);
        order_.insert(order_.begin() + pos, s);
        endInsertRows();
    }
    rebuildReverse();
    invalidateSummaries();
}

void GridModel::onRowsRemoved(const QModelIndex& parent, int first, int last) {
    if (parent.isValid()) return;
    if (frozen_) {
        dirty_ = true;
        return;
    }
    const int n = last - first + 1;
    if (grouped() || !consistent(source_->rowCount() + n)) {
        resetAll();
        return;
    }
    // Removed entries become -1 and later rows move down. With order_ {2, 0, 1, 3} and source row
    // 1 removed, it turns into {1, 0, -1, 2} with position 2 noted, and ends as {1, 0, 2}.
    std::vector<int> positions;
    for (size_t i = 0; i < order_.size(); ++i) {
        int& r = order_[i];
        if (r >= first && r <= last) {
            positions.push_back(static_cast<int>(i));
            r = -1;
        } else if (r > last) {
            r -= n;
        }
    }
    // Goes from the back so that each erase leaves the smaller positions still to be handled
    // valid.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        beginRemoveRows({}, *it, *it);
        order_.erase(order_.begin() + *it);
        endRemoveRows();
    }
    rebuildReverse();
    invalidateSummaries();
}

void GridModel::onDataChanged(const QModelIndex& tl, const QModelIndex& br) {
    if (frozen_) {
        dirty_ = true;
        return;
    }
    if (!tl.isValid() || !source_) return;
    for (int s = tl.row(); s <= br.row(); ++s) {
        const int vr = viewRowOfSource(s);
        if (vr < 0) continue;
        if (grouped()) {
            const int g = groupOfViewRow(vr);
            // The group key is display text, so an edit that leaves the shown text unchanged keeps
            // the row in its group.
            if (g < 0 || groupKeyOf(s) != groups_[static_cast<size_t>(g)].key) {
                // The row belongs to another group now.
                resetAll();
                return;
            }
            // The group row and its footer show summaries that this row feeds, so they are
            // announced along with the row.
            const QModelIndex gi = groupIndex(g);
            emit dataChanged(gi, index(gi.row(), columnCount() - 1));
            if (hasGroupFooters()) {
                // The footer is the child right after the data rows, so its row number equals the
                // group's count.
                const int fr = groups_[static_cast<size_t>(g)].count;
                emit dataChanged(index(fr, 0, gi), index(fr, columnCount() - 1, gi));
            }
        }
        const QModelIndex a = indexOfViewRow(vr, 0);
        emit dataChanged(a, a.siblingAtColumn(columnCount() - 1));
    }
    invalidateSummaries();
}

// ---------------------------------------------------------------- mapping

int GridModel::sourceRow(int viewRow) const {
    return viewRow >= 0 && viewRow < viewRowCount() ? order_[static_cast<size_t>(viewRow)] : -1;
}

int GridModel::viewRowOfSource(int s) const {
    return s >= 0 && s < static_cast<int>(sourceToView_.size()) ? sourceToView_[static_cast<size_t>(s)] : -1;
}

int GridModel::groupOfViewRow(int viewRow) const {
    if (!grouped() || groups_.empty() || viewRow < 0 || viewRow >= viewRowCount()) return -1;
    // Finds the first group starting after viewRow and steps back one. With groups starting at 0
    // and 2, view row 1 is in group 0 and view row 2 in group 1.
    auto it = std::upper_bound(groups_.begin(), groups_.end(), viewRow,
                               [](int v, const Group& g) { return v < g.first; });
    return static_cast<int>(it - groups_.begin()) - 1;
}

QModelIndex GridModel::indexOfViewRow(int viewRow, int modelColumn) const {
    if (viewRow < 0 || viewRow >= viewRowCount() || modelColumn < 0 || modelColumn >= columnCount()) return {};
    if (!grouped()) return createIndex(viewRow, modelColumn, quintptr(0));
    const int g = groupOfViewRow(viewRow);
    // With groups starting at 0 and 2, view row 3 becomes row 1 under group 1, with internal id 2.
    return createIndex(viewRow - groups_[static_cast<size_t>(g)].first, modelColumn, quintptr(g + 1));
}

int GridModel::viewRowOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return -1;
    if (!grouped()) return index.internalId() == 0 ? index.row() : -1;
    if (index.internalId() == 0) return -1;
    const Group& g = groups_[static_cast<size_t>(index.internalId() - 1)];
    // A row equal to the count is the group footer, which has no view row.
    return index.row() < g.count ? g.first + index.row() : -1;
}

// Does not check validity: an invalid index comes out as DataRow, or as GroupRow when grouped.
// data, setData and flags test isValid before they call it.
GridModel::RowKind GridModel::rowKind(const QModelIndex& index) const {
    if (!grouped()) return DataRow;
    if (index.internalId() == 0) return GroupRow;
    const Group& g = groups_[static_cast<size_t>(index.internalId() - 1)];
    return index.row() < g.count ? DataRow : GroupFooterRow;
}

int GridModel::groupOf(const QModelIndex& index) const {
    if (!grouped() || !index.isValid()) return -1;
    return index.internalId() == 0 ? index.row() : static_cast<int>(index.internalId()) - 1;
}

QModelIndex GridModel::groupIndex(int g) const {
    if (!grouped() || g < 0 || g >= groupCount()) return {};
    return createIndex(g, 0, quintptr(0));
}

// One column with a footer summary is enough to give every group the extra child row, so rowCount
// and index both depend on this answer.
bool GridModel::hasGroupFooters() const {
    if (!grouped()) return false;
    for (const auto& c : cols_)
        if (c.groupSummary.active() && c.groupSummary.position == SummaryPosition::Footer) return true;
    return false;
}

}  // namespace qv
