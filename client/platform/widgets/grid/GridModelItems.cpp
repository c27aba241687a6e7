/*
 * Answers the views' questions about the tree that GridModel keeps, and passes edits back to the
 * table. index, parent and rowCount share one encoding: internal id 0 for top-level rows, g + 1
 * for children of group g. data first settles the kind of row, then maps view row to source row
 * and reads the value through the column's editor kind. Summaries are computed together on the
 * first request and served from the cache until the model marks them stale. setData writes only to
 * data cells that flags reports as editable.
 */
#include "client/platform/widgets/grid/GridModel.h"

#include <QDate>
#include <QImage>

#include "client/platform/widgets/grid/DisplayFormat.h"

// The model's summaries and its item data: what each kind of row shows, and edits.
namespace qv {

// ---------------------------------------------------------------- summaries

void GridModel::computeSummaries() const {
    // Const and lazy: the mutable caches are filled for all columns and groups at once, so
    // painting many footer cells costs one pass over the rows.
    if (sumsValid_) return;
    sumsValid_ = true;
    // The caches are sized before the table check, so without a table the text getters return
    // empty strings and stay within range.
    footer_.assign(cols_.size(), QString());
    groupRowSums_.assign(groups_.size(), std::vector<QString>(cols_.size()));
    groupFootSums_.assign(groups_.size(), std::vector<QString>(cols_.size()));
    MemTable* t = table();
    if (!t) return;
    for (size_t c = 0; c < cols_.size(); ++c) {
        const GridColumnSpec& col = cols_[c];
        const FieldDef* def = fieldDefOfColumn(static_cast<int>(c));
        if (col.footer.active()) {
            // Gets the source rows in grid order, those of collapsed groups included.
            const SummaryValue v = ComputeSummary(col.footer.kind, *t, fields_[c], order_.data(), order_.size());
            footer_[c] = SummaryText(col.footer, col, def, v);
        }
        if (col.groupSummary.active())
            for (size_t g = 0; g < groups_.size(); ++g) {
                // A group is a slice of order_: first 2 and count 3 summarise the source rows in
                // order_[2] to order_[4].
                const SummaryValue v = ComputeSummary(col.groupSummary.kind, *t, fields_[c],
                                                      order_.data() + groups_[g].first, static_cast<size_t>(groups_[g].count));
                // Each column fills only one of the two tables, so groupSummaryText returns an
                // empty text for the position the column does not use.
                auto& target = col.groupSummary.position == SummaryPosition::GroupRow ? groupRowSums_ : groupFootSums_;
                target[g][c] = SummaryText(col.groupSummary, col, def, v);
            }
    }
}

QString GridModel::footerText(int c) const {
    if (c < 0 || c >= gridColumnCount()) return {};
    computeSummaries();
    return footer_[static_cast<size_t>(c)];
}

bool GridModel::footerNumeric(int c) const {
    if (c < 0 || c >= gridColumnCount()) return false;
    const GridColumnSpec& col = cols_[static_cast<size_t>(c)];
    return col.footer.active() && FormatShowsNumber(col.footer.format);
}

QString GridModel::groupSummaryText(int g, int c, SummaryPosition where) const {
    if (g < 0 || g >= groupCount() || c < 0 || c >= gridColumnCount()) return {};
    computeSummaries();
    const auto& src = where == SummaryPosition::GroupRow ? groupRowSums_ : groupFootSums_;
    return src[static_cast<size_t>(g)][static_cast<size_t>(c)];
}

QString GridModel::cellText(int viewRow, int c) const {
    const FieldDef* def = fieldDefOfColumn(c);
    if (!def) return {};
    return CellDisplayText(cols_[static_cast<size_t>(c)], *def, sourceValue(sourceRow(viewRow), c));
}

// ---------------------------------------------------------------- item model

QModelIndex GridModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount()) return {};
    if (!parent.isValid()) {
        const int top = grouped() ? groupCount() : viewRowCount();
        return row < top ? createIndex(row, column, quintptr(0)) : QModelIndex();
    }
    if (!grouped() || parent.internalId() != 0 || parent.row() >= groupCount()) return {};
    const int g = parent.row();
    // The extra child is the group footer, placed after the data rows. rowCount must add it under
    // the same condition, or views would ask for rows that index refuses.
    const int children = groups_[static_cast<size_t>(g)].count + (hasGroupFooters() ? 1 : 0);
    return row < children ? createIndex(row, column, quintptr(g + 1)) : QModelIndex();
}

