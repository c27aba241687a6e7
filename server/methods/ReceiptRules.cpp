/*
 * Reads a receipt back from ss_sale and ss_saledetail, judges whether it may stay, and carries its
 * lines over to the fixed charge items of its house. LoadStoredReceipt fills a StoredReceipt,
 * CheckStoredReceipt tests that struct and looks up the ids it names, and AdvanceFixedItems writes
 * from it, so the struct must be loaded again after the rows change. Amounts are added up afresh
 * in decimals by ComputeReceiptSums and then compared with the stored doubles. The column sets are
 * plain lists by which a save filters the header fields it is sent.
 */
#include "server/methods/ReceiptRules.h"

#include <cmath>

#include "common/money/Amounts.h"
#include "common/money/ReceiptSums.h"
#include "server/methods/OperationLog.h"

namespace qv::server {

namespace {

MasterDetailPair BuildPair() {
    MasterDetailPair p;
    p.master = "ss_sale";
    p.masterCaption = "收据";
    p.codeColumn = "billcode";
    p.codeCaption = "单据编号";
    p.detail = "ss_saledetail";
    p.detailCaption = "收据明细";
    p.ownerColumn = "saleid";
    p.refuseKeysInInserts = true;
    p.logflag = kLogReceipt;
    return p;
}

// The ids a header may carry besides the house: what they name and how a message calls them.
struct Reference {
    const char* column;
    const char* table;
    const char* key;
    const char* caption;
};
// LoadStoredReceipt selects these columns and appends one entry to references for each, in this
// order; CheckStoredReceipt then uses the same index to find the table and caption. Both must keep
// walking this one array, or an id would be looked up in the wrong table.
constexpr Reference kReferences[] = {
    {"opid", "aa_staff", "staffid", "开单人"},
    {"zgid", "aa_staff", "staffid", "主管"},
    {"kjid", "aa_staff", "staffid", "会计"},
    {"skrid", "aa_staff", "staffid", "收款人"},
    {"ywyid", "aa_staff", "staffid", "业务员"},
    {"departmentid", "aa_department", "departmentid", "所属小区"},
    {"chargetypeid", "aa_chargetype", "chargetypeid", "收款方式"},
    {"sectionid", "aa_section", "sectionid", "收费区间"},
};

std::optional<int64_t> OptInt(Stmt& s, int i) {
    if (s.isNull(i)) return std::nullopt;
    return s.int64(i);
}
std::optional<double> OptReal(Stmt& s, int i) {
    if (s.isNull(i)) return std::nullopt;
    return s.real(i);
}
std::optional<std::string> OptText(Stmt& s, int i) {
    if (s.isNull(i)) return std::nullopt;
    return s.text(i);
}

// Ok when the row exists; the refusal otherwise.
Status Exists(Connection& c, const std::string& table, const std::string& key, int64_t id, const std::string& missing) {
    // Table and key names cannot be bound as parameters, so they are joined into the text; the
    // callers here pass only literals or entries of kReferences. The id itself is bound.
    Stmt s(c, "SELECT 1 FROM " + table + " WHERE " + key + " = ?");
    if (!s.ok()) return s.status();
    s.bind(1, id);
    if (s.step()) return Status::Ok();
    // A false step means either no row or a failed statement. Only an empty error text is read as
    // "no such row", so a database error is not reported as a deleted record.
    return Status::Error(s.error().empty() ? missing : s.error());
}

}  // namespace

const MasterDetailPair& ReceiptPair() {
    static const MasterDetailPair pair = BuildPair();
    return pair;
}

const std::set<std::string>& ReceiptInsertColumns() {
    static const std::set<std::string> cols = {
        "billsource", "billdate", "opid",   "billtype", "houseid",  "linkman", "phone",  "zgid",   "kjid",
        "skrid",      "ywyid",    "departmentid", "chargetypeid", "sectionid", "m_remark", "xm_amt", "bj_amt",
        "zn_amt",     "t_amt",    "dk_amt", "yh_amt",   "ys_amt",   "ss_amt",  "cnamt",  "f1",     "j1",
        "y1",         "s1",       "b1",     "q1",       "w1",       "sw1",     "bw1",    "qw1",    "yy1",
        "sy1",        "by1",      "qy1"};
    return cols;
}

const std::set<std::string>& ReceiptUpdateColumns() {
    static const std::set<std::string> cols = [] {
        std::set<std::string> c = ReceiptInsertColumns();
        // The edit list is derived from the insert list: a column added there becomes editable too
        // unless it is erased here.
        for (const char* n : {"billsource", "billtype", "opid"}) c.erase(n);
        c.insert("billcode");
        return c;
    }();
    return cols;
}

const std::set<std::string>& ReceiptServerColumns() {
    // billcode stands here and in the update list as well. An insert may therefore not name it
    // among the header fields, while the edit path has to exempt it before asking this set.
    static const std::set<std::string> cols = {"saleid",     "billcode", "billstate", "printqty",
                                               "dj_smsqty",  "dj_smsdate", "empdate", "zfdate"};
    return cols;
}

Status LoadStoredReceipt(Connection& c, int64_t saleid, StoredReceipt* out, bool* found) {
    *out = {};
    out->saleid = saleid;
    std::string refs;
    for (const auto& r : kReferences) refs += std::string(", ") + r.column;
    {
        Stmt s(c, "SELECT billcode, houseid, xm_amt, bj_amt, zn_amt, t_amt, dk_amt, yh_amt, ys_amt" + refs +
                      " FROM ss_sale WHERE saleid = ?");
        if (!s.ok()) return Status::Error(s.error());
        s.bind(1, saleid);
        *found = s.step();
        // A missing receipt is told by *found, not by the status alone, so a caller has to look at
        // both.
        if (!*found) return s.status();
        out->billcode = s.isNull(0) ? "" : s.text(0);
        out->houseid = OptInt(s, 1);
        // The pointers follow the order of the SELECT, columns 2 to 8; a NULL amount counts as 0.
        double* amounts[] = {&out->xm, &out->bj, &out->zn, &out->t, &out->dk, &out->yh, &out->ys};
        for (int i = 0; i < 7; ++i) *amounts[i] = s.isNull(2 + i) ? 0 : s.real(2 + i);
        // Nine fixed columns come first, so the references start at index 9: opid is read from 9
        // and sectionid, the eighth, from 16. A new fixed column must shift this start.
        int i = 9;
        for (const auto& r : kReferences) out->references.emplace_back(r.column, OptInt(s, i++));
    }
    // The LEFT JOIN keeps a line whose charge item is gone, with the third column 0. An inner join
    // would drop that line, and the check could not refuse it. The sort makes the row numbers in
    // the refusals follow saledetailid.
    Stmt s(c, "SELECT d.saledetailid, d.chargeitemid, ci.chargeitemid IS NOT NULL, d.amt, d.startdate, d.enddate, "
              "d.startqty, d.endqty FROM ss_saledetail d LEFT JOIN aa_chargeitem ci ON ci.chargeitemid = d.chargeitemid "
              "WHERE d.saleid = ? ORDER BY d.saledetailid");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, saleid);
    while (s.step()) {
        StoredLine l;
        l.id = s.int64(0);
        l.chargeitemid = OptInt(s, 1);
        l.chargeItemExists = s.int64(2) != 0;
        l.amt = s.isNull(3) ? 0 : s.real(3);
        l.startdate = OptText(s, 4);
        l.enddate = OptText(s, 5);
        l.startqty = OptReal(s, 6);
        l.endqty = OptReal(s, 7);
        out->lines.push_back(std::move(l));
    }
    return s.status();
}

