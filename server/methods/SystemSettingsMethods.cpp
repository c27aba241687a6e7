// "AA_EditBill/": modalflag "1" is the receipt save (ReceiptSave.h). With modalflag "100" the
// system settings dialog saves the edited rows of the account set's settings (block 0, "xt_accountset") and bill-number rules (block 1,
// "xt_billconfig") in one transaction, administrators only. Only values change: a setting's
// key, name, remark and type and a rule's bill type are the server's, and rows are neither
// added nor removed here (the numbering needs its rules).
#include <functional>

#include "common/protocol/Methods.h"
#include <map>
#include <set>

#include "server/storage/AccountSetup.h"
#include "server/storage/BillNumbers.h"
#include "server/methods/DetailBlocks.h"
#include "server/methods/MethodContext.h"
#include "server/methods/ReceiptSave.h"
#include "server/methods/SaveKeys.h"
#include "server/sql/SqlValue.h"
#include "common/TextForms.h"
#include "server/methods/ValueCoercion.h"
#include "server/methods/WriteRules.h"
#include "server/methods/WriteSupport.h"

namespace qv::server {

namespace {

using Row = std::map<std::string, sql::SqlValue>;

// Describes one of the two tables the dialog may edit. The names in changeable are compared with
// the catalog's column names and also drive the UPDATE, so each must be spelled as the catalog
// spells it. A column listed here is written on every save of a row, even when the edit did not
// mention it.
struct EditedTable {
    const char* name;
    const char* key;
    std::set<std::string> changeable;
    const char* caption;  // for messages
};

// Only the value column of a setting is open to the client; an edit naming any other column passes
// only if it repeats what is stored.
const EditedTable kSettings{"xt_accountset", "accountsetid", {"cfgvalues"}, "设置项"};
const EditedTable kRules{"xt_billconfig",
                         "billconfigid",
                         {"billmark", "codetype", "separator", "startno", "dateseparator", "notype", "departmentlimit",
                          "example"},
                         "编号规则"};

// Reads a result column by its catalog type, so that a loaded value compares and rebinds like a
// coerced one. NULL becomes the empty value, and whatever is not Boolean, integer or float is read
// as text.
sql::SqlValue ColumnValue(Stmt& s, int i, const ColumnDef& c) {
    if (s.isNull(i)) return {};
    if (c.type == FieldType::Boolean || IsIntegerType(c.type)) return s.int64(i);
    if (IsFloatType(c.type)) return s.real(i);
    return s.text(i);
}

// The stored row with the key; false when there is none.
Status LoadRow(Connection& c, const TableDef& def, int64_t id, Row* out, bool* found) {
    std::string cols;
    // The select list follows the catalog's column order; the loop below relies on it, using the
    // same index for the result column and its definition.
    for (const auto& col : def.columns) cols += (cols.empty() ? "" : ", ") + sql::SqlIdent(col.name);
    Stmt s(c, "SELECT " + cols + " FROM " + def.name + " WHERE " + def.key() + " = ?");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, id);
    *found = s.step();
    // No row can mean a missing key or a failed query. Only the latter leaves an error text, so a
    // missing row returns Ok with found false and the caller words the refusal.
    if (!*found) return s.error().empty() ? Status::Ok() : Status::Error(s.error());
    for (size_t i = 0; i < def.columns.size(); ++i)
        (*out)[def.columns[i].name] = ColumnValue(s, static_cast<int>(i), def.columns[i]);
    return Status::Ok();
}

// A column missing from the row reads as empty text, so the checks below need no lookup of their
// own.
std::string Text(const Row& row, const std::string& column) {
    auto it = row.find(column);
    return it == row.end() ? std::string() : ValueText(it->second);
}

// The checks of one table on the row as it will be stored; ok when it may be stored.
Status CheckSetting(Row& row) {
    // Only settings with typeflag 0 are checked here; rows of other types are stored with the
    // value just coerced to the column.
    if (ValueText(row["typeflag"]) != "0") return Status::Ok();
    const AccountSettingDef* def = FindAccountSetting(Text(row, "cfgkey"));
    // A key without a known definition has no value rule to apply, so its value is accepted as it
    // is.
    if (!def) return Status::Ok();
    const std::string value = Text(row, "cfgvalues");
    if (Status e = CheckSettingValue(*def, value); !e) return e;
    // The value was judged as sent; for kinds other than Text the surrounding blanks are then
    // dropped, so " 5 " is stored as "5". Text settings keep their blanks, which may be meant.
    if (def->kind != SettingKind::Text) row["cfgvalues"] = std::string(Trim(value));
    return Status::Ok();
}

// Builds the rule from the merged row, so a field the edit left out is checked with its stored
// value. The example sent by the client is replaced by one computed here, which is why the row is
// passed by reference and this must run before the UPDATE.
Status CheckRule(Row& row) {
    const std::string type = Text(row, "billtype");
    BillRule rule;
    rule.billtype = type;
    rule.billmark = Text(row, "billmark");
    rule.codetype = Text(row, "codetype");
    rule.separator = Text(row, "separator");
    rule.startno = Text(row, "startno");
    rule.dateseparator = Text(row, "dateseparator") == "1";
    if (!IsBillCodeType(rule.codetype))
        return Status::Error("编号规则【" + type + "】的编号方式“" + rule.codetype + "”不正确，请从列表中选择！");
    if (!IsBillStartNumber(rule.startno))
        return Status::Error("编号规则【" + type + "】的起始编号“" + rule.startno + "”不正确，请从列表中选择！");
    // The example is the first number the server gives under the rule today.
    row["example"] = BillExample(rule, DateTime::today());
    return Status::Ok();
}

// Applies one edited row in four steps: find the key, load the stored row, lay the edit over it,
// then check and write the result. The check sees the complete row, not just the changed fields.
// Must run inside the caller's transaction, since reading and writing are separate statements.
Status ApplyEdit(Connection& c, const EditedTable& table, const DetailEdit& edit,
                 const std::function<Status(Row&)>& check) {
    const TableDef& def = *Catalog::Account().find(table.name);
    int64_t id = 0;
    if (Status s = ParseRowKey(edit.row, table.key, &id); !s) return s;
    // A second row condition is optional, but when present it must name the same key; otherwise it
    // would be unclear which row is meant.
    if (!Trim(edit.row2).empty()) {
        int64_t id2 = 0;
        if (Status s = ParseRowKey(edit.row2, table.key, &id2); !s) return s;
        if (id2 != id) return Status::Error("明细行的条件不一致：" + edit.row + " / " + edit.row2);
    }
    Row row;
    bool found = false;
    if (Status s = LoadRow(c, def, id, &row, &found); !s) return s;
    if (!found) return Status::Error(std::string(table.caption) + "不存在（可能已被删除），请重新打开系统设置！");

    sql::SetList set;
    if (Status s = sql::ParseSetList(edit.set, &set); !s) return s;
    for (const auto& item : set.items) {
        const ColumnDef* col = def.visibleColumn(item.column);
        if (!col) return Status::Error("字段【" + item.column + "】不存在！");
        if (col->key) return Status::Error("字段【" + item.column + "】由服务器生成，不能修改！");
        // Forms such as "x = x + 1" are refused, because the checks need a final value and the
        // comparison with the stored one would have no meaning.
        if (item.increment) return Status::Error("字段【" + item.column + "】只能设为常量！");
        sql::SqlValue v;
        if (Status s = CoerceForColumn(*col, item.value, &v); !s) return s;
        // The value is coerced before this choice, so stored and sent values are compared in the
        // same form. A client may therefore send a whole row back: a server-set column is
        // tolerated while unchanged and refused once it differs.
        if (table.changeable.count(col->name)) {
            row[col->name] = v;
        } else if (ValueText(v) != Text(row, col->name)) {
            return Status::Error(std::string(table.caption) + "的字段【" + col->name + "】由服务器设定，不能修改！");
        }
    }
    // The check may correct values and set more of them (a rule's example).
    if (Status e = check(row); !e) return e;

    // All changeable columns are written from the merged row, not only those in the edit.
    // Untouched ones get their loaded value back, and values the check corrected or computed, such
    // as the example, reach the table this way.
    std::string assignments;
    std::vector<sql::SqlValue> params;
    // Names and parameters are added in the same pass, which keeps each placeholder in line with
    // its value.
    for (const auto& name : table.changeable) {
        assignments += (assignments.empty() ? "" : ", ") + sql::SqlIdent(name) + " = ?";
        params.push_back(row[name]);
    }
    sql::AuthConfig cfg = sql::AuthConfig::ForWrite(sql::AuthConfig::Action::Update, table.name, {});
    return RunForKeys(c, "UPDATE " + def.name + " SET " + assignments, def, {id}, params, cfg);
}

// Everything that can be judged from the request alone (permission, number of blocks, their
// tables, no added or deleted rows) is settled before the transaction begins.
void SaveSystemSettings(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    if (Status e = CheckMethodRule(MethodRuleOf("AA_EditBill/settings"), ctx.op); !e) return ctx.msg(e.message());
    // A missing or unreadable count is taken as 0 and so refused as incomplete.
    if (ctx.integer("tbcnt").value_or(0) != 2) return ctx.msg("系统设置的数据不完整：应有两个明细表！");
    std::vector<DetailBlock> blocks;
    if (Status s = ReadDetailBlocks(ctx.body(), 2, &blocks); !s) return ctx.msg(s.message());
    // The order is fixed: block 0 must be the settings and block 1 the rules, since the loops
    // below pick the check by block number.
    const EditedTable* tables[] = {&kSettings, &kRules};
    for (size_t i = 0; i < 2; ++i) {
        if (!EqualsIgnoreCase(blocks[i].table, tables[i]->name))
            return ctx.msg("系统设置的明细表" + std::to_string(i) + "应为" + tables[i]->name + "！");
        if (!blocks[i].inserts.empty() || !blocks[i].deletes.empty())
            return ctx.msg(std::string(tables[i]->caption) + "只能修改，不能新增或删除！");
    }

    // Commit is reached only after every edit of both tables has passed; the first refusal leaves
    // the function before it.
    Transaction tx(*ctx.db);
    if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
    for (const auto& edit : blocks[0].edits)
        if (Status e = ApplyEdit(*ctx.db, kSettings, edit, CheckSetting); !e) return ctx.msg(e.message());
    for (const auto& edit : blocks[1].edits)
        if (Status e = ApplyEdit(*ctx.db, kRules, edit, CheckRule); !e) return ctx.msg(e.message());
    if (Status s = tx.commit(); !s) return ctx.msg(s.message());
}

// Chooses the save by modalflag. The settings form and the unsupported forms fill the reply member
// by member, while the receipt form replaces the whole reply with the one SaveReceipt returns.
void EditBill(MethodContext& ctx) {
    const std::string form = ctx.str("modalflag");
    if (form == "100") return SaveSystemSettings(ctx);
    if (form == "1") {
        // Without a header lookup the idempotency key is passed as an empty string.
        ctx.reply = SaveReceipt(*ctx.db, ctx.op, ctx.body(), ctx.header ? ctx.header(kIdempotencyHeader) : std::string());
        return;
    }
    ctx.reply["msg"] = "";
    ctx.reply["tbid"] = "0";
    ctx.msg("服务器暂不支持保存此类单据（modalflag=" + form + "）！");
}

}  // namespace

// Registration asks only for a session, because the method serves several forms; the settings form
// makes its stricter check itself.
void RegisterSystemSettingsMethods(MethodRegistry& r) { r.add({method::kEditBill, Access::Session, EditBill}); }

}  // namespace qv::server
