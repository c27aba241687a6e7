/*
 * Builds the SQL condition that keeps an operator to the rows of one department, and tests given
 * keys against it. AreaTerm chooses the condition by table name; AreaTermOf and RowsInArea find
 * the table in the account catalog and call it. An empty term means no restriction, so a table is
 * covered only by having a branch in AreaTerm.
 */
#include "server/methods/AreaRule.h"

#include <algorithm>

#include "common/TextForms.h"
#include "server/sql/SqlValue.h"

namespace qv::server {

std::string AreaTerm(const OperatorInfo& op, const TableUse& t, std::set<std::string>* reads) {
    if (!op.limitedToOwnArea()) return "";
    // Tables with a departmentid of their own. Names are lower case, since the lookup uses the
    // lowered table name.
    static const std::set<std::string> own = {"v_aa_houselist", "aa_department", "v_ss_sale",
                                              "v_xt_warnlist",  "aa_house",      "ss_sale"};
    const std::string table = ToLowerAscii(t.def->name);
    // The number goes into the text itself, so the term adds no placeholder and a caller's
    // parameter positions stay as they are.
    const std::string n = std::to_string(op.departmentId);
    const auto q = [&](const char* column) { return t.qualified(column); };
    // One look-up by the source's key a row, rather than every receipt of the area listed first.
    const auto in = [&](const char* column, const char* source, const char* key) {
        reads->insert(source);
        return "EXISTS (SELECT 1 FROM " + std::string(source) + " r WHERE r." + key + " = " + q(column) +
               " AND r.departmentid = " + n + ")";
    };
    if (own.count(table)) return "(" + q("departmentid") + " = " + n + ")";
    if (table == "ss_saledetail" || table == "v_ss_saledetail") return "(" + in("saleid", "ss_sale", "saleid") + ")";
    if (table == "aa_housechargeitem" || table == "v_aa_housechargeitemlist")
        return "(" + in("houseid", "aa_house", "houseid") + ")";
    if (table == "aa_picfile" || table == "v_aa_picfilelist")
        return "(" + q("referbilltype") + " = 1 OR " + in("refermasterid", "aa_house", "houseid") + ")";
    if (table == "xt_log" || table == "v_xt_log")
        return "(ifnull(" + q("logflag") + ", 0) NOT IN (1, 2) OR (" + q("logflag") + " = 1 AND " +
               in("billid", "aa_house", "houseid") + ") OR (" + q("logflag") + " = 2 AND " +
               in("billid", "ss_sale", "saleid") + "))";
    if (table == "sm_sms" || table == "v_oa_sms") {
        // What "referbilltype" refers to: 1 to 3 a receipt, 5 an owner's charge item, 6 to 8 an
        // owner; typed numbers and the rest to nothing.
        reads->insert("aa_housechargeitem");
        const std::string kind = q("referbilltype");
        // Each kind listed in the NOT IN needs its own branch below, or its rows vanish for
        // limited operators. Kind 4 passes freely; kind 5 goes through the charge item to its
        // house.
        return "(ifnull(" + kind + ", 0) NOT IN (1, 2, 3, 5, 6, 7, 8) OR (" + kind + " IN (1, 2, 3) AND " +
               in("referbillid", "ss_sale", "saleid") + ") OR (" + kind + " IN (6, 7, 8) AND " +
               in("referbillid", "aa_house", "houseid") + ") OR (" + kind +
               " = 5 AND EXISTS (SELECT 1 FROM aa_housechargeitem i JOIN aa_house r ON r.houseid = i.houseid "
               "WHERE i.housechargeitemid = " + q("referbillid") + " AND r.departmentid = " + n + ")))";
    }
    return "";
}

std::string AreaTermOf(const OperatorInfo& op, const std::string& table, const std::string& alias) {
    const TableDef* def = Catalog::Account().find(table);
    std::set<std::string> reads;
    const std::string term = def ? AreaTerm(op, TableUse{def, alias}, &reads) : std::string();
    return term.empty() ? "1" : term;
}

Status RowsInArea(Connection& c, const OperatorInfo& op, const std::string& table, const std::vector<int64_t>& keys,
                  const std::string& missing) {
    const TableDef* def = Catalog::Account().find(table);
    if (!def || keys.empty()) return Status::Ok();
    std::set<std::string> reads;
    const std::string term = AreaTerm(op, TableUse{def, ""}, &reads);
    // Without a term no query runs, so the keys are not looked up at all.
    if (term.empty()) return Status::Ok();
    std::vector<int64_t> distinct = keys;
    std::sort(distinct.begin(), distinct.end());
    // unique drops only neighbours, hence the sort: 7, 3, 7 becomes 3, 7 and costs two look-ups.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // The keys are bound one at a time: a write's rows are few, and a statement kept per table.
    Stmt s(c, "SELECT 1 FROM " + sql::SqlIdent(def->name) + " WHERE " + sql::SqlIdent(def->key()) + " = ? AND " + term);
    if (!s.ok()) return s.status();
    for (int64_t key : distinct) {
        // SQLite refuses to bind to a statement that has been stepped and not reset.
        s.reset();
        s.bind(1, key);
        // A false step is either no row or a failure; the error text tells which. The first such
        // key ends the check.
        if (!s.step()) return Status::Error(s.error().empty() ? missing : s.error());
    }
    return Status::Ok();
}

}  // namespace qv::server