namespace {

// The sums of a receipt from its stored amounts, as the entry computes them; nothing when an
// amount is no number.
std::optional<ReceiptSums> StoredSums(double bj, double zn, double dk, double yh, const std::vector<double>& lineAmounts) {
    ReceiptSumsInput in;
    for (double amt : lineAmounts) {
        const auto d = Decimal::OfAmount(amt);
        if (!d) return std::nullopt;
        in.lines.push_back(*d);
    }
    const std::optional<Decimal> typed[] = {Decimal::OfAmount(bj), Decimal::OfAmount(zn), Decimal::OfAmount(dk),
                                            Decimal::OfAmount(yh)};
    for (const auto& d : typed)
        if (!d) return std::nullopt;
    in.arrearsPaid = *typed[0];
    in.lateFee = *typed[1];
    in.prepaidUsed = *typed[2];
    in.discount = *typed[3];
    return ComputeReceiptSums(in);
}

// The total and the due amount the entry shows must be what their columns keep: one of more than
// 15 significant digits would be stored as another figure than the one shown.
Status CheckSumsFitAmounts(const ReceiptSums& sums) {
    if (const auto beyond = FirstSumBeyondAmount(sums))
        return Status::Error(std::string(beyond->caption) + "【" + beyond->value.text() +
                             "】超过15位有效数字，无法按原值保存，请核对金额！");
    return Status::Ok();
}

bool TotalsMatchSums(double xm, double bj, double zn, double t, double dk, double yh, double ys,
                     const ReceiptSums& exact) {
    // This must come before the comparisons: a NaN makes "greater than" false, so a NaN xm would
    // otherwise pass the test of the item amount.
    for (double v : {xm, bj, zn, t, dk, yh, ys})
        if (!std::isfinite(v)) return false;
    // The item amount as a double holds it: a sum of more digits than 15 is stored to the
    // nearest double, and receipts stored before the sums were exact carry their noise.
    const double lineSum = exact.items.toDouble();
    // The allowance grows with the sum: for lines adding up to 1000 it is about 0.000001, so a
    // stored 1000.01 is refused while the noise of adding doubles passes.
    if (std::fabs(xm - lineSum) > 1e-6 + 1e-12 * std::fabs(lineSum)) return false;
    // The extra 1e-9 lets a difference of exactly half a cent pass although doubles may hold it
    // slightly larger: an unrounded 12.345 passes against 12.35, but 12.34 does not.
    constexpr double kHalfCent = 0.005 + 1e-9;
    auto near = [&](double stored, const Decimal& expected, double legacy) {
        // Receipts stored before the sums were exact rounded the stored item amount in doubles.
        return std::fabs(stored - expected.toDouble()) <= kHalfCent || std::fabs(stored - legacy) <= kHalfCent;
    };
    // With xm 100, bj 20, zn 5, dk 30 and yh 10, t must be near 125 and ys near 85. Each may match
    // either the exact figure or the one rounded in doubles.
    return near(t, exact.total, RoundAmount(2, xm + bj + zn)) && near(ys, exact.due, RoundAmount(2, xm + bj + zn - dk - yh));
}

}  // namespace

