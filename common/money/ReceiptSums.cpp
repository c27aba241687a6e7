#include "common/money/ReceiptSums.h"

namespace qv {

ReceiptSums ComputeReceiptSums(const ReceiptSumsInput& in) {
    ReceiptSums out;
    for (const Decimal& amount : in.lines) out.items += amount;
    const Decimal gross = out.items + in.arrearsPaid + in.lateFee;
    out.total = gross.rounded(2);
    out.due = (gross - in.prepaidUsed - in.discount).rounded(2);
    return out;
}

}  // namespace qv
