/*
 * Shows a MemTable to Qt views and passes their edits back to it. Reads go straight to the table,
 * with no copy of the rows kept here, and the two conversion functions translate between Value and
 * QVariant. Changes travel the other way through the listener callbacks, which turn the table's
 * notices into Qt model notifications and then into this class's own signals. The model doesn't
 * own the table; after detach it behaves as an empty model.
 */
#include "client/platform/model/MemTableModel.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "common/TextForms.h"

namespace qv {

// The length is passed explicitly, so text with a zero character in it is not cut short.
QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string FromQString(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

QVariant ValueToVariant(const FieldDef& def, const Value& v) {
    // The case numbers are the positions of the alternatives in Value, with 0 for null. If their
    // order changed, std::get would throw here, so both must be changed together.
    switch (v.index()) {
        case 0: return {};
        case 1: return QVariant::fromValue<qlonglong>(std::get<int64_t>(v));
        case 2: return std::get<double>(v);
        case 3: return std::get<bool>(v);
        case 4: return ToQString(std::get<std::string>(v));
        case 5: {
            const DateTime& dt = std::get<DateTime>(v);
            const QDate d(dt.year(), dt.month(), dt.day());
            const QTime t(dt.hour(), dt.minute(), dt.second(), dt.msec());
            // Dates, times and date-times share one Value alternative, so only the field's type
            // tells which Qt type to give.
            if (def.type == FieldType::Date) return d;
            if (def.type == FieldType::Time) return t;
            return QDateTime(d, t);
        }
        case 6: {
            const auto& b = std::get<Blob>(v).bytes;
            return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
        }
    }
    return {};
}

Value VariantToValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return Value{};
    switch (v.typeId()) {
        case QMetaType::Bool: return v.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: return int64_t(v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float: return v.toDouble();
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            return DateTime::fromParts(d.year(), d.month(), d.day());
        }
        case QMetaType::QTime: {
            const QTime t = v.toTime();
            // A time without a date is stored as the milliseconds since midnight: 01:30 becomes
            // 5400000.
            return DateTime{t.msecsSinceStartOfDay()};
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            const QDate d = dt.date();
            const QTime t = dt.time();
            return DateTime::fromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            return Blob{std::string(b.constData(), static_cast<size_t>(b.size()))};
        }
        // Types not listed are passed on as text.
        default: return FromQString(v.toString());
    }
}

// A null table is allowed and gives an empty model.
MemTableModel::MemTableModel(MemTable* table, QObject* parent) : QAbstractTableModel(parent), table_(table) {
    if (table_) table_->addListener(this);
}

// Unregisters the listener; otherwise the table would go on calling a destroyed model.
MemTableModel::~MemTableModel() { detach(); }

// Can be called repeatedly, as the second call finds no table. The reset makes attached views drop
// their rows before they ask for data that is gone.
void MemTableModel::detach() {
    if (!table_) return;
    beginResetModel();
    table_->removeListener(this);
    table_ = nullptr;
    endResetModel();
}

int MemTableModel::rowCount(const QModelIndex& parent) const {
    // Qt asks for the children of a cell with a valid parent; a flat table has none, and any other
    // answer would make it look like a tree.
    if (parent.isValid() || !table_ || !table_->isOpen()) return 0;
    return table_->recordCount();
}

int MemTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !table_) return 0;
    return table_->fieldCount();
}

int MemTableModel::fieldIndex(const QString& name) const {
    return table_ ? table_->fieldIndex(FromQString(name)) : -1;
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const {
    if (!table_ || !index.isValid() || index.row() >= table_->recordCount() || index.column() >= table_->fieldCount())
        return {};
    const FieldDef& def = table_->fieldDef(index.column());
    const Value& v = table_->valueAt(index.row(), index.column());
    switch (role) {
        case Qt::DisplayRole:
            // A flag is shown through its check state and a blob has no readable form, so neither
            // gives display text.
            if (def.type == FieldType::Boolean || def.type == FieldType::Blob) return {};
            return ToQString(MemTable::ValueText(def, v));
        case Qt::EditRole:
        case RawValueRole: return ValueToVariant(def, v);
        case Qt::CheckStateRole:
            if (def.type != FieldType::Boolean) return {};
            // A NULL flag shows as unchecked, the same as false.
            return (std::holds_alternative<bool>(v) && std::get<bool>(v)) ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            if (IsIntegerType(def.type) || IsFloatType(def.type))
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return {};
        default: return {};
    }
}

// Emits no dataChanged itself: views are told through rowChanged when the table reports the
// change.
bool MemTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Cleared before any check, so a false result with an empty lastError means the model itself
    // refused, for example for a read-only field, while a text means the table threw.
    lastError_.clear();
    if (!table_ || !index.isValid() || index.row() >= table_->recordCount()) return false;
    const FieldDef& def = table_->fieldDef(index.column());
    if (def.readOnly) return false;
    Value v;
    if (role == Qt::CheckStateRole) {
        if (def.type != FieldType::Boolean) return false;
        // Only the fully checked state counts as true; a partially checked one is stored as false.
        v = value.toInt() == Qt::Checked;
    } else if (role == Qt::EditRole) {
        v = VariantToValue(value);
    } else {
        return false;
    }
    // The table refuses a value by throwing, which must not pass through the Qt view that called;
    // it becomes a false result with its text kept.
    try {
        table_->setValueAt(index.row(), index.column(), std::move(v));
    } catch (const std::exception& e) {
        lastError_ = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex& index) const {
    if (!table_ || !index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const FieldDef& def = table_->fieldDef(index.column());
    if (!def.readOnly) {
        f |= Qt::ItemIsEditable;
        if (def.type == FieldType::Boolean) f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !table_) return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= table_->fieldCount()) return {};
        return ToQString(table_->fieldDef(section).name);
    }
    // Row headers count from 1, while the model's rows count from 0.
    return section + 1;
}

void MemTableModel::tableReset() {
    beginResetModel();
    endResetModel();
    // Emitted after the reset has ended, so a slot already sees the new rows through the model.
    emit loaded();
}

void MemTableModel::rowsInserted(int first, int last) {
    beginInsertRows({}, first, last);
    endInsertRows();
    // Comes after endInsertRows, so a slot can select or read the new row at once.
    emit rowAppended(first);
}

void MemTableModel::rowsRemoved(int first, int last) {
    beginRemoveRows({}, first, last);
    endRemoveRows();
    // By now the number refers to the row that followed the deleted one, if there is one.
    emit rowDeleted(first);
}

void MemTableModel::rowChanged(int row) {
    // A notice for a row outside the present range is dropped, since no valid index could be made
    // for it.
    if (!table_ || row < 0 || row >= table_->recordCount()) return;
    // The notice names only the row, so the whole row from first to last column is marked as
    // changed.
    emit dataChanged(index(row, 0), index(row, table_->fieldCount() - 1));
    emit rowPosted(row);
}

void MemTableModel::currentChanged(int row) { emit currentRowChanged(row); }

}  // namespace qv
