#pragma once
// What a grid column shows for a value, and its summaries: shared by the
// grid's model, its footer and its export, and free of widgets.
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "client/platform/widgets/grid/GridColumnSpec.h"
#include "common/MemTable.h"

namespace qv {

// The cell text of a value in a column (empty for pictures and check boxes).
QString CellDisplayText(const GridColumnSpec& col, const FieldDef& def, const Value& v);
// A value as a number: integers, floats, booleans and numeric text; nothing otherwise.
std::optional<double> NumericValue(const Value& v);
// Whether a check box column shows its box ticked: true, a non-zero number, "True" or "1".
bool CheckedValue(const Value& v);
// The image combo item whose value equals the cell's value (numbers by value, texts exactly).
const ImageComboItem* FindImageItem(const GridColumnSpec& col, const Value& v);
// The message for a value the column's field refused with the table's reason,
// in the user's terms: the column's caption and what it takes, e.g.
// "自定义列宽应为整数，请重新输入！", or that it needs a value. A refusal that
// is not about the value keeps the table's reason.
QString RefusedValueText(const QString& caption, const FieldDef& def, const QVariant& typed, const QString& reason);
// Whether the column shows numbers (right-aligned, summed).
bool ColumnIsNumeric(const GridColumnSpec& col, const FieldDef* def);

struct SummaryValue {
    bool isNull = true;
    double number = 0;
    bool isDate = false;
    DateTime when;
};

// The summary of a column's field over some rows of the table (row numbers of its view).
// Count counts the rows; the others use the non-null values.
SummaryValue ComputeSummary(SummaryKind kind, const MemTable& table, int field, const int* rows, size_t count);
// The summary's text: its format applied to the value, or the column's own number look when it has no format.
QString SummaryText(const SummarySpec& s, const GridColumnSpec& col, const FieldDef* def, const SummaryValue& v);

}  // namespace qv
