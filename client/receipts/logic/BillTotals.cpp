#include "client/receipts/logic/BillTotals.h"

#include "client/core/text/TextUtils.h"
#include "client/receipts/logic/ReceiptFields.h"
#include "common/MemTable.h"
#include "common/TextForms.h"
#include "common/money/Amounts.h"

namespace qv {

namespace {

QString General(double v) { return QString::fromStdString(FormatGeneral(v)); }

double InputNumber(const QString& text) { return ParsePlainNumber(text).value_or(0); }

}  // namespace

BillTotals RecalcBillTotals(const MemTable& lines, const TotalsInputs& in) {
    double xm = 0;
    const int amt = lines.fieldIndex(ReceiptLine::amt);
    if (amt >= 0)
        for (int r = 0; r < lines.recordCount(); ++r) xm += ParseFloat(lines.textAt(r, amt)).value_or(0);
    const double bj = InputNumber(in.arrearsPaid), zn = InputNumber(in.lateFee);
    const double dk = InputNumber(in.prepaidUsed), yh = InputNumber(in.discount);
    return {General(xm), General(RoundAmount(2, xm + bj + zn)), General(RoundAmount(2, xm + bj + zn - dk - yh))};
}

BillTotals DeleteCurrentLine(MemTable& lines, const TotalsInputs& in) {
    if (lines.isOpen() && (lines.recNo() >= 0 || lines.state() == TableState::Insert)) lines.remove();
    return RecalcBillTotals(lines, in);
}

BillTotals DeleteAllLines(MemTable& lines, const TotalsInputs& in) {
    if (lines.isOpen()) {
        if (lines.state() != TableState::Browse) lines.cancel();
        lines.beginUpdate();
        try {
            lines.first();
            while (!lines.isEmpty()) lines.remove();
        } catch (...) {
            lines.endUpdate();
            throw;
        }
        lines.endUpdate();
    }
    return RecalcBillTotals(lines, in);
}

bool ChangeRecalculates(AmountEdit edit, bool headerReady, const QString& text) {
    if (edit == AmountEdit::Received) return false;
    return headerReady && IsPlainNumber(text);
}

std::optional<QString> ExitRuleText(const QString& text) {
    if (IsPlainNumber(text)) return std::nullopt;
    return QStringLiteral("0");
}

DoubleClickEffect DoubleClickArrears(const QString& currentArrearsText) {
    return {AmountEdit::ArrearsPaid, currentArrearsText, true};
}

DoubleClickEffect DoubleClickReceived(const QString& amountDueText) {
    return {AmountEdit::Received, amountDueText, false};
}

}  // namespace qv