QModelIndex GridModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    // Undoes the g + 1 stored by index: id 2 leads to group row 1. The parent is always given in
    // column 0, the only column for which rowCount reports children.
    return createIndex(static_cast<int>(child.internalId()) - 1, 0, quintptr(0));
}

int GridModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return grouped() ? groupCount() : viewRowCount();
    // Data and footer rows have a nonzero id and so no children; this keeps the tree two levels
    // deep.
    if (!grouped() || parent.internalId() != 0 || parent.column() != 0 || parent.row() >= groupCount()) return 0;
    return groups_[static_cast<size_t>(parent.row())].count + (hasGroupFooters() ? 1 : 0);
}

// The extra one is the indicator column, so grid column c is model column c + 1 throughout.
int GridModel::columnCount(const QModelIndex&) const { return 1 + gridColumnCount(); }

QVariant GridModel::data(const QModelIndex& index, int role) const {
    // While frozen every role gets an empty answer, so cells are not read from a table that may be
    // changing.
    if (!index.isValid() || frozen_ || !source_) return {};
    const RowKind kind = rowKind(index);
    const int c = index.column() - 1;
    // Answered before the split by row kind, so these two roles work on group and footer rows as
    // well. The view and source row roles are answered for data rows only.
    if (role == RowKindRole) return int(kind);
    if (role == GroupRole) return groupOf(index);
    if (kind == GroupRow) {
        if (role != Qt::DisplayRole) return {};
        // The group caption takes the indicator column's place; the other columns carry the
        // summaries set to show in the group row.
        if (index.column() == 0) return groups_[static_cast<size_t>(index.row())].text;
        return groupSummaryText(index.row(), c, SummaryPosition::GroupRow);
    }
    if (kind == GroupFooterRow) {
        if (role != Qt::DisplayRole || index.column() == 0) return {};
        return groupSummaryText(groupOf(index), c, SummaryPosition::Footer);
    }
    const int vr = viewRowOf(index);
    const int sr = sourceRow(vr);
    if (role == ViewRowRole) return vr;
    if (role == SourceRowRole) return sr;
    // The number follows the grid's order, not the table's, so it runs from 1 upwards under any
    // sort.
    if (index.column() == 0) return role == Qt::DisplayRole ? QVariant(QString::number(vr + 1)) : QVariant();
    const FieldDef* def = fieldDefOfColumn(c);
    if (!def || sr < 0) return {};
    const GridColumnSpec& col = cols_[static_cast<size_t>(c)];
    const Value v = sourceValue(sr, c);
    switch (role) {
        case Qt::DisplayRole: return CellDisplayText(col, *def, v);
        case Qt::ToolTipRole: {
            const QString s = CellDisplayText(col, *def, v);
            return s.isEmpty() ? QVariant() : QVariant(s);
        }
        case RawValueRole: return ValueToVariant(*def, v);
        // Gives each editor the type it works with: a checked state, a number or a date without
        // its time. An empty QVariant stands for a missing number or date.
        case Qt::EditRole:
            switch (col.editor) {
                case EditorKind::CheckBox: return CheckedValue(v);
                case EditorKind::Currency:
                case EditorKind::Calc: {
                    auto n = NumericValue(v);
                    return n ? QVariant(*n) : QVariant();
                }
                case EditorKind::Date: {
                    if (auto d = std::get_if<DateTime>(&v)) return QDate(d->year(), d->month(), d->day());
                    return {};
                }
                case EditorKind::ImageCombo: {
                    // Prefers the matching list item's own value; a value without an item falls
                    // back to the raw one.
                    if (const ImageComboItem* item = FindImageItem(col, v)) return item->value;
                    return ValueToVariant(*def, v);
                }
                default: return IsNull(v) ? QString() : ToQString(MemTable::ValueText(*def, v));
            }
        case Qt::CheckStateRole:
            if (col.editor != EditorKind::CheckBox) return {};
            return CheckedValue(v) ? Qt::Checked : Qt::Unchecked;
        case Qt::DecorationRole:
            if (col.editor == EditorKind::Image) {
                if (auto b = std::get_if<Blob>(&v)) {
                    QImage img;
                    // Bytes that cannot be decoded as an image leave the cell without a picture.
                    if (img.loadFromData(reinterpret_cast<const uchar*>(b->bytes.data()), static_cast<int>(b->bytes.size())))
                        return QPixmap::fromImage(img);
                }
                return {};
            }
            if (col.editor == EditorKind::ImageCombo) {
                const ImageComboItem* item = FindImageItem(col, v);
                // The index comes from the column's settings and images_ is set separately, so it
                // is checked against the current list.
                if (item && item->imageIndex >= 0 && item->imageIndex < static_cast<int>(images_.size()))
                    return images_[static_cast<size_t>(item->imageIndex)];
            }
            return {};
        case Qt::TextAlignmentRole:
            if (ColumnIsNumeric(col, def)) return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            if (col.editor == EditorKind::CheckBox || col.editor == EditorKind::Image)
                return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default: return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || frozen_ || !source_ || rowKind(index) != DataRow || index.column() == 0) return false;
    // Leaves every read-only rule to flags, so a write from code meets the same limits as one from
    // an editor.
    if (!(flags(index) & Qt::ItemIsEditable)) return false;
    const int c = index.column() - 1;
    const int sr = sourceRow(viewRowOf(index));
    const FieldDef* def = fieldDefOfColumn(c);
    if (sr < 0 || !def) return false;
    const GridColumnSpec& col = cols_[static_cast<size_t>(c)];
    QVariant v = value;
    if (col.editor == EditorKind::CheckBox && (role == Qt::CheckStateRole || role == Qt::EditRole)) {
        // Only Qt::Checked counts as on, so a partially checked state is stored as off. The result
        // is then written in the field's own type: a boolean, 1 or 0, or the text "1" or "0".
        const bool on = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
        if (def->type == FieldType::Boolean) v = on;
        else if (IsIntegerType(def->type) || IsFloatType(def->type)) v = qlonglong(on ? 1 : 0);
        else v = QString::fromLatin1(on ? "1" : "0");
    } else if (role != Qt::EditRole) {
        return false;
    }
    // Typed text for a numeric or date field: an empty text means no value.
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty() && !IsTextType(def->type)) v = QVariant();
    // The sorted position and grid column are translated back to the table's row and field. No
    // dataChanged is emitted here; the grid follows when the source reports the change to
    // onDataChanged.
    const bool ok = source_->setData(source_->index(sr, fieldOfColumn(c)), v, Qt::EditRole);
    if (!ok) {
        // The table's own reason names its field; the user is told of the column he sees.
        emit editFailed(source_->lastError().isEmpty() ? QStringLiteral("“%1”不能修改").arg(col.caption)
                                                       : RefusedValueText(col.caption, *def, v, source_->lastError()));
    }
    return ok;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const RowKind kind = rowKind(index);
    // Group and footer rows are enabled but cannot be selected or edited.
    if (kind != DataRow) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0 || !editable_) return f;
    const int c = index.column() - 1;
    const GridColumnSpec& col = cols_[static_cast<size_t>(c)];
    const FieldDef* def = fieldDefOfColumn(c);
    // The column and the table field can each forbid editing, and picture cells are never
    // editable.
    if (!def || col.readOnly || def->readOnly || col.editor == EditorKind::Image) return f;
    f |= Qt::ItemIsEditable;
    // Added only after the read-only checks, so a check box in a read-only column does not react
    // to clicks.
    if (col.editor == EditorKind::CheckBox) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    switch (role) {
        case Qt::DisplayRole: return section == 0 ? QStringLiteral("序号") : cols_[static_cast<size_t>(section - 1)].caption;
        case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        case Qt::FontRole: return headerFont_;
        // Without a valid colour set through setHeaderLook the role stays empty, which leaves the
        // choice to whoever paints the header.
        case Qt::ForegroundRole: return headerText_.isValid() ? QVariant(headerText_) : QVariant();
        default: return {};
    }
}

}  // namespace qv
