/*
 * Checks the tables and columns that client-written SQL fragments name against the schema and the
 * request's read gate, and builds pieces of the final statement. ResolveTable comes first, since
 * the TableUse it fills is what the column checks and TranslateCondition measure names against.
 * TranslateCondition turns the text into SQL and runs CheckConditionColumns on the result;
 * ReadTables then gives the lower-case table set in the form ColumnGateRefusal takes. Nothing is
 * kept between calls except the fixed list of sub-query tables.
 */
#include "server/methods/FragmentChecks.h"

#include "server/sql/SqlValue.h"
#include "common/TextForms.h"

namespace qv::server {

std::string TableUse::qualified(const std::string& column) const {
    return sql::SqlIdent(qualifier()) + "." + sql::SqlIdent(column);
}

// The table name comes from the schema, not from the request's text; only the alias is the
// client's, so it goes through SqlIdent.
std::string TableUse::fromSql() const {
    return alias.empty() ? def->name : def->name + " " + sql::SqlIdent(alias);
}

Status ResolveTable(std::string_view text, const Catalog& catalog, TableUse* out) {
    sql::TableRef ref;
    if (Status s = sql::ParseTableRef(text, &ref); !s) return s;
    const TableDef* def = catalog.find(ref.table);
    // An internal table gets the same answer as an unknown one, so the reply does not tell that it
    // exists.
    if (!def || def->internal) return Status::Error("表或视图【" + ref.table + "】不存在！");
    out->def = def;
    out->alias = ref.alias;
    return Status::Ok();
}

Status GateRefusal(const std::string& table, const std::set<std::string>& own) {
    const auto& gate = sql::CurrentReadGate();
    if (!gate || own.count(table)) return Status::Ok();
    std::string refusal = gate->refusalOf(table);
    return refusal.empty() ? Status::Ok() : Status::Error(std::move(refusal));
}

// Each column is tried against each table whatever its qualifier, so one table's refusal is enough
// even when the name is meant for another.
Status ColumnGateRefusal(const std::set<std::string>& tables, const std::vector<sql::ColumnRef>& named) {
    const auto& gate = sql::CurrentReadGate();
    if (!gate) return Status::Ok();
    for (const sql::ColumnRef& ref : named) {
        const std::string column = ToLowerAscii(ref.name);
        for (const std::string& table : tables)
            if (std::string refusal = gate->columnRefusalOf(table, column); !refusal.empty())
                return Status::Error(std::move(refusal));
    }
    return Status::Ok();
}

const std::set<std::string>& SubqueryTables() {
    static const std::set<std::string> tables = {"v_ss_saledetail", "ss_saledetail"};
    return tables;
}

namespace {

std::string RefText(const sql::ColumnRef& ref) {
    return ref.qualifier.empty() ? ref.name : ref.qualifier + "." + ref.name;
}

// An alias must match exactly, the table's own name in any case; the table name is accepted even
// when an alias is set.
bool IsMainQualifier(const std::string& q, const TableUse& main) {
    return q.empty() || q == main.alias || EqualsIgnoreCase(q, main.def->name);
}

}  // namespace

Status CheckColumn(const sql::ColumnRef& ref, const TableUse& main) {
    if (!IsMainQualifier(ref.qualifier, main)) return Status::Error("别名【" + ref.qualifier + "】不存在！");
    if (!main.def->visibleColumn(ref.name)) return Status::Error("字段【" + RefText(ref) + "】不存在！");
    return Status::Ok();
}

Status CheckConditionColumns(const sql::Condition& cond, const TableUse& main, const Catalog& catalog,
                             const std::set<std::string>& only) {
    std::vector<const TableDef*> subs;
    for (const auto& name : cond.subqueryTables) {
        const TableDef* t = catalog.find(name);
        if (!t || t->internal || !SubqueryTables().count(ToLowerAscii(name)))
            return Status::Error("查询条件中的表【" + name + "】不允许使用！");
        // The operator's rights on the table come before anything about its columns.
        if (Status refusal = GateRefusal(ToLowerAscii(name)); !refusal) return refusal;
        subs.push_back(t);
    }
    for (const auto& ref : cond.columns) {
        // The entry has to match as written: with only "a.name" in the list, a bare "name" is
        // refused.
        if (!only.empty() && !only.count(RefText(ref)))
            return Status::Error("查询条件中不允许使用字段【" + RefText(ref) + "】！");
        bool known = false;
        if (IsMainQualifier(ref.qualifier, main) && main.def->visibleColumn(ref.name)) known = true;
        // The sub-query tables are tried for a bare name the main table lacks, or for a foreign
        // qualifier. A name qualified as the main table's own gets no second chance there.
        if (!known && (ref.qualifier.empty() || !IsMainQualifier(ref.qualifier, main)))
            for (const TableDef* t : subs)
                if (t->visibleColumn(ref.name)) known = true;
        if (!known) return Status::Error("字段【" + RefText(ref) + "】不存在！");
    }
    return Status::Ok();
}

Status TranslateCondition(std::string_view text, const TableUse& main, const Catalog& catalog, sql::Condition* out,
                          const std::set<std::string>& only) {
    sql::ConditionOptions options;
    options.subqueryTables = SubqueryTables();
    // The server writes every date column in its stored form (CoerceForColumn).
    options.isDate = [&main](const sql::ColumnRef& ref) {
        const ColumnDef* c = IsMainQualifier(ref.qualifier, main) ? main.def->visibleColumn(ref.name) : nullptr;
        return c && (c->type == FieldType::Date || c->type == FieldType::DateTime);
    };
    if (Status s = sql::TranslateCondition(text, options, out); !s) return s;
    // The translated SQL is already in *out here, so a refusal empties it: a caller never holds a
    // condition whose columns failed the check.
    if (Status s = CheckConditionColumns(*out, main, catalog, only); !s) {
        *out = {};
        return s;
    }
    return Status::Ok();
}

// {"a = 1", "", "b = 2"} gives "a = 1 AND b = 2". No brackets are added, so a term with a
// top-level OR must bring its own or AND binds tighter.
std::string AndAll(const std::vector<std::string>& terms) {
    std::string out;
    for (const auto& t : terms) {
        if (t.empty()) continue;
        if (!out.empty()) out += " AND ";
        out += t;
    }
    return out;
}

std::set<std::string> ReadTables(const TableUse& main, const sql::Condition& cond) {
    std::set<std::string> tables = {ToLowerAscii(main.def->name)};
    for (const auto& t : cond.subqueryTables) tables.insert(ToLowerAscii(t));
    return tables;
}

namespace {
std::set<std::pair<std::string, std::string>> ColumnsWhere(const Catalog& catalog, bool (*pick)(const ColumnDef&)) {
    std::set<std::pair<std::string, std::string>> out;
    for (const auto& t : catalog.all())
        for (const auto& c : t.columns)
            if (pick(c)) out.insert({ToLowerAscii(t.name), ToLowerAscii(c.name)});
    return out;
}
}  // namespace

std::set<std::pair<std::string, std::string>> SecretColumns(const Catalog& catalog) {
    return ColumnsWhere(catalog, [](const ColumnDef& c) { return c.secret || c.writeOnly; });
}

std::set<std::pair<std::string, std::string>> UnwritableColumns(const Catalog& catalog) {
    return ColumnsWhere(catalog, [](const ColumnDef& c) { return c.secret; });
}

}  // namespace qv::server
