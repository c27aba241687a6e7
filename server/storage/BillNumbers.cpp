/*
 * Builds document codes from a stored numbering rule and hands out the next one not yet in use.
 * NextBillCode loads the rule, derives a counter key from the rule name, date part and area, then
 * tries candidates upward from the counter until the target column holds no equal code. The
 * accepted number goes back to qv_billcounter, so reading the counter, probing and saving belong
 * in one write transaction; otherwise two callers could arrive at the same code. BillExample
 * shares the formatting but reads no table.
 */
#include "server/storage/BillNumbers.h"

#include <algorithm>
#include <vector>

#include "common/TextForms.h"

namespace qv::server {

namespace {
// Fills with zeros on the left and never truncates: with width 4, 7 gives "0007" and 12345 stays
// "12345".
std::string Pad(int64_t v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s;
}

std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (const auto& p : parts) {
        // Skipping empty parts keeps a missing prefix or date from leaving a leading or doubled
        // separator.
        if (p.empty()) continue;
        if (!out.empty()) out += sep;
        out += p;
    }
    return out;
}

// The result refers to the argument itself or to the static fallback, so the argument must outlive
// its use.
const std::string& EffectiveStart(const std::string& startno) {
    static const std::string fallback = "0001";
    return IsBillStartNumber(startno) ? startno : fallback;
}

int StartWidth(const std::string& startno) { return static_cast<int>(EffectiveStart(startno).size()); }

int64_t StartValue(const std::string& startno) { return ParseInt(EffectiveStart(startno)).value_or(1); }
}  // namespace

const std::vector<std::string>& BillCodeTypes() {
    static const std::vector<std::string> v = {"年", "年月", "月年", "年月日", "月日年", "自定义"};
    return v;
}

const std::vector<std::string>& BillStartNumbers() {
    static const std::vector<std::string> v = {"01", "001", "0001", "00001", "000001", "0000001", "00000001"};
    return v;
}

bool IsBillCodeType(const std::string& codetype) {
    for (const auto& t : BillCodeTypes())
        if (t == codetype) return true;
    return false;
}

bool IsBillStartNumber(const std::string& startno) {
    for (const auto& t : BillStartNumbers())
        if (t == startno) return true;
    return false;
}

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

// With billmark "SJ", areaMark "A", separator "-", startno "0001", codetype "年月" and running 7,
// May 2024 gives "SJA-202405-0007", or "SJA-2024-05-0007" when dateseparator is set.
std::string FormatBillCode(const BillRule& rule, const DateTime& date, const std::string& areaMark, int64_t running) {
    return Join({rule.billmark + areaMark, BillDatePart(rule, date), Pad(running, StartWidth(rule.startno))},
                rule.separator);
}

std::string BillExample(const BillRule& rule, const DateTime& date) {
    return FormatBillCode(rule, date, "", StartValue(rule.startno));
}

Status LoadBillRule(Connection& c, const std::string& ruleName, BillRule* out) {
    // Should several rows share a billtype, the lowest billconfigid decides.
    Stmt s(c, "SELECT billmark, codetype, separator, startno, dateseparator, notype, departmentlimit "
              "FROM xt_billconfig WHERE billtype = ? ORDER BY billconfigid LIMIT 1");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, ruleName);
    if (!s.step()) {
        // step() is false both for no row and for a failure; the error text tells them apart.
        if (!s.error().empty()) return Status::Error(s.error());
        return Status::Error("编号规则【" + ruleName + "】不存在，请在系统设置中设置编号规则！");
    }
    BillRule rule;
    rule.billtype = ruleName;
    rule.billmark = s.text(0);
    rule.codetype = s.text(1);
    rule.separator = s.text(2);
    rule.startno = s.text(3);
    rule.dateseparator = s.int64(4) != 0;
    rule.notype = s.int64(5) != 0;
    rule.departmentlimit = s.int64(6) != 0;
    *out = std::move(rule);
    return Status::Ok();
}

Status NextBillCode(Connection& c, const std::string& ruleName, const DateTime& date, int64_t departmentId,
                    const std::string& table, const std::string& column, std::string* out) {
    BillRule rule;
    if (Status s = LoadBillRule(c, ruleName, &rule); !s) return s;
    std::string areaMark;
    std::string key = ruleName;
    const std::string datePart = BillDatePart(rule, date);
    // One counter row exists per key: "收据|202405|7" for a monthly rule limited to department 7,
    // "收据||7" when notype is set, so the date no longer splits the sequence.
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
    // A new key has last 0 and begins at the start value; after 41 the first candidate is 42.
    int64_t next = std::max(last + 1, StartValue(rule.startno));
    Stmt exists(c, "SELECT 1 FROM " + table + " WHERE " + column + " = ? LIMIT 1");
    if (!exists.ok()) return Status::Error(exists.error());
    std::string code;
    for (int guard = 0;; ++guard, ++next) {
        if (guard > 100000) return Status::Error("编号规则【" + ruleName + "】无法生成新编号！");
        code = FormatBillCode(rule, date, areaMark, next);
        // SQLite refuses to bind a statement that has been stepped and not reset, so this precedes
        // each new bind.
        exists.reset();
        exists.bind(1, code);
        if (!exists.step()) break;
    }
    Stmt save(c, "INSERT INTO qv_billcounter(counterkey, lastno) VALUES(?, ?) "
                 "ON CONFLICT(counterkey) DO UPDATE SET lastno = excluded.lastno");
    // Stores the number actually used, including any skipped on the way, so the next call does not
    // probe those again.
    save.bind(1, key).bind(2, next);
    if (Status st = save.run(); !st) return st;
    *out = code;
    return Status::Ok();
}

}  // namespace qv::server
