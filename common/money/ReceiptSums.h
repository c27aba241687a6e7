#pragma once
// The money of a receipt computed from its lines and the figures typed beside them, exactly in
// decimal: by the receipt entry, the receipt import and the server's check of a stored receipt,
// so that the three never differ by a fen.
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

}  // namespace qv
