// "AA_Insert1/", "AA_Update1/", "AA_Delete1/": one row in, rows changed, rows out, each in one
// transaction, each checked against the write rules and the operator's rights.
#include "server/storage/BillNumbers.h"

#include "common/protocol/Methods.h"
#include "server/methods/AreaRule.h"
#include "server/methods/DeleteRules.h"
#include "server/methods/MethodContext.h"
#include "server/methods/OwnerBatchLog.h"
#include "server/sql/SqlValue.h"
#include "common/TextForms.h"
#include "server/methods/ValueCoercion.h"
#include "server/methods/WriteRules.h"
#include "server/methods/WriteSupport.h"

namespace qv::server {

namespace {

// A table the client may write, with its rule; the refusal otherwise.
Status WritableTable(MethodContext& ctx, const char* member, TableUse* t, const WriteRule** rule) {
    // The name comes from the request, so it is resolved against the catalog first, and later
    // steps use the catalog's own name in `t->def`. FindWriteRule is keyed by lower-case names,
    // hence the lowering before the lookup.
    if (Status s = ResolveTable(ctx.str(member), Catalog::Account(), t); !s) return s;
    *rule = t->def->view ? nullptr : FindWriteRule(ToLowerAscii(t->def->name));
    // A view and a table without a rule meet here as a null rule. After Ok `*rule` is non-null,
    // and Insert, Update and Delete dereference it without testing again.
    if (!*rule) return Status::Error("不允许通过此方式修改表【" + t->def->name + "】的数据！");
    // A password near the values: the log keeps no message of these requests.
    if (t->def->name == "oa_smsconfig") ctx.quietLog = true;
    return Status::Ok();
}

// A column a client may write: known, not the key, not secret.
Status WritableColumn(const TableDef& t, const std::string& name, const ColumnDef** out) {
    const ColumnDef* c = t.visibleColumn(name);
    if (!c) return Status::Error("字段【" + name + "】不存在！");
    // Either sign of a key is enough: the flag on the column, or a name equal to the table's key
    // in any letter case.
    if (c->key || EqualsIgnoreCase(c->name, t.key()))
        return Status::Error("字段【" + name + "】由服务器生成，不能写入！");
    *out = c;
    return Status::Ok();
}

// Only the whole-number form counts: a null, or the id held as text, is not the operator. Insert
// therefore calls this on coerced values, not on the raw ones.
bool IsOperator(const sql::SqlValue& v, const OperatorInfo& op) {
    const auto* i = std::get_if<int64_t>(&v);
    return i && *i == op.staffId;
}

// Rule name of the numbering ("billid") for the table.
const char* NumberingRule(int64_t billid, const std::string& table) {
    // The id and the table must agree: 1 with "aa_chargeitem" gives a rule, 1 with any other table
    // gives null, which Insert refuses. `table` has to be in lower case.
    if (billid == 1 && table == "aa_chargeitem") return kRuleChargeItem;
    if (billid == 2 && table == "aa_house") return kRuleHouse;
    if (billid == 3 && table == "aa_staff") return kRuleStaff;
    return nullptr;
}

// Everything that can be refused from the request alone (table, right, columns, values, author,
// condition) is settled before the transaction opens. Inside it come the bill code or the
// duplicate test, then the insert. `cols` and `values` run parallel, and only a numbered row has
// one value fewer until its code is drawn.
void Insert(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    // Stays "0" on every refusal; the new key replaces it only after the commit, so a client never
    // receives the key of a row that was not kept.
    ctx.reply["mytbid"] = "0";
    TableUse t;
    const WriteRule* rule = nullptr;
    if (Status e = WritableTable(ctx, "tbname", &t, &rule); !e) return ctx.msg(e.message());
    if (Status e = CheckPermission(rule->insert, ctx.op, WriteAction::Insert); !e) return ctx.msg(e.message());
    const TableDef& def = *t.def;
    if (!EqualsIgnoreCase(Trim(ctx.str("tbid")), def.key())) return ctx.msg("主键字段【" + ctx.str("tbid") + "】不正确！");

    std::vector<std::string> names;
    if (Status s = sql::ParseColumnList(ctx.str("fldname"), &names); !s) return ctx.msg(s.message());
    std::vector<const ColumnDef*> cols;
    for (const auto& n : names) {
        const ColumnDef* c = nullptr;
        if (Status e = WritableColumn(def, n, &c); !e) return ctx.msg(e.message());
        cols.push_back(c);
    }
    std::vector<sql::SqlValue> raw;
    if (Status s = sql::ParseValueList(ctx.str("fldcontent"), false, &raw); !s) return ctx.msg(s.message());

    const bool numbered = ctx.integer("billflag").value_or(0) == 1;
    const char* numberingRule = nullptr;
    if (numbered) {
        numberingRule = NumberingRule(ctx.integer("billid").value_or(0), ToLowerAscii(def.name));
        // The code must go into the last column, because its value is appended at the end of
        // `values` later. The test for an empty list has to come before back().
        if (!numberingRule || cols.empty() || cols.back()->name != "tablecode")
            return ctx.msg("自动编号的请求不正确：编号规则或编号字段不符！");
        // The client sends no value for "tablecode": the columns "name,tablecode" go with one
        // value, 1 + 1 = 2.
        if (raw.size() + 1 != cols.size()) return ctx.msg("字段与数据的个数不一致！");
    } else if (raw.size() != cols.size()) {
        return ctx.msg("字段与数据的个数不一致！");
    }
    // Sized by the values sent, not by the columns, so the loop never reaches the trailing
    // "tablecode" of a numbered row.
    std::vector<sql::SqlValue> values(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        if (Status s = CoerceForColumn(*cols[i], raw[i], &values[i]); !s) return ctx.msg(s.message());

    // Rows with an author are registered under the operator who sends them.
    if (!rule->ownerColumn.empty()) {
        // An author column that was sent must hold the operator's id; one that was left out is
        // filled in below.
        bool present = false;
        for (size_t i = 0; i < cols.size() && i < values.size(); ++i)
            if (cols[i]->name == rule->ownerColumn) {
                present = true;
                if (!IsOperator(values[i], ctx.op)) return ctx.msg("新增的数据必须由当前操作员登记！");
            }
        if (!present) {
            // Inserting at values.size() keeps both lists aligned. With as many values as columns
            // this is the end; with columns [a, tablecode] and one value it is index 1, giving [a,
            // author, tablecode], and the code still lands last.
            cols.insert(cols.begin() + static_cast<long>(values.size()), def.column(rule->ownerColumn));
            values.emplace_back(std::in_place_type<int64_t>, ctx.op.staffId);
        }
    }

    sql::Condition test;
    if (Status s = TranslateCondition(ctx.str("condition"), t, Catalog::Account(), &test); !s) return ctx.msg(s.message());

    Transaction tx(*ctx.db);
    if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
    // A numbered row gets its code inside the transaction that inserts it, and "condition" is not
    // tested for it. For other rows "condition" describes an existing duplicate, and a match
    // refuses the insert.
    if (numbered) {
        std::string code;
        if (Status s = NextBillCode(*ctx.db, numberingRule, DateTime::today(), 0, def.name, "tablecode", &code); !s)
            return ctx.msg(s.message());
        // Fills the slot left open for "tablecode"; from here both lists have the same length.
        values.push_back(code);
    } else {
        bool dup = false;
        if (Status s = AnyRowMatches(*ctx.db, t, test, {}, &dup); !s) return ctx.msg(s.message());
        if (dup) return ctx.msg(DuplicateText(ctx.str("repeat"), test, cols, values));
    }
    int64_t id = 0;
    if (Status s = InsertValues(*ctx.db, def, cols, values, &id); !s) return ctx.msg(s.message());
    if (Status s = tx.commit(); !s) return ctx.msg(s.message());
    ctx.reply["mytbid"] = std::to_string(id);
}

// The permission of an update: a narrow rule when the SET list stays within its columns.
const NarrowUpdate* NarrowRule(const WriteRule& rule, const sql::SetList& set) {
    // The first narrow rule that covers every item wins. For "aa_staff", "idlemin" alone is
    // covered, but "idlemin" with one more column outside the set is not, and the table's general
    // update permission applies. An empty SET list would fit any rule, so Update refuses it
    // beforehand.
    for (const auto& n : rule.narrowUpdates) {
        bool inside = true;
        for (const auto& item : set.items)
            if (!n.columns.count(ToLowerAscii(item.column))) inside = false;
        if (inside) return &n;
    }
    return nullptr;
}

// "c=c+step" of one column and nothing else.
bool IsOneStep(const sql::SetList& set, int64_t step) {
    // With step 1, "viewcnt=viewcnt+1" passes; "viewcnt=viewcnt+2", "viewcnt=5" and a list with a
    // second item do not.
    if (set.items.size() != 1 || !set.items[0].increment) return false;
    const auto* v = std::get_if<int64_t>(&set.items[0].value);
    return v && *v == step;
}

// The clients never read the gateway password back, so their settings dialog sends it empty
// unless it was typed again: an empty one keeps the stored password.
void KeepStoredGatewayPassword(const TableDef& def, sql::SetList* set) {
    if (!EqualsIgnoreCase(def.name, "oa_smsconfig")) return;
    // Update runs `set.sql` with one parameter per item, so the list is rebuilt through
    // AppendSetItem; erasing an item alone would leave text and parameters out of step.
    sql::SetList kept;
    for (auto& item : set->items) {
        const auto* text = std::get_if<std::string>(&item.value);
        // Null and the empty text both count as empty; a text of blanks does not and would be
        // written.
        const bool emptyPassword = EqualsIgnoreCase(item.column, "webpwd") && !item.increment &&
                                   (sql::IsNull(item.value) || (text && text->empty()));
        if (!emptyPassword) sql::AppendSetItem(std::move(item), &kept);
    }
    *set = std::move(kept);
}

// The request is checked first, then the condition is turned into a list of keys, and the steps
// that follow work on those keys within one transaction. The reply's "msg" stays empty on success.
void Update(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    TableUse t;
    const WriteRule* rule = nullptr;
    if (Status e = WritableTable(ctx, "tbname", &t, &rule); !e) return ctx.msg(e.message());
    const TableDef& def = *t.def;
    sql::SetList set;
    if (Status s = sql::ParseSetList(ctx.str("fldcontent"), &set); !s) return ctx.msg(s.message());
    // Must precede the test for an empty list and the choice of the narrow rule: a request holding
    // nothing but an empty password ends as "nothing to change".
    KeepStoredGatewayPassword(def, &set);
    if (set.items.empty()) return ctx.msg("没有要修改的字段！");
    const NarrowUpdate* narrow = NarrowRule(*rule, set);
    if (narrow && narrow->onlyStep && !IsOneStep(set, *narrow->onlyStep)) return ctx.msg(narrow->stepMessage);
    // A narrow rule replaces the table's permission rather than adding to it: "aa_staff" has no
    // general update permission, yet any operator may save "idlemin".
    if (Status e = CheckPermission(narrow ? narrow->permission : rule->update, ctx.op, WriteAction::Update); !e)
        return ctx.msg(e.message());

    std::vector<const ColumnDef*> cols;
    std::vector<sql::SqlValue> params;
    for (const auto& item : set.items) {
        const ColumnDef* c = nullptr;
        if (Status e = WritableColumn(def, item.column, &c); !e) return ctx.msg(e.message());
        sql::SqlValue v;
        // An increment is not coerced: the parameter is the step, not the column's new value.
        if (item.increment) {
            if (Status s = CheckIncrement(*c, item.value); !s) return ctx.msg(s.message());
            v = item.value;
        } else if (Status s = CoerceForColumn(*c, item.value, &v); !s) {
            return ctx.msg(s.message());
        }
        if (!rule->ownerColumn.empty() && c->name == rule->ownerColumn && !IsOperator(v, ctx.op))
            return ctx.msg(rule->ownerUpdateMessage);
        cols.push_back(c);
        params.push_back(v);
    }
    sql::Condition checkid, checkfld, cond;
    for (auto [member, out] : {std::pair{"checkid", &checkid}, {"checkfld", &checkfld}, {"condition", &cond}})
        if (Status s = TranslateCondition(ctx.str(member), t, Catalog::Account(), out); !s) return ctx.msg(s.message());
    // Without this a request could aim at the whole table by leaving its condition out. The two
    // other conditions may be empty.
    if (cond.empty()) return ctx.msg("更新条件不能为空！");

    Transaction tx(*ctx.db);
    if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
    std::vector<int64_t> keys;
    // The keys are fixed before the write because the SET list may change a column that the
    // condition tests; afterwards the condition might no longer find the same rows for the area
    // check and the log.
    if (Status s = SelectKeys(*ctx.db, ctx.op, t, cond, &keys); !s) return ctx.msg(s.message());
    if (keys.empty()) return ctx.msg("要修改的记录不存在或已被删除，请刷新后重试！");
    // The narrow rule's own column counts even when it is empty. That lets a reader raise
    // "viewcnt" on someone else's notice, while "idlemin" is confined to the row whose "staffid"
    // is the operator.
    const std::string ownColumn = narrow ? narrow->ownRowColumn : rule->ownerColumn;
    if (!ownColumn.empty()) {
        int64_t others = 0;
        if (Status s = CountNotOwned(*ctx.db, def, keys, ownColumn, ctx.op.staffId, &others); !s)
            return ctx.msg(s.message());
        // One row of somebody else refuses the whole request; the operator's own rows among the
        // keys are not changed either.
        if (others > 0) return ctx.msg(narrow ? "只能修改自己的设置！" : rule->ownerUpdateMessage);
    }
    bool dup = false;
    if (Status s = AnyRowMatches(*ctx.db, t, checkfld, checkid, &dup); !s) return ctx.msg(s.message());
    if (dup) return ctx.msg(DuplicateText("", checkfld, cols, params));
    sql::AuthConfig cfg = sql::AuthConfig::ForWrite(sql::AuthConfig::Action::Update, ToLowerAscii(def.name), {});
    cfg.secretColumns = UnwritableColumns(Catalog::Account());  // and never a password column
    // The text has no WHERE of its own; the rows come from `keys`, and `params` follow the order
    // of the SET items.
    if (Status s = RunForKeys(*ctx.db, "UPDATE " + def.name + " SET " + set.sql, def, keys, params, cfg); !s)
        return ctx.msg(s.message());
    // An operator kept to his area leaves the rows in it (a batch update of the area moves none out).
    if (Status s = RowsInArea(*ctx.db, ctx.op, ToLowerAscii(def.name), keys, kAreaMissing); !s)
        return ctx.msg(s.message());
    // The owner directory's batch updates appear in each owner's operation log.
    if (EqualsIgnoreCase(def.name, "aa_house"))
        if (const std::string what = OwnerBatchLogText(set); !what.empty())
            if (Status s = LogOwnerBatchUpdate(*ctx.db, what, keys, ctx.op, static_cast<int>(ctx.integer("loginflag").value_or(0)));
                !s)
                return ctx.msg(s.message());
    // Reached only when the area check and the owner log have succeeded too, so an update is not
    // committed without its log entry.
    if (Status s = tx.commit(); !s) return ctx.msg(s.message());
}

// Follows the order of Update: rule and right, condition, keys, ownership, then the write. Finding
// no rows is a success here, while Update reports it.
void Delete(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    TableUse t;
    const WriteRule* rule = nullptr;
    if (Status e = WritableTable(ctx, "tbname", &t, &rule); !e) return ctx.msg(e.message());
    if (Status e = CheckPermission(rule->remove, ctx.op, WriteAction::Delete); !e) return ctx.msg(e.message());
    const TableDef& def = *t.def;
    sql::Condition cond;
    if (Status s = TranslateCondition(ctx.str("condition"), t, Catalog::Account(), &cond); !s)
        return ctx.msg(s.message());
    if (cond.empty()) return ctx.msg("删除条件不能为空！");

    Transaction tx(*ctx.db);
    if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
    std::vector<int64_t> keys;
    if (Status s = SelectKeys(*ctx.db, ctx.op, t, cond, &keys); !s) return ctx.msg(s.message());
    // Rows already gone are what the client wanted.
    if (keys.empty()) return;
    if (!rule->ownerColumn.empty()) {
        int64_t others = 0;
        if (Status s = CountNotOwned(*ctx.db, def, keys, rule->ownerColumn, ctx.op.staffId, &others); !s)
            return ctx.msg(s.message());
        if (others > 0) return ctx.msg(rule->ownerDeleteMessage);
    }
    // Runs before the DELETE, while the rows still exist, and in the same transaction; its refusal
    // ends the request with nothing committed.
    if (Status s = ApplyDeleteRules(*ctx.db, ToLowerAscii(def.name), keys, ctx.op); !s) return ctx.msg(s.message());
    const sql::AuthConfig cfg =
        sql::AuthConfig::ForWrite(sql::AuthConfig::Action::Delete, ToLowerAscii(def.name), {});
    if (Status s = RunForKeys(*ctx.db, "DELETE FROM " + def.name, def, keys, {}, cfg); !s) return ctx.msg(s.message());
    if (Status s = tx.commit(); !s) return ctx.msg(s.message());
}

}  // namespace

// Access::Session is the same for all three; the right for the particular table is checked inside
// each method, once the table is known.
void RegisterWriteMethods(MethodRegistry& r) {
    r.add({method::kInsert1, Access::Session, Insert});
    r.add({method::kUpdate1, Access::Session, Update});
    r.add({method::kDelete1, Access::Session, Delete});
}

}  // namespace qv::server
