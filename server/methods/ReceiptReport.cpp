/*
 * Answers a statistics request on receipts, either with every receipt line joined to its header or
 * with header sums per group. RunReceiptReport checks the flag and the method's rule, then Report
 * translates the client's filter and sort, adds the operator's area term and lets one of two
 * builders compose the SQL together with its column list. The statement is prepared under the
 * authorizer and its rows are encoded straight into the reply. A failure on the way comes back as
 * a Status and ends up in "msg".
 */
#include "server/methods/ReceiptReport.h"

#include <algorithm>

#include "common/TextForms.h"
#include "server/methods/AreaRule.h"
#include "server/methods/DatasetBuilder.h"
#include "server/methods/FragmentChecks.h"
#include "server/methods/WriteRules.h"
#include "server/sql/ChineseCollation.h"
#include "server/sql/SqlValue.h"

namespace qv::server {

namespace {

// Both views have to be in the account catalog, since the result of find is dereferenced directly.
const TableDef& Lines() { return *Catalog::Account().find("v_ss_saledetail"); }
const TableDef& Headers() { return *Catalog::Account().find("v_ss_sale"); }

// These header columns are left out of the detail report's output; DetailStatement still accepts
// them as a sort key when written with "b.".
bool IsBalanceColumn(const std::string& name) {
    return name == "by_t_qkamt" || name == "by_t_yjamt" || name == "by_t_ysamt" || name == "by_yjamt";
}

// The detail report's columns with the alias each comes from.
std::vector<std::pair<char, const ColumnDef*>> DetailColumns() {
    // A name found in both views is taken from the lines, so that no header column repeats the
    // name of a line column in the reply.
    std::vector<std::pair<char, const ColumnDef*>> out;
    for (const auto& c : Lines().columns) out.emplace_back('a', &c);
    for (const auto& c : Headers().columns)
        if (!Lines().column(c.name) && !IsBalanceColumn(c.name)) out.emplace_back('b', &c);
    return out;
}

// The totals of the total report: the columns of the layout "收据统计汇总0".
constexpr const char* kSums[] = {"xm_amt", "bj_amt", "zn_amt", "t_amt", "dk_amt", "yh_amt", "ys_amt", "ss_amt"};

// The groupings the total window offers, and the month in front of any of them.
constexpr const char* kMonth = "convert(nvarchar(7),b.billdate,120)";
// The month is also listed here, so it can be the only grouping as well as the one in front.
constexpr const char* kGroupings[] = {"b.by_houseno",  "b.by_zg",         "b.by_kj",
                                      "b.by_skr",      "b.by_ywy",        "b.by_department",
                                      "b.by_chargetype", "convert(nvarchar(7),b.billdate,120)"};

// Runs our own expression through the translator used for the client's text, so that the two can
// be compared as strings later. An expression that does not translate to exactly one item is a
// programming error and throws.
std::string Translated(const char* expr) {
    sql::GroupList g;
    if (!sql::TranslateGroupList(expr, &g).ok() || g.items.size() != 1) throw std::logic_error(expr);
    return g.items.front();
}
const std::string& MonthSql() {
    static const std::string s = Translated(kMonth);
    return s;
}
bool IsGrouping(const std::string& sql) {
    static const std::set<std::string> all = [] {
        std::set<std::string> s;
        for (const char* g : kGroupings) s.insert(Translated(g));
        return s;
    }();
    return all.count(sql) > 0;
}

std::string RefText(const sql::ColumnRef& r) { return r.qualifier.empty() ? r.name : r.qualifier + "." + r.name; }

// The lines the statistics window filters by are the report's own; any other table a sub-query
// reads needs the operator's right, asked before its columns.
const char* kOwnLines = "v_ss_saledetail";

// Tables come first, so a refused sub-query tells nothing about columns. A "b" column has to be in
// the headers and, in the detail report, an "a" column in the lines; neither is then looked up
// elsewhere. Any other reference passes if one of the sub-queries' tables has the column, whatever
// qualifier it carries. In the total report, which has no "a" of its own, "a.x" is therefore
// judged by the sub-queries' tables.
Status CheckCondition(const sql::Condition& cond, bool detail) {
    std::vector<const TableDef*> subs;
    for (const auto& name : cond.subqueryTables) {
        if (Status refusal = GateRefusal(ToLowerAscii(name), {kOwnLines}); !refusal) return refusal;
        subs.push_back(Catalog::Account().find(name));
    }
    for (const auto& ref : cond.columns) {
        bool known = false;
        if (ref.qualifier == "b") known = Headers().visibleColumn(ref.name) != nullptr;
        else if (ref.qualifier == "a" && detail) known = Lines().visibleColumn(ref.name) != nullptr;
        if (!known && ref.qualifier != "b" && !(detail && ref.qualifier == "a"))
            for (const TableDef* t : subs)
                if (t && t->visibleColumn(ref.name)) known = true;
        if (!known) return Status::Error("字段【" + RefText(ref) + "】不存在！");
    }
    return Status::Ok();
}

// `columns` describes the select list in its order, so a builder has to extend both in step.
// `tables` starts with those in FROM; Report adds what the sub-queries and the area term read.
struct Statement {
    std::string sql;
    std::vector<ColumnDef> columns;
    std::set<std::string> tables;
};

Status DetailStatement(const sql::Sort& sort, const std::string& where, Statement* out) {
    std::set<std::string> names;
    std::string select;
    for (const auto& [alias, col] : DetailColumns()) {
        select += (select.empty() ? "" : ", ") + std::string(1, alias) + "." + sql::SqlIdent(col->name) + " AS " +
                  sql::SqlIdent(col->name);
        out->columns.push_back(*col);
        names.insert(col->name);
    }
    for (const auto& item : sort.items) {
        const auto& r = item.column;
        // A name without qualifier has to be an output column; a qualified one may be any visible
        // column of its view, shown in the report or not.
        const bool ok = r.qualifier == "a"   ? Lines().visibleColumn(r.name) != nullptr
                        : r.qualifier == "b" ? Headers().visibleColumn(r.name) != nullptr
                                             : r.qualifier.empty() && names.count(r.name);
        if (!ok) return Status::Error("排序字段【" + RefText(r) + "】不存在！");
    }
    // The line's key closes the order, so lines equal in the client's sort keep a fixed sequence.
    // A client sort S gives "ORDER BY S, a.saledetailid"; without one the key stands alone.
    out->sql = "SELECT " + select + " FROM v_ss_saledetail a JOIN v_ss_sale b ON b.saleid = a.saleid" +
               (where.empty() ? "" : " WHERE " + where) + " ORDER BY " +
               (sort.sql.empty() ? std::string() : sort.sql + ", ") + "a.saledetailid";
    out->tables = {"v_ss_saledetail", "v_ss_sale"};
    return Status::Ok();
}

ColumnDef Column(const std::string& name, FieldType type, int size = 0) {
    ColumnDef c;
    c.name = name;
    c.type = type;
    c.size = size;
    return c;
}

// The client's select and group texts only choose among fixed forms, and the select list is
// rebuilt from our own pieces. Select "b.by_kj" with group "b.by_kj" is one item without month and
// yields by_name, billcnt and the eight sums; with the month in front in both texts, by_date is
// added before them.
Status TotalStatement(const std::string& select, const std::string& group, const sql::Sort& sort,
                      const std::string& where, Statement* out) {
    sql::SelectList s;
    if (Status st = sql::TranslateSelectList(select, &s); !st) return st;
    sql::GroupList g;
    if (Status st = sql::TranslateGroupList(group, &g); !st) return st;
    const Status bad = Status::Error("统计方式不正确：只能按门牌号、主管、会计、收款人、业务员、所属小区、收款方式或年月统计！");
    const bool byMonth = s.items.size() == 2;
    // This has to come first: it makes items[0] and back() valid and keeps the index into g.items
    // below in range.
    if (s.items.empty() || s.items.size() > 2 || g.items.size() != s.items.size()) return bad;
    if (byMonth && (s.items[0].sql != MonthSql() || s.items[0].alias != "by_date")) return bad;
    // back() is the grouping in both forms: the only item, or the one after the month.
    if (!IsGrouping(s.items.back().sql) || !s.items.back().alias.empty()) return bad;
    // Select and group have to agree item by item, so each plain output column is a grouping key
    // and has one value per group.
    for (size_t i = 0; i < g.items.size(); ++i)
        if (g.items[i] != s.items[i].sql) return bad;

    std::string list;
    if (byMonth) {
        list = MonthSql() + " AS by_date, ";
        out->columns.push_back(Column("by_date", FieldType::WideString, 20));
    }
    list += s.items.back().sql + " AS by_name, count(*) AS billcnt";
    out->columns.push_back(Column("by_name", FieldType::WideString, 200));
    out->columns.push_back(Column("billcnt", FieldType::Int32));
    for (const char* sum : kSums) {
        list += std::string(", qv_exactsum(b.") + sum + ") AS " + sum;
        out->columns.push_back(Column(sum, FieldType::Float));
    }
    for (const auto& item : sort.items) {
        const auto& r = item.column;
        // Without qualifier the name means an output column, so "ss_amt" sorts by the group's sum.
        const bool ok = r.qualifier.empty() ? std::any_of(out->columns.begin(), out->columns.end(),
                                                          [&](const ColumnDef& c) { return c.name == r.name; })
                                            : r.qualifier == "b" && Headers().visibleColumn(r.name);
        if (!ok) return Status::Error("排序字段【" + RefText(r) + "】不存在！");
    }
    out->sql = "SELECT " + list + " FROM v_ss_sale b" + (where.empty() ? "" : " WHERE " + where) + " GROUP BY " +
               g.sql + " ORDER BY " + (sort.sql.empty() ? std::string() : sort.sql + ", ") + "by_name COLLATE " +
               sql::kChineseCollation;
    out->tables = {"v_ss_sale"};
    return Status::Ok();
}

// RunReceiptReport has already limited reportflag to "0" and "1", so whatever is not detail here
// is the total report.
Status Report(Connection& c, const OperatorInfo& op, const Json& body, std::string* datacontent) {
    const bool detail = Trim(MemberText(body, "reportflag")) == "0";
    sql::ConditionOptions options;
    options.subqueryTables = SubqueryTables();
    options.defaultQualifier = "b";
    sql::Condition cond;
    if (Status s = sql::TranslateCondition(MemberText(body, "condition1"), options, &cond); !s) return s;
    if (Status s = CheckCondition(cond, detail); !s) return s;
    sql::SortOptions sortOptions;
    // Tells the sort translator which columns hold text. by_name and by_date exist only in the
    // total report's output, so they are answered before the schema is asked. A name without
    // qualifier is looked up in the lines, then in the headers, the precedence DetailColumns uses.
    // An unknown column counts as not text here and is refused later by the builder.
    sortOptions.isText = [](const sql::ColumnRef& r) {
        if (r.qualifier.empty() && (r.name == "by_name" || r.name == "by_date")) return true;
        const ColumnDef* c = r.qualifier == "b" ? Headers().visibleColumn(r.name) : Lines().visibleColumn(r.name);
        if (!c && r.qualifier.empty()) c = Headers().visibleColumn(r.name);
        return c && IsTextType(c->type);
    };
    sql::Sort sort;
    if (Status s = sql::TranslateSort(MemberText(body, "sort"), &sort, sortOptions); !s) return s;
    std::set<std::string> areaReads;
    // The area term is written for alias "b", so both builders have to keep the headers under that
    // alias. areaReads receives the tables the term itself reads, which the authorizer has to be
    // told of below.
    const std::string where = AndAll({cond.sql, AreaTerm(op, TableUse{&Headers(), "b"}, &areaReads)});

    Statement st;
    Status built = detail ? DetailStatement(sort, where, &st)
                          : TotalStatement(MemberText(body, "condition2"), MemberText(body, "condition3"), sort, where, &st);
    if (!built) return built;
    // The report's rule opens the receipts it sums and the lines its filter looks at.
    std::set<std::string> own = st.tables;
    own.insert(kOwnLines);
    own.insert(areaReads.begin(), areaReads.end());
    // `own` was copied before this step on purpose: the sub-queries' tables may appear in the
    // statement but do not become the report's own. Adding them earlier would drop the check of
    // the operator's right on them.
    for (const auto& t : cond.subqueryTables) st.tables.insert(ToLowerAscii(t));
    st.tables.insert(areaReads.begin(), areaReads.end());
    sql::AuthConfig cfg = sql::AuthConfig::ForRead(st.tables);
    cfg.secretColumns = SecretColumns(Catalog::Account());
    cfg.ownReads = std::move(own);
    sql::CheckedStatement stmt;
    // Uses the connection's statement store when it has one, otherwise prepares on the bare
    // handle.
    Status prepared = c.statements() ? sql::PrepareChecked(c.statements(), st.sql, cfg, &stmt)
                                     : sql::PrepareChecked(c.get(), st.sql, cfg, &stmt);
    // The statement is ours apart from checked names; should SQLite still refuse it, the
    // client gets an empty report, never SQLite's words.
    if (!prepared) return Status::Error("统计条件无法执行，请检查统计条件！");
    // A month of lines is tens of thousands of rows: written as they come, never held as a table.
    return EncodeRows(stmt.get(), st.columns, datacontent);
}

}  // namespace

// Has to list the names in the order the two builders put them out, so a change there needs the
// same change here. With reportflag 1 and byMonth it gives 11 names: by_date, by_name, billcnt and
// the eight sums. byMonth has no effect on the detail report.
std::vector<std::string> ReceiptReportColumns(int reportflag, bool byMonth) {
    std::vector<std::string> out;
    if (reportflag == 0) {
        for (const auto& [alias, col] : DetailColumns()) out.push_back(col->name);
        return out;
    }
    if (byMonth) out.push_back("by_date");
    out.push_back("by_name");
    out.push_back("billcnt");
    for (const char* s : kSums) out.push_back(s);
    return out;
}

// The reply carries "datacontent" in every case, empty on failure; "msg" is set only when
// something was refused or failed.
Json RunReceiptReport(Connection& c, const OperatorInfo& op, const Json& body) {
    Json reply = Json::object();
    reply["datacontent"] = "";
    const std::string flag = std::string(Trim(MemberText(body, "reportflag")));
    // Checked before the rule lookup, because the flag becomes part of the rule's name, as in
    // "RE_Report/0".
    if (flag != "0" && flag != "1") {
        reply["msg"] = "统计请求不正确：reportflag应为0或1！";
        return reply;
    }
    if (Status e = CheckMethodRule(MethodRuleOf("RE_Report/" + flag), op); !e) {
        reply["msg"] = e.message();
        return reply;
    }
    // Rows go into a local string first, so a report that fails while encoding leaves
    // "datacontent" empty instead of half filled.
    std::string data;
    if (Status s = Report(c, op, body, &data); !s) {
        reply["msg"] = s.message();
        return reply;
    }
    reply["datacontent"] = std::move(data);
    return reply;
}

}  // namespace qv::server
