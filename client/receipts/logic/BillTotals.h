#pragma once
// The receipt totals: 项目金额, 总金额 and 本次应收 computed from the lines and
// the four amount edits the operator types, and the rules of when that
// happens, as functions over the edits' texts. The receipt entry binds them
// to its controls; nothing here touches a widget.
#include <QString>
#include <optional>

namespace qv {

class MemTable;

// The four typed amounts that enter the totals, as their edits show them.
struct TotalsInputs {
    QString arrearsPaid;  // 补交欠款 Edit19 (bj)
    QString lateFee;      // 滞纳金 Edit10 (zn)
    QString prepaidUsed;  // 预交抵扣 Edit12 (dk)
    QString discount;     // 优惠金额 Edit13 (yh)
};

// The three computed texts, each the shortest text of its exact decimal value
// (common/money/ReceiptSums.h): lines that cancel give "0", never binary noise.
struct BillTotals {
    QString itemAmount;  // 项目金额 Edit20: xm, the exact sum of the lines' amt, not rounded
    QString total;       // 总金额 Edit11: xm + bj + zn to the fen, halves away from zero
    QString amountDue;   // 本次应收 Edit14: xm + bj + zn − dk − yh to the fen
    bool operator==(const BillTotals&) const = default;
};

// Over every row of the line table (deleted lines are not among them), each
// amt and each input as the server reads and stores it (Decimal::OfAmountText:
// 15 significant digits, however many were typed), so that a receipt saves
// with the totals shown. An empty or null amt counts as 0; so does an input
// text that is not a number, which is what the edit's exit rule will make of it.
BillTotals RecalcBillTotals(const MemTable& lines, const TotalsInputs& in);

// Deleting lines posts nothing, so these delete and return the totals at
// once: a receipt saved right after a delete never counts the deleted lines.
// The current line (nothing when there is none), or every line.
BillTotals DeleteCurrentLine(MemTable& lines, const TotalsInputs& in);
BillTotals DeleteAllLines(MemTable& lines, const TotalsInputs& in);

// ---- when the totals are recalculated ----

// The amount edits of the totals panel that the operator may type into.
enum class AmountEdit {
    ArrearsPaid,  // Edit19
    LateFee,      // Edit10
    PrepaidUsed,  // Edit12
    Discount,     // Edit13
    Received,     // Edit15 本次实收: typed or copied, never recalculates
};

// A text change of an amount edit: the four inputs recalculate once the
// header is ready and while the text is a number; 本次实收 never does.
bool ChangeRecalculates(AmountEdit edit, bool headerReady, const QString& text);

// Leaving an amount edit: "0" in place of a text that is not a number, or
// nothing when it is one. Putting "0" in is a text change like any other, so
// ChangeRecalculates follows it.
std::optional<QString> ExitRuleText(const QString& text);

// The two double-clicks: 当前欠款 (Edit18) copies its text into 补交欠款 and the
// totals are recalculated; 本次实收 (Edit15) takes the text of 本次应收 (Edit14).
struct DoubleClickEffect {
    AmountEdit target;
    QString text;
    bool recalculate;
};
DoubleClickEffect DoubleClickArrears(const QString& currentArrearsText);
DoubleClickEffect DoubleClickReceived(const QString& amountDueText);

}  // namespace qv
