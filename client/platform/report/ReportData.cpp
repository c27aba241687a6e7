/*
 * Gives reports read access to the tables bound under the data set numbers. An expression's data
 * set name becomes a number, and the number leads to the rows, fields and values. Every reader
 * goes through table(), which answers a wrong number or an empty slot with nullptr; the reader
 * turns that into no rows, -1 or an empty value. The tables are only pointed to, not owned.
 */
#include "client/platform/report/ReportData.h"

namespace qv::report {

QString DataSetName(int index) { return QStringLiteral("frxDBDataset%1").arg(index); }

int DataSetIndex(const QString& name) {
    static const QLatin1String prefix("frxDBDataset");
    // Exactly one character may follow the prefix, so "frxDBDataset12" gives 0, as does
    // "frxDBDataset6" by the range check below.
    if (name.size() != prefix.size() + 1 || !name.startsWith(prefix, Qt::CaseInsensitive)) return 0;
    const int d = name.back().digitValue();
    return d >= 1 && d <= kDataSetCount ? d : 0;
}

void ReportDataSets::bind(int index, const MemTable* table) {
    if (index >= 1 && index <= kDataSetCount) tables_[static_cast<size_t>(index - 1)] = table;
}

const MemTable* ReportDataSets::table(int index) const {
    return index >= 1 && index <= kDataSetCount ? tables_[static_cast<size_t>(index - 1)] : nullptr;
}

int ReportDataSets::rowCount(int index) const {
    const MemTable* t = table(index);
    return t && t->isOpen() ? t->recordCount() : 0;
}

int ReportDataSets::fieldIndex(int index, const QString& field) const {
    const MemTable* t = table(index);
    return t ? t->fieldIndex(field.toStdString()) : -1;
}

ExprValue ReportDataSets::value(int index, int row, int field) const {
    const MemTable* t = table(index);
    // A row of -1, the builder's mark for no current row, ends as a null value like any other
    // index out of range.
    if (!t || !t->isOpen() || row < 0 || row >= t->recordCount() || field < 0 || field >= t->fieldCount())
        return ExprValue();
    return FromTableValue(t->fieldDef(field), t->valueAt(row, field));
}

QByteArray ReportDataSets::bytes(int index, int row, int field) const {
    const MemTable* t = table(index);
    if (!t || !t->isOpen() || row < 0 || row >= t->recordCount() || field < 0 || field >= t->fieldCount())
        return QByteArray();
    const Value& v = t->valueAt(row, field);
    // Text and blobs are passed on byte for byte; any other type, null included, gives no bytes.
    if (const auto* b = std::get_if<Blob>(&v)) return QByteArray::fromStdString(b->bytes);
    if (const auto* s = std::get_if<std::string>(&v)) return QByteArray::fromStdString(*s);
    return QByteArray();
}

QStringList ReportDataSets::fieldNames(int index) const {
    QStringList out;
    if (const MemTable* t = table(index))
        for (const FieldDef& d : t->fieldDefs()) out << QString::fromStdString(d.name);
    return out;
}

ExprValue FromTableValue(const FieldDef& def, const Value& v) {
    return std::visit(
        [&](const auto& x) -> ExprValue {
            using T = std::decay_t<decltype(x)>;
            // Whole numbers become double, which is exact up to 9007199254740992 (2^53). For a
            // DateTime the field definition, not the value, says whether it is a date only.
            if constexpr (std::is_same_v<T, std::monostate>) return ExprValue();
            else if constexpr (std::is_same_v<T, int64_t>) return ExprValue::Num(static_cast<double>(x));
            else if constexpr (std::is_same_v<T, double>) return ExprValue::Num(x);
            else if constexpr (std::is_same_v<T, bool>) return ExprValue::Truth(x);
            else if constexpr (std::is_same_v<T, std::string>) return ExprValue::Str(QString::fromStdString(x));
            else if constexpr (std::is_same_v<T, DateTime>) return ExprValue::When(x, def.type == FieldType::Date);
            else return ExprValue::Str(QString());  // a blob has no text
        },
        v);
}

}  // namespace qv::report
