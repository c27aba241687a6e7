/*
 * Checks, before rows of a table are deleted, whether other tables still point at their keys, and
 * tidies up the references that need not block. A fixed map gives the rule for a table name;
 * ApplyDeleteRules takes the keys one by one, looks for blocking references and child nodes first,
 * then deletes dependent rows and clears optional references. Staff pass two further checks before
 * that, and a table without a rule passes untouched. Work done for earlier keys stands when a
 * later key is refused, so the caller must roll its transaction back on an error.
 */
#include "server/methods/DeleteRules.h"

#include <algorithm>
#include <map>

namespace qv::server {

namespace {

using Reference = TableColumn;

// The entries below fill these fields by position, so moving or inserting one shifts the meaning
// of every entry.
struct Rule {
    std::vector<Reference> refuseIf;  // any row here pointing at the key refuses the delete
    std::string refuseMessage;
    std::vector<Reference> cascade;   // rows deleted with it
    std::vector<Reference> clear;     // references set to NULL
    std::string parentColumn;         // a node with children is not deleted
};

const std::map<std::string, Rule>& Rules() {
    static const std::map<std::string, Rule> rules = {
        {"aa_house",
         {{{"ss_sale", "houseid"}}, "该业主已开具收款收据，不能删除！", {{"aa_housechargeitem", "houseid"}}, {}, ""}},
        {"aa_staff",
         {{{"ss_sale", "opid"}, {"ss_sale", "zgid"}, {"ss_sale", "kjid"}, {"ss_sale", "skrid"}, {"ss_sale", "ywyid"}},
          "该员工已被收款收据引用，不能删除！",
          {{"xt_authoritydetail", "staffid"}, {"aa_stafflvcfg", "staffid"}},
          {},
          ""}},
        {"aa_chargeitem",
         {{{"ss_saledetail", "chargeitemid"}, {"aa_housechargeitem", "chargeitemid"}},
          "该收费项目已被使用，不能删除！",
          {},
          {},
          ""}},
        {"aa_department",
         {{{"aa_house", "departmentid"}, {"aa_staff", "departmentid"}, {"ss_sale", "departmentid"}},
          "该小区已被使用，不能删除！",
          {},
          {},
          ""}},
        {"aa_chargetype", {{{"ss_sale", "chargetypeid"}}, "该收款方式已被使用，不能删除！", {}, {}, ""}},
        {"aa_section", {{{"ss_sale", "sectionid"}}, "该收费区间已被使用，不能删除！", {}, {}, ""}},
        {"aa_step", {{{"aa_chargeitem", "stepid"}}, "该阶梯方案已被收费项目使用，不能删除！", {{"aa_stepitem", "stepid"}}, {}, ""}},
        {"aa_calcformula", {{{"aa_chargeitem", "calcformulaid"}}, "该收费公式已被收费项目使用，不能删除！", {}, {}, ""}},
        {"aa_housestatus", {{{"aa_house", "housestatusid"}}, "该物业状态已被业主使用，不能删除！", {}, {}, ""}},
        {"aa_printway", {{}, "", {}, {{"aa_staff", "printwayid"}}, ""}},
        {"aa_housetype", {{}, "", {}, {{"aa_house", "housetypeid"}}, "parentid"}},
        {"aa_chargeitemtype", {{}, "", {}, {{"aa_chargeitem", "chargeitemtypeid"}}, "parentid"}},
    };
    return rules;
}

// A table whose rule names a parentColumn needs an entry here, because the result is joined
// straight into the child query.
const char* KeyOf(const std::string& table) {
    static const std::map<std::string, const char*> keys = {
        {"aa_housetype", "housetypeid"}, {"aa_chargeitemtype", "chargeitemtypeid"}};
    auto it = keys.find(table);
    return it == keys.end() ? nullptr : it->second;
}

}  // namespace

// Reads the same map that ApplyDeleteRules carries out, so both agree: aa_printway gives
// aa_staff.printwayid, aa_house gives an empty list.
std::vector<TableColumn> ClearedReferences(const std::string& table) {
    auto it = Rules().find(table);
    return it == Rules().end() ? std::vector<TableColumn>{} : it->second.clear;
}

Status ApplyDeleteRules(Connection& c, const std::string& table, const std::vector<int64_t>& keys,
                        const OperatorInfo& op) {
    if (table == "aa_staff") {
        if (std::find(keys.begin(), keys.end(), op.staffId) != keys.end())
            return Status::Error("不能删除当前登陆的操作员！");
        // At least one administrator who may log in must stay.
        std::string in;
        for (int64_t k : keys) in += (in.empty() ? "" : ",") + std::to_string(k);
        // The keys are judged together, not one at a time: if 1 and 2 are the only such
        // administrators, deleting "1,2" leaves a count of 0 and is refused, while deleting "2,5"
        // leaves 1.
        Stmt left(c, "SELECT count(*) FROM aa_staff WHERE gly_flag = 1 AND useflag = 0 AND loginflag_p = 1 "
                     "AND staffid NOT IN (" + in + ")");
        if (left.scalarInt().value_or(0) == 0) return Status::Error("不能删除最后一个管理员！");
    }
    auto it = Rules().find(table);
    if (it == Rules().end()) return Status::Ok();
    const Rule& rule = it->second;
    for (int64_t key : keys) {
        for (const auto& ref : rule.refuseIf) {
            Stmt s(c, "SELECT 1 FROM " + ref.table + " WHERE " + ref.column + " = ? LIMIT 1");
            s.bind(1, key);
            if (s.step()) return Status::Error(rule.refuseMessage);
            // step() gives false for no row as well as for a failure; the error text tells them
            // apart, so a failed check is not taken for an unused key.
            if (!s.error().empty()) return Status::Error(s.error());
        }
        if (!rule.parentColumn.empty()) {
            // The second condition leaves the node itself out: a row 7 whose parentid is 7 has no
            // other child and may go.
            Stmt s(c, "SELECT 1 FROM " + table + " WHERE " + rule.parentColumn + " = ? AND " + KeyOf(table) +
                          " <> ? LIMIT 1");
            s.bind(1, key).bind(2, key);
            if (s.step()) return Status::Error("该类别下还有子类别，请先删除子类别！");
        }
        for (const auto& ref : rule.cascade) {
            Stmt s(c, "DELETE FROM " + ref.table + " WHERE " + ref.column + " = ?");
            s.bind(1, key);
            if (Status st = s.run(); !st) return st;
        }
        for (const auto& ref : rule.clear) {
            Stmt s(c, "UPDATE " + ref.table + " SET " + ref.column + " = NULL WHERE " + ref.column + " = ?");
            s.bind(1, key);
            if (Status st = s.run(); !st) return st;
        }
    }
    return Status::Ok();
}

}  // namespace qv::server
