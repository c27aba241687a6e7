/*
 * Adds everything up in unrounded Decimal and rounds each result once at the end; a separate check
 * then tests the rounded figures.
 */
#include "common/money/ReceiptSums.h"

#include <utility>

namespace qv {

ReceiptSums ComputeReceiptSums(const ReceiptSumsInput& in) {
    ReceiptSums out;
    for (const Decimal& amount : in.lines) out.items += amount;
    // Stays unrounded for both results: 10.004 less 0.006 makes 10.00 due, but starting from a
    // rounded 10.00 would make it 9.99.
    const Decimal gross = out.items + in.arrearsPaid + in.lateFee;
    out.total = gross.rounded(2);
    out.due = (gross - in.prepaidUsed - in.discount).rounded(2);
    return out;
}

std::optional<SumBeyondAmount> FirstSumBeyondAmount(const ReceiptSums& sums) {
    const std::pair<const char*, const Decimal*> figures[] = {{"总金额", &sums.total}, {"本次应收", &sums.due}};
    for (const auto& [caption, value] : figures)
        if (!value->fitsAmount()) return SumBeyondAmount{caption, *value};
    return std::nullopt;
}

}  // namespace qv
