#pragma once
// Codes and bill numbers from the rules of "xt_billconfig".
//
// number = prefix, date part and running number joined by the rule's separator (empty parts
// left out). The running number has the width of "startno" and starts at its value; it starts
// again when the date part changes, and runs on across dates when "notype" is set. With
// "departmentlimit" every residential area has its own sequence and its "billmark" joins the
// prefix. A number once handed out is never handed out again (a counter row per sequence),
// and a number some row already carries (typed by a user) is skipped.
#include <cstdint>
#include <string>

#include "Database.h"
#include "DateTime.h"
#include "Status.h"

namespace qv::server {

struct BillRule {
    std::string billtype;
    std::string billmark;
    std::string codetype;   // "年", "年月", "月年", "年月日", "月日年", "自定义"
    std::string separator;
    std::string startno = "0001";
    bool dateseparator = false;
    bool notype = false;
    bool departmentlimit = false;
};

std::string BillDatePart(const BillRule& rule, const DateTime& date);
std::string FormatBillCode(const BillRule& rule, const DateTime& date, const std::string& areaMark, int64_t running);

// Rule names ("billtype" of xt_billconfig) of the four numbered kinds.
inline constexpr const char* kRuleReceipt = "收据";
inline constexpr const char* kRuleHouse = "业主";
inline constexpr const char* kRuleStaff = "员工";
inline constexpr const char* kRuleChargeItem = "收费项目";

// Inside the caller's transaction: the next free code of `ruleName` for `table`.`column`.
// departmentId 0 = none.
Status NextBillCode(Connection& c, const std::string& ruleName, const DateTime& date, int64_t departmentId,
                    const std::string& table, const std::string& column, std::string* out);

}  // namespace qv::server
