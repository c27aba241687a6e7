#pragma once
// The report's data sets "frxDBDataset1" to "frxDBDataset5", each over an
// in-memory table (all its visible rows). An unbound data set and a closed
// table have no rows; their fields are unknown.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

#include "client/platform/report/ExprValue.h"
#include "common/MemTable.h"

namespace qv::report {

inline constexpr int kDataSetCount = 5;
QString DataSetName(int index);  // 1 → "frxDBDataset1"
int DataSetIndex(const QString& name);  // "frxDBDataset3" (any letter case) → 3; 0 for other names

class ReportDataSets {
public:
    // index 1 to 5; nullptr unbinds. The table must outlive each prepare.
    void bind(int index, const MemTable* table);
    const MemTable* table(int index) const;

    int rowCount(int index) const;
    // -1 when unknown; a closed table keeps the fields of its structure (with no rows).
    int fieldIndex(int index, const QString& field) const;
    ExprValue value(int index, int row, int field) const;
    QByteArray bytes(int index, int row, int field) const;  // blob or text bytes
    QStringList fieldNames(int index) const;  // for the designer

private:
    std::array<const MemTable*, kDataSetCount> tables_{};
};

// A MemTable value as an expression value (dates keep whether they are dates only).
ExprValue FromTableValue(const FieldDef& def, const Value& v);

}  // namespace qv::report
