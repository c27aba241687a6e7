/*
 * Turns the table's variant values into what a grid column shows: a number, a tick, a picture
 * item, a cell text or a summary. NumericValue is the common ground, as ticks, item lookup, number
 * formats and summaries read mixed types through it. A summary takes two steps: ComputeSummary
 * gathers a typed result from the rows, then SummaryText words it with the summary's format or the
 * column's. RefusedValueText stands apart and explains why typed input was not accepted.
 */
#include "client/platform/widgets/grid/GridValues.h"

#include <algorithm>

#include "client/platform/widgets/grid/DisplayFormat.h"
#include "client/platform/model/MemTableModel.h"
#include "common/TextForms.h"
#include "common/money/Decimal.h"

namespace qv {

// The cases are positions in the Value variant, so reordering its alternatives would silently
// change the meaning here. An int64 beyond 2^53 can lose its last digits on becoming a double.
// Null and date values fall to the default and give nothing.
std::optional<double> NumericValue(const Value& v) {
    switch (v.index()) {
        case 1: return static_cast<double>(std::get<int64_t>(v));
        case 2: return std::get<double>(v);
        case 3: return std::get<bool>(v) ? 1.0 : 0.0;
        case 4: {
            auto d = ParseFloat(std::get<std::string>(v));
            if (d) return *d;
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

bool CheckedValue(const Value& v) {
    if (auto b = std::get_if<bool>(&v)) return *b;
    if (auto s = std::get_if<std::string>(&v)) {
        // Text is settled here: what ParseBool can't read counts as unticked and does not go on to
        // the number test below.
        if (auto b = ParseBool(*s)) return *b;
        return false;
    }
    if (auto n = NumericValue(v)) return *n != 0;
    return false;
}

const ImageComboItem* FindImageItem(const GridColumnSpec& col, const Value& v) {
    if (IsNull(v)) return nullptr;
    const auto num = NumericValue(v);
    const QString text = ToQString(std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string());
    for (const auto& item : col.imageItems) {
        bool ok = false;
        const double iv = item.value.toDouble(&ok);
        // A cell that reads as a number is compared by number only, so an item value of "1"
        // matches the cell text "1.0" too. The first match wins when items repeat a value.
        if (num && ok && iv == *num) return &item;
        if (!num && item.value.toString() == text) return &item;
    }
    return nullptr;
}

bool ColumnIsNumeric(const GridColumnSpec& col, const FieldDef* def) {
    // The editor kind outranks the field type: these two are numeric even over a text field or
    // with no field at all. A plain text column needs a field definition to count as numeric.
    if (col.editor == EditorKind::Currency || col.editor == EditorKind::Calc) return true;
    if (col.editor != EditorKind::Text) return false;
    return def && (IsIntegerType(def->type) || IsFloatType(def->type));
}

namespace {
QString NumberLook(const GridColumnSpec& col, double x) {
    if (!col.displayFormat.isEmpty()) return FormatNumber(col.displayFormat, x);
    // The clamp keeps the decimals within 0 to 15, so -1 gives none and 20 gives 15.
    if (col.editor == EditorKind::Currency) return FormatFixed(x, std::clamp(col.decimals, 0, 15));
    return QString::fromStdString(FormatGeneral(x));
}
}  // namespace

QString CellDisplayText(const GridColumnSpec& col, const FieldDef& def, const Value& v) {
    if (IsNull(v)) return {};
    switch (col.editor) {
        case EditorKind::Image:
        case EditorKind::CheckBox: return {};
        case EditorKind::ImageCombo: {
            // A matched item without descriptions yields no text because its picture stands for
            // it; an unmatched value shows its raw text, so unknown codes stay visible.
            if (const ImageComboItem* item = FindImageItem(col, v)) return col.showDescriptions ? item->description : QString();
            return ToQString(MemTable::ValueText(def, v));
        }
        case EditorKind::Currency:
        case EditorKind::Calc: {
            // Text that isn't a number falls through to its raw form instead of vanishing from the
            // cell.
            if (auto n = NumericValue(v)) return NumberLook(col, *n);
            return ToQString(MemTable::ValueText(def, v));
        }
        default:
            if (def.type == FieldType::Blob) return {};
            if (!col.displayFormat.isEmpty() && (IsIntegerType(def.type) || IsFloatType(def.type)))
                if (auto n = NumericValue(v)) return FormatNumber(col.displayFormat, *n);
            return ToQString(MemTable::ValueText(def, v));
    }
}

SummaryValue ComputeSummary(SummaryKind kind, const MemTable& table, int field, const int* rows, size_t count) {
    SummaryValue out;
    if (kind == SummaryKind::None) return out;
    // Count comes before the field check, so it works for a column with no field. It takes every
    // row passed in, null values included.
    if (kind == SummaryKind::Count) {
        out.isNull = false;
        out.number = static_cast<double>(count);
        return out;
    }
    if (field < 0 || field >= table.fieldCount()) return out;
    const int n = table.recordCount();
    // Added as the decimals the cells show: 0.1, 0.2 and −0.3 sum to 0, not 5.55E-17.
    AmountSum sum;
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        const int r = rows[i];
        // Row numbers outside the view are skipped, so a stale list can't read past the table.
        if (r < 0 || r >= n) continue;
        const Value& v = table.valueAt(r, field);
        if (IsNull(v)) continue;
        if ((kind == SummaryKind::Maximum || kind == SummaryKind::Minimum) && std::holds_alternative<DateTime>(v)) {
            const DateTime d = std::get<DateTime>(v);
            // isDate doubles as the "first date seen" flag: until it is set, out.when holds
            // nothing to compare with. Dates skip the number path, so used stays 0 for a column of
            // dates alone.
            if (!out.isDate || (kind == SummaryKind::Maximum ? d > out.when : d < out.when)) out.when = d;
            out.isDate = true;
            out.isNull = false;
            continue;
        }
        const auto x = NumericValue(v);
        if (!x) continue;
        // used == 0 lets the first number in unconditionally; otherwise the initial 0 would beat a
        // maximum of -5.
        if (kind == SummaryKind::Maximum || kind == SummaryKind::Minimum)
            if (used == 0 || (kind == SummaryKind::Maximum ? *x > out.number : *x < out.number)) out.number = *x;
        // Whole numbers go in as Decimal directly, because a detour through double would round
        // large ones.
        if (const auto* whole = std::get_if<int64_t>(&v)) sum.add(Decimal(*whole));
        else sum.add(*x);
        ++used;
    }
    if (kind == SummaryKind::Sum) {
        out.isNull = false;  // the sum of no values is 0
        out.number = sum.value().toDouble();
    } else if (kind == SummaryKind::Average) {
        out.isNull = used == 0;
        // The divisor is the number of values used, not the rows: 10, null and 20 average to 15.
        out.number = used ? sum.value().toDouble() / static_cast<double>(used) : 0;
    } else if (!out.isDate) {
        out.isNull = used == 0;
    }
    return out;
}

QString SummaryText(const SummarySpec& s, const GridColumnSpec& col, const FieldDef* def, const SummaryValue& v) {
    if (!s.active()) return {};
    // Tested ahead of isNull, so a caption still shows when the column has no values to summarise.
    if (!s.format.isEmpty() && !FormatShowsNumber(s.format)) return FormatNumber(s.format, 0);  // a caption such as "合计"
    if (v.isNull) return {};
    if (v.isDate) {
        if (def && def->type == FieldType::Date) return QString::fromStdString(FormatDate(v.when));
        // A time of exactly midnight is left out, so a date kept in a date-time field reads as a
        // plain date.
        return QString::fromStdString(v.when.timeOfDayMsecs() == 0 ? FormatDate(v.when) : FormatDateTime(v.when));
    }
    if (!s.format.isEmpty()) return FormatNumber(s.format, v.number);
    // A count ignores the column's number look: 3 rows in a currency column show as 3, not 3.00.
    if (s.kind == SummaryKind::Count) return QString::number(static_cast<qint64>(v.number));
    return NumberLook(col, v.number);
}

QString RefusedValueText(const QString& caption, const FieldDef& def, const QVariant& typed, const QString& reason) {
    const QString what = caption.isEmpty() ? QStringLiteral("输入的值") : caption;
    const QString again = QStringLiteral("，请重新输入！");
    const Value value = VariantToValue(typed);
    if (IsNull(value)) return def.required ? what + QStringLiteral("不能为空") + again : reason;
    try {
        (void)MemTable::Convert(def, value);
        return reason;  // the value has the field's form: the refusal is about something else
    } catch (const std::exception&) {
    }
    const std::string text = typed.toString().trimmed().toStdString();
    QString rule;
    // For numbers, text that parses but failed to convert is reported as out of range, and text
    // that doesn't parse as the wrong kind: "abc" in an integer field is told to be a whole
    // number.
    if (IsIntegerType(def.type))
        rule = ParseInt(text) ? QStringLiteral("超出允许的范围") : QStringLiteral("应为整数");
    else if (IsFloatType(def.type))
        rule = ParseFloat(text) ? QStringLiteral("超出允许的范围") : QStringLiteral("应为数字");
    else if (def.type == FieldType::Date)
        rule = QStringLiteral("应为日期");
    else if (def.type == FieldType::Time)
        rule = QStringLiteral("应为时间");
    else if (IsDateType(def.type))
        rule = QStringLiteral("应为日期时间");
    else if (def.type == FieldType::Boolean)
        rule = QStringLiteral("应为是或否");
    else
        rule = QStringLiteral("的值无效");
    return what + rule + again;
}

}  // namespace qv
