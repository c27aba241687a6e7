#pragma once
// Codes and bill numbers from the rules of "xt_billconfig".
//
// number = prefix, date part and running number joined by the rule's separator (empty parts
// left out). The date part is "yyyy", "yyyymm", "mmyyyy", "yyyymmdd" or "mmddyyyy" by
// "codetype" (with the separator between year, month and day when "dateseparator" is set), none for
// "自定义". The running number has the width of "startno" and starts at its value; it starts
// again when the date part changes (a new year, month or day, by the kind), and runs on across
// dates when "notype" is set; without a date part it never starts again. With
// "departmentlimit" every residential area has its own sequence and its "billmark" joins the
// prefix. A number once handed out is never handed out again (a counter row per sequence),
// and a number some row already carries (typed by a user) is skipped.
//
// A kind or start number outside the offered choices counts as "自定义" / "0001", the way the
// settings dialog corrects them.
#include <cstdint>
#include <string>
#include <vector>

#include "server/storage/Database.h"
#include "common/DateTime.h"
#include "common/Status.h"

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

// The choices of "codetype" and "startno".
const std::vector<std::string>& BillCodeTypes();
const std::vector<std::string>& BillStartNumbers();
bool IsBillCodeType(const std::string& codetype);
bool IsBillStartNumber(const std::string& startno);

std::string BillDatePart(const BillRule& rule, const DateTime& date);
std::string FormatBillCode(const BillRule& rule, const DateTime& date, const std::string& areaMark, int64_t running);
// The first number of the rule on that date (the "example" of the settings dialog).
std::string BillExample(const BillRule& rule, const DateTime& date);

// The rule row of `ruleName`; an error naming the rule when there is none.
Status LoadBillRule(Connection& c, const std::string& ruleName, BillRule* out);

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
