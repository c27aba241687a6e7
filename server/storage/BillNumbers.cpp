#include "BillNumbers.h"

#include <algorithm>
#include <vector>

#include "TextForms.h"

namespace qv::server {

namespace {
std::string Pad(int64_t v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s;
}

std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += sep;
        out += p;
    }
    return out;
}

int StartWidth(const std::string& startno) {
    int digits = 0;
    for (char ch : startno)
        if (ch >= '0' && ch <= '9') ++digits;
    return digits > 0 ? digits : 4;
}

int64_t StartValue(const std::string& startno) {
    auto v = ParseInt(startno);
    return v && *v > 0 ? *v : 1;
}
}  // namespace

std::string BillDatePart(const BillRule& rule, const DateTime& date) {
    const std::string y = Pad(date.year(), 4), m = Pad(date.month(), 2), d = Pad(date.day(), 2);
    std::vector<std::string> parts;
    if (rule.codetype == "年") parts = {y};
    else if (rule.codetype == "年月") parts = {y, m};
    else if (rule.codetype == "月年") parts = {m, y};
    else if (rule.codetype == "年月日") parts = {y, m, d};
    else if (rule.codetype == "月日年") parts = {m, d, y};
    else return {};
    return Join(parts, rule.dateseparator ? rule.separator : std::string());
}

std::string FormatBillCode(const BillRule& rule, const DateTime& date, const std::string& areaMark, int64_t running) {
    return Join({rule.billmark + areaMark, BillDatePart(rule, date), Pad(running, StartWidth(rule.startno))},
                rule.separator);
}

Status NextBillCode(Connection& c, const std::string& ruleName, const DateTime& date, int64_t departmentId,
                    const std::string& table, const std::string& column, std::string* out) {
    BillRule rule;
    {
        Stmt s(c, "SELECT billmark, codetype, separator, startno, dateseparator, notype, departmentlimit "
                  "FROM xt_billconfig WHERE billtype = ? ORDER BY billconfigid LIMIT 1");
        s.bind(1, ruleName);
        if (!s.ok()) return Status::Error(s.error());
        if (!s.step()) return Status::Error("编号规则【" + ruleName + "】不存在，请在系统设置中设置编号规则！");
        rule.billtype = ruleName;
        rule.billmark = s.text(0);
        rule.codetype = s.text(1);
        rule.separator = s.text(2);
        rule.startno = s.text(3);
        rule.dateseparator = s.int64(4) != 0;
        rule.notype = s.int64(5) != 0;
        rule.departmentlimit = s.int64(6) != 0;
    }
    std::string areaMark;
    std::string key = ruleName;
    const std::string datePart = BillDatePart(rule, date);
    key += "|" + (rule.notype ? std::string() : datePart);
    if (rule.departmentlimit && departmentId > 0) {
        Stmt s(c, "SELECT billmark FROM aa_department WHERE departmentid = ?");
        s.bind(1, departmentId);
        areaMark = s.scalarText().value_or("");
        key += "|" + std::to_string(departmentId);
    }
    int64_t last = 0;
    {
        Stmt s(c, "SELECT lastno FROM qv_billcounter WHERE counterkey = ?");
        s.bind(1, key);
        last = s.scalarInt().value_or(0);
    }
    int64_t next = std::max(last + 1, StartValue(rule.startno));
    Stmt exists(c, "SELECT 1 FROM " + table + " WHERE " + column + " = ? LIMIT 1");
    if (!exists.ok()) return Status::Error(exists.error());
    std::string code;
    for (int guard = 0;; ++guard, ++next) {
        if (guard > 100000) return Status::Error("编号规则【" + ruleName + "】无法生成新编号！");
        code = FormatBillCode(rule, date, areaMark, next);
        exists.reset();
        exists.bind(1, code);
        if (!exists.step()) break;
    }
    Stmt save(c, "INSERT INTO qv_billcounter(counterkey, lastno) VALUES(?, ?) "
                 "ON CONFLICT(counterkey) DO UPDATE SET lastno = excluded.lastno");
    save.bind(1, key).bind(2, next);
    if (Status st = save.run(); !st) return st;
    *out = code;
    return Status::Ok();
}

}  // namespace qv::server
