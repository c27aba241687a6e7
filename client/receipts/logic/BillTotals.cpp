/*
 * Computes the receipt's totals from the line table and the typed amounts, and holds the rules for
 * when the edits trigger that. Both delete functions change the table first and then go through
 * RecalcBillTotals, so the totals they return match the lines that are left. No totals are kept
 * between calls: the caller passes the current texts in and puts the results back into its
 * controls.
 */
#include "client/receipts/logic/BillTotals.h"

#include "client/core/text/TextUtils.h"
#include "client/receipts/logic/ReceiptFields.h"
#include "common/MemTable.h"
#include "common/money/ReceiptSums.h"

namespace qv {

namespace {

QString Text(const Decimal& d) { return QString::fromStdString(d.text()); }

// A figure as the server will read and store it, whatever digits were typed: the totals shown
// are then the ones the save is checked against. A text that is not a number counts as 0, as the
// edit's exit rule will make it.
Decimal TypedAmount(const QString& text) {
    // Two gates: the text must be a plain number, and one that Decimal still cannot read also
    // counts as 0.
    if (!IsPlainNumber(text)) return {};
    return Decimal::OfAmountText(text.toStdString()).value_or(Decimal());
}

}  // namespace

BillTotals RecalcBillTotals(const MemTable& lines, const TotalsInputs& in) {
    ReceiptSumsInput sums;
    const int amt = lines.fieldIndex(ReceiptLine::amt);
    // Without an amt column no line is added, and the totals come from the typed amounts alone.
    if (amt >= 0)
        for (int r = 0; r < lines.recordCount(); ++r)
            sums.lines.push_back(Decimal::OfAmountText(lines.textAt(r, amt)).value_or(Decimal()));
    sums.arrearsPaid = TypedAmount(in.arrearsPaid);
    sums.lateFee = TypedAmount(in.lateFee);
    sums.prepaidUsed = TypedAmount(in.prepaidUsed);
    sums.discount = TypedAmount(in.discount);
    // Lines of 100 and 50.005 with arrears 10, late fee 1, prepaid 20 and discount 1 give items
    // 150.005, total 161.005 shown as 161.01, and due 140.005 shown as 140.01.
    const ReceiptSums t = ComputeReceiptSums(sums);
    return {Text(t.items), Text(t.total), Text(t.due)};
}

BillTotals DeleteCurrentLine(MemTable& lines, const TotalsInputs& in) {
    // The state test lets a row still being inserted be removed even when recNo is below 0.
    if (lines.isOpen() && (lines.recNo() >= 0 || lines.state() == TableState::Insert)) lines.remove();
    return RecalcBillTotals(lines, in);
}

BillTotals DeleteAllLines(MemTable& lines, const TotalsInputs& in) {
    if (lines.isOpen()) {
        // A pending edit or insert is dropped first, so the loop starts from a table in Browse
        // state.
        if (lines.state() != TableState::Browse) lines.cancel();
        lines.beginUpdate();
        try {
            lines.first();
            while (!lines.isEmpty()) lines.remove();
        } catch (...) {
            // Balances beginUpdate when a removal fails; the error then goes on to the caller and
            // no totals are returned.
            lines.endUpdate();
            throw;
        }
        lines.endUpdate();
    }
    return RecalcBillTotals(lines, in);
}

bool ChangeRecalculates(AmountEdit edit, bool headerReady, const QString& text) {
    if (edit == AmountEdit::Received) return false;
    // While a half-typed text is not a number the last totals stay; the "0" from ExitRuleText then
    // brings them up to date.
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
    // No recalculation, because the received amount is not among the inputs of the totals.
    return {AmountEdit::Received, amountDueText, false};
}

}  // namespace qv
