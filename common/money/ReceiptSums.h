#pragma once
// The money of a receipt computed from its lines and the figures typed beside them, exactly in
// decimal: by the receipt entry, the receipt import and the server's check of a stored receipt,
// so that the three never differ by a fen.
#include <optional>
#include <vector>

#include "common/money/Decimal.h"

namespace qv {

struct ReceiptSumsInput {
    std::vector<Decimal> lines;  // each line's amount
    Decimal arrearsPaid;         // 补交欠款 bj
    Decimal lateFee;             // 滞纳金 zn
    Decimal prepaidUsed;         // 预交抵扣 dk
    Decimal discount;            // 优惠金额 yh
};

struct ReceiptSums {
    Decimal items;  // 项目金额 xm: the lines' sum, not rounded
    Decimal total;  // 总金额 t: xm + bj + zn to the fen
    Decimal due;    // 本次应收 ys: xm + bj + zn − dk − yh to the fen
};

ReceiptSums ComputeReceiptSums(const ReceiptSumsInput& in);

// The first of the two sums to the fen that an amount column cannot keep as it is (more than
// 15 significant digits, Decimal::fitsAmount), by its caption: "总金额" or "本次应收"; nothing
// when both fit. The lines' sum is not rounded and may carry more digits: its column keeps
// the nearest double, as it always has.
struct SumBeyondAmount {
    const char* caption;
    Decimal value;
};
std::optional<SumBeyondAmount> FirstSumBeyondAmount(const ReceiptSums& sums);

}  // namespace qv
