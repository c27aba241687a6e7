/*
 * Reads single fields of a table's current row as text, whole numbers, decimals or dates, and
 * splits an amount into digit column texts. The readers share CurrentValue, which finds the cell,
 * and then branch on the type the cell holds. No state is kept between calls, so each result
 * reflects the row as it is at that moment.
 */
#include "client/receipts/logic/ReceiptFields.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/MemTable.h"
#include "common/TextForms.h"
#include "common/money/Amounts.h"

namespace qv {

namespace {

// Gives null for an unknown field and for a current row outside 0 to recordCount() - 1, as in an
// empty table. Callers test for null first, which also proves the field index valid for their
// later fieldDef call.
const Value* CurrentValue(const MemTable& t, std::string_view field) {
    const int f = t.fieldIndex(field);
    const int row = t.recNo();
    if (f < 0 || row < 0 || row >= t.recordCount()) return nullptr;
    return &t.valueAt(row, f);
}

}  // namespace

QString RowText(const MemTable& t, std::string_view field) {
    const Value* v = CurrentValue(t, field);
    if (!v) return {};
    return QString::fromStdString(MemTable::ValueText(t.fieldDef(t.fieldIndex(field)), *v));
}

int RowInt(const MemTable& t, std::string_view field) {
    const Value* v = CurrentValue(t, field);
    if (!v) return 0;
    int64_t i = 0;
    if (auto p = std::get_if<int64_t>(v)) {
        i = *p;
    } else if (auto p = std::get_if<double>(v)) {
        // The range test must come before llround, whose result is unspecified when the value does
        // not fit. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
        if (!std::isfinite(*p) || std::fabs(*p) > 2147483647.0) return 0;
        i = std::llround(*p);
    } else if (auto p = std::get_if<bool>(v)) {
        i = *p ? 1 : 0;
    } else if (auto p = std::get_if<std::string>(v)) {
        i = ParseInt(*p).value_or(0);
    }
    // Guards the integer and text cases, which had no range test above: a stored 3000000000 gives
    // 0 instead of a wrapped negative number.
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(i);
}

double RowNumber(const MemTable& t, std::string_view field) {
    const Value* v = CurrentValue(t, field);
    if (!v) return 0;
    if (auto p = std::get_if<int64_t>(v)) return static_cast<double>(*p);
    if (auto p = std::get_if<double>(v)) return std::isfinite(*p) ? *p : 0;
    if (auto p = std::get_if<bool>(v)) return *p ? 1 : 0;
    if (auto p = std::get_if<std::string>(v)) return ParseFloat(*p).value_or(0);
    return 0;
}

QString RowDateText(const MemTable& t, std::string_view field) {
    const Value* v = CurrentValue(t, field);
    if (!v) return {};
    if (auto p = std::get_if<DateTime>(v)) return QString::fromStdString(FormatDate(*p));
    if (auto p = std::get_if<std::string>(v)) {
        if (auto d = ParseDateTime(*p)) return QString::fromStdString(FormatDate(*d));
        return QString::fromStdString(*p);
    }
    return QString::fromStdString(MemTable::ValueText(t.fieldDef(t.fieldIndex(field)), *v));
}

std::array<QString, 14> DigitColumnTexts(double amount, const QString& amountUnit) {
    const std::string unit = amountUnit.toStdString();
    std::array<QString, 14> out;
    for (int p = 0; p < 14; ++p) out[static_cast<size_t>(p)] = QString::fromStdString(AmountDigitColumn(p, amount, unit));
    return out;
}

void SetDigitColumns(MemTable& t, double amount, const QString& amountUnit) {
    const auto texts = DigitColumnTexts(amount, amountUnit);
    for (size_t p = 0; p < kDigitColumns.size(); ++p) {
        // Texts and columns are paired by index alone, so kDigitColumns must stay in position
        // order: f1 takes position 0, qy1 position 13.
        if (auto f = t.findField(kDigitColumns[p])) f->setString(texts[p].toStdString());
    }
}

QString BillStateName(int billstate) {
    switch (billstate) {
        case 0: return QStringLiteral("待审核");
        case 1: return QStringLiteral("已审核");
        case 2: return QStringLiteral("已作废");
        default: return {};
    }
}

}  // namespace qv
