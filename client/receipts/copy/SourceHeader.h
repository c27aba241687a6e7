#pragma once
// The header values a new receipt takes from its source row: a stored
// receipt ("v_ss_sale", kind 0) or an owner ("v_aa_houselist", kinds 1 to 3
// for a charge, contract or owner reminder). A value left empty here keeps
// the new receipt's default.
#include <QString>
#include <array>
#include <optional>

#include "client/receipts/copy/EntryPlan.h"

namespace qv {

class MemTable;

// What a source of a new receipt is.
enum SourceKind { kCopiedReceipt = 0, kChargeReminder = 1, kContractReminder = 2, kOwnerReminder = 3 };
bool IsSourceKind(int kind);
// An owner's row: the three reminder kinds.
bool IsHouseSourceKind(int kind);

struct SourceHeader {
    std::optional<Choice> house;  // 门牌号: the house number with houseid
    std::optional<QString> ownerName, linkman, phone, housestatus, area, units, floors;
    std::optional<Choice> supervisor, accountant, cashier, salesperson, department, chargeType, section;
    std::optional<QString> remark;
    std::optional<QString> arrears, deposit, prepaid;  // 当前欠款, 押金余额, 预交余额
    // 项目金额, 补交欠款, 滞纳金, 总金额, 预交抵扣, 优惠金额, 本次应收, 本次实收
    std::optional<std::array<QString, 8>> amounts;
};

// The values of the current row of `source` for `kind`; nothing for a kind
// outside 0 to 3 or when the table has no current row (the source was not
// found: the new receipt keeps its defaults).
std::optional<SourceHeader> HeaderFromSource(const MemTable& source, int kind);

}  // namespace qv