bool ReceiptTotalsMatch(double xm, double bj, double zn, double t, double dk, double yh, double ys,
                        const std::vector<double>& lineAmounts) {
    const std::optional<ReceiptSums> sums = StoredSums(bj, zn, dk, yh, lineAmounts);
    return sums && TotalsMatchSums(xm, bj, zn, t, dk, yh, ys, *sums);
}

Status CheckStoredReceipt(Connection& c, const StoredReceipt& r) {
    if (r.lines.empty()) return Status::Error("明细不能为空，请新增！");
    std::vector<double> amounts;
    for (size_t i = 0; i < r.lines.size(); ++i) {
        const StoredLine& l = r.lines[i];
        const std::string row = std::to_string(i + 1);
        // NULL and 0 both count as no charge item chosen. The lines are checked before the header,
        // so the first bad line decides the message.
        if (!l.chargeitemid || *l.chargeitemid == 0)
            return Status::Error("请删除第(" + row + ")行，收费编号或收费名称为空的收费明细！");
        if (!l.chargeItemExists)
            return Status::Error("第(" + row + ")行的收费项目不存在（可能已被删除），请重新选择！");
        amounts.push_back(l.amt);
    }
    if (!r.houseid || *r.houseid == 0) return Status::Error("门牌号不能为空，请重新选择！");
    if (Status e = Exists(c, "aa_house", "houseid", *r.houseid, kHouseMissing); !e)
        return e;
    for (size_t i = 0; i < r.references.size(); ++i) {
        const auto& id = r.references[i].second;
        // A NULL id is allowed and skipped; a stored 0 is not, and is looked up like other ids.
        if (!id) continue;
        const Reference& ref = kReferences[i];
        if (Status e = Exists(c, ref.table, ref.key, *id, std::string(ref.caption) + "不存在（可能已被删除），请重新选择！");
            !e)
            return e;
    }
    const std::optional<ReceiptSums> sums = StoredSums(r.bj, r.zn, r.dk, r.yh, amounts);
    // Too many digits gets its own message, ahead of the general mismatch. Without sums, because
    // an amount would not convert, the test below refuses the receipt.
    if (sums)
        if (Status e = CheckSumsFitAmounts(*sums); !e)
            return e;
    if (!sums || !TotalsMatchSums(r.xm, r.bj, r.zn, r.t, r.dk, r.yh, r.ys, *sums))
        return Status::Error("单据金额与明细不符，请重新计算后保存！");
    return Status::Ok();
}

Status AdvanceFixedItems(Connection& c, const StoredReceipt& r) {
    if (!r.houseid) return Status::Ok();
    // ?1 start, ?2 end, ?3/?4 readings of the line; see the header for the rule.
    static const char* kSql =
        "UPDATE aa_housechargeitem SET startdate = coalesce(?1, startdate), enddate = coalesce(?2, enddate), "
        "startqty = coalesce(?3, startqty), endqty = coalesce(?4, endqty) "
        "WHERE houseid = ?5 AND chargeitemid = ?6 AND CASE WHEN ?2 IS NOT NULL THEN enddate IS NULL OR enddate <= ?2 "
        "ELSE enddate IS NULL AND (?1 IS NULL OR startdate IS NULL OR startdate <= ?1) END";
    // Take an item ending 2024-02-29: a line ending 2024-03-31 moves it, one ending 2024-01-31
    // matches no row and leaves it. Two lines with the same charge item run in saledetailid order,
    // the second meeting what the first wrote, so the later end date stays. Dates are compared in
    // SQL as stored, so their form must sort in date order.
    for (const StoredLine& l : r.lines) {
        if (!l.chargeitemid) continue;
        Stmt s(c, kSql);
        if (!s.ok()) return Status::Error(s.error());
        // A missing value is bound as NULL, which makes coalesce keep the item's own value and
        // steers the CASE to its branch for lines without an end date.
        auto bindText = [&](int i, const std::optional<std::string>& v) { v ? s.bind(i, *v) : s.bindNull(i); };
        auto bindReal = [&](int i, const std::optional<double>& v) { v ? s.bind(i, *v) : s.bindNull(i); };
        bindText(1, l.startdate);
        bindText(2, l.enddate);
        bindReal(3, l.startqty);
        bindReal(4, l.endqty);
        s.bind(5, *r.houseid).bind(6, *l.chargeitemid);
        // Items moved for earlier lines are not undone here; the caller's transaction has to do
        // that.
        if (Status st = s.run(); !st) return st;
    }
    return Status::Ok();
}

}  // namespace qv::server
