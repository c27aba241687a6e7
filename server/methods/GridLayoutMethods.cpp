// "XT_ColCfg/": the operator's layout of one grid replaced by the rows he sends;
// "XT_ColCopy/": his layout of one grid copied over the layouts of other operators.
// Each request is one transaction.
#include "server/methods/MethodContext.h"

#include "common/protocol/Methods.h"
#include "server/sql/SqlValue.h"
#include "common/TextForms.h"
#include "server/methods/ValueCoercion.h"
#include "server/methods/WriteRules.h"
#include "server/methods/WriteSupport.h"

namespace qv::server {

namespace {

// Bounds "rowcnt" for both methods: the rows of a saved layout and the operators a copy goes to.
constexpr int64_t kMaxRows = 10000;

const TableDef& LayoutTable() { return *Catalog::Account().find("aa_stafflvcfg"); }

// The one text of an "insertdata" + i array.
Status RowText(const Json& body, int64_t i, std::string* text) {
    const std::string member = "insertdata" + std::to_string(i);
    auto it = body.find(member);
    if (it == body.end()) return Status::Error("列配置数据不完整：缺少" + member + "！");
    // The array must hold exactly one text or whole number. A number becomes its digits, so [7]
    // and ["7"] read the same, which lets a copy's operator ids come in either form.
    if (!it->is_array() || it->size() != 1 || !((*it)[0].is_string() || (*it)[0].is_number_integer()))
        return Status::Error("列配置数据不正确：" + member + "的格式不对！");
    const Json& v = (*it)[0];
    *text = v.is_string() ? v.get<std::string>() : std::to_string(v.get<int64_t>());
    return Status::Ok();
}

// The checks both methods start with: the method's rule for the operator, then "gridname" of
// the request (present, within the column's length). Ok, or the refusal.
Status CheckLayoutRequest(MethodContext& ctx, const char* method, std::string* grid) {
    // The right to the method is settled first, so an operator without it learns nothing about his
    // other input.
    if (Status e = CheckMethodRule(MethodRuleOf(method), ctx.op); !e) return e;
    *grid = ctx.str("gridname");
    if (Trim(*grid).empty()) return Status::Error("表格名称不能为空！");
    sql::SqlValue v;
    // Only the status counts: the coerced value is dropped, and the caller goes on with the grid
    // name as it was sent, untrimmed.
    return CoerceForColumn(*LayoutTable().column("gridname"), *grid, &v);
}

// Removes one operator's layout of one grid.
Status DeleteLayout(Connection& db, int64_t staffId, const std::string& grid) {
    Stmt del(db, "DELETE FROM aa_stafflvcfg WHERE staffid = ? AND gridname = ?");
    del.bind(1, staffId).bind(2, grid);
    return del.run();
}

// Nothing for a missing, negative or too large count. 0 is valid: a save then just removes the
// stored layout, and a copy changes nothing.
std::optional<int64_t> RowCount(MethodContext& ctx) {
    auto n = ctx.integer("rowcnt");
    if (!n || *n < 0 || *n > kMaxRows) return std::nullopt;
    return n;
}

// Reads and checks every row into `table` before the transaction opens, so a bad row is refused
// while the stored layout is still untouched. Only then are the old rows deleted and the new ones
// inserted.
void SaveLayout(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    std::string grid;
    if (Status e = CheckLayoutRequest(ctx, method::kColCfg, &grid); !e) return ctx.msg(e.message());
    const auto rows = RowCount(ctx);
    if (!rows) return ctx.msg("列配置的行数不正确！");

    const TableDef& def = LayoutTable();
    std::vector<std::string> names;
    if (Status s = sql::ParseColumnList(ctx.str("fldname"), &names); !s) return ctx.msg(s.message());
    // The order is fixed because the row checks below read values[0] as the owner and values[1] as
    // the grid.
    if (names.size() < 2 || names[0] != "staffid" || names[1] != "gridname")
        return ctx.msg("列配置的字段列表应以“staffid,gridname”开头！");
    std::vector<const ColumnDef*> cols;
    for (const auto& n : names) {
        const ColumnDef* c = def.visibleColumn(n);
        if (!c) return ctx.msg("字段【" + n + "】不存在！");
        if (c->key) return ctx.msg("字段【" + n + "】由服务器生成，不能写入！");
        cols.push_back(c);
    }

    std::vector<std::vector<sql::SqlValue>> table;
    for (int64_t i = 0; i < *rows; ++i) {
        std::string text;
        if (Status s = RowText(ctx.body(), i, &text); !s) return ctx.msg(s.message());
        const std::string row = "第" + std::to_string(i + 1) + "行";
        std::vector<sql::SqlValue> raw;
        // Older clients send an empty slot for a null number, newer ones "null": both are NULL.
        if (Status s = sql::ParseValueList(text, true, &raw); !s)
            return ctx.msg(row + "：" + s.message());
        // raw and cols are walked by the same index from here on, so their lengths must agree.
        if (raw.size() != cols.size())
            return ctx.msg(row + "：字段与数据的个数不一致！");
        std::vector<sql::SqlValue> values(raw.size());
        for (size_t k = 0; k < raw.size(); ++k)
            if (Status s = CoerceForColumn(*cols[k], raw[k], &values[k]); !s)
                return ctx.msg(row + "：" + s.message());
        // The test is on the coerced value, the one that would be stored; a NULL owner is no
        // int64_t and is refused as well.
        const auto* staff = std::get_if<int64_t>(&values[0]);
        if (!staff || *staff != ctx.op.staffId) return ctx.msg("只能保存当前操作员自己的列配置！");
        const auto* rowGrid = std::get_if<std::string>(&values[1]);
        if (!rowGrid || *rowGrid != grid) return ctx.msg(row + "的表格名称与请求不符！");
        table.push_back(std::move(values));
    }

    Transaction tx(*ctx.db);
    if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
    // Delete and inserts share the transaction, and a failure returns before the commit, so the
    // old layout is not given up for half a new one.
    if (Status s = DeleteLayout(*ctx.db, ctx.op.staffId, grid); !s) return ctx.msg(s.message());
    for (const auto& values : table)
        if (Status s = InsertValues(*ctx.db, def, cols, values); !s) return ctx.msg(s.message());
    if (Status s = tx.commit(); !s) return ctx.msg(s.message());
}

// The columns a copy takes over: all but the key and the owner.
std::string CopiedColumns() {
    std::string out;
    for (const auto& c : LayoutTable().columns) {
        // The owner is left out because CopyLayout's INSERT puts the target's id there itself; the
        // key is left for the database to assign.
        if (c.key || c.name == "staffid") continue;
        out += (out.empty() ? "" : ", ") + sql::SqlIdent(c.name);
    }
    return out;
}

void CopyLayout(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    std::string grid;
    if (Status e = CheckLayoutRequest(ctx, method::kColCopy, &grid); !e) return ctx.msg(e.message());
    auto source = ctx.integer("souid");
    // The client names the source, but only the operator's own id is accepted; the copy below then
    // reads by ctx.op.staffId.
    if (!source || *source != ctx.op.staffId) return ctx.msg("只能复制当前操作员自己的列配置！");
    const auto rows = RowCount(ctx);
    if (!rows) return ctx.msg("要复制到的操作员个数不正确！");
    std::vector<int64_t> targets;
    for (int64_t i = 0; i < *rows; ++i) {
        std::string text;
        if (Status s = RowText(ctx.body(), i, &text); !s) return ctx.msg(s.message());
        auto id = ParseInt(text);
        if (!id) return ctx.msg("要复制到的操作员编号不正确：" + text);
        // The operator's own layout stays as it is.
        if (*id != ctx.op.staffId) targets.push_back(*id);
    }

    Transaction tx(*ctx.db);
    if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
    const std::string cols = CopiedColumns();
    // An id sent twice does no harm to the result: the second round deletes the first copy and
    // makes it again. An unknown operator anywhere in the list returns before the commit, so the
    // earlier targets are not changed either.
    for (int64_t target : targets) {
        Stmt who(*ctx.db, "SELECT name FROM aa_staff WHERE staffid = ? AND (loginflag_p = 1 OR loginflag_m = 1)");
        who.bind(1, target);
        if (!who.step()) {
            // step() is false both for no row and for a failed query; the error text tells the two
            // apart.
            if (!who.error().empty()) return ctx.msg(who.error());
            return ctx.msg("员工（编号" + std::to_string(target) + "）不存在或不是操作员，不能复制列配置！");
        }
        if (Status s = DeleteLayout(*ctx.db, target, grid); !s) return ctx.msg(s.message());
        // The column list comes from the schema, and the first "?" puts the target in as owner.
        // ORDER BY inserts the copies in the order of the source rows. An empty source leaves the
        // target with no layout for this grid.
        Stmt copy(*ctx.db, "INSERT INTO aa_stafflvcfg (staffid, " + cols + ") SELECT ?, " + cols +
                               " FROM aa_stafflvcfg WHERE staffid = ? AND gridname = ? ORDER BY stafflvcfgid");
        copy.bind(1, target).bind(2, ctx.op.staffId).bind(3, grid);
        if (Status s = copy.run(); !s) return ctx.msg(s.message());
    }
    if (Status s = tx.commit(); !s) return ctx.msg(s.message());
}

}  // namespace

void RegisterGridLayoutMethods(MethodRegistry& r) {
    r.add({method::kColCfg, Access::Session, SaveLayout});
    r.add({method::kColCopy, Access::Session, CopyLayout});
}

}  // namespace qv::server
