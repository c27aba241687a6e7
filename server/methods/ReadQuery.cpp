#include "server/methods/ReadQuery.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>

#include "server/methods/AreaRule.h"
#include "server/methods/DatasetBuilder.h"
#include "server/methods/ReadRights.h"
#include "server/methods/WriteRules.h"
#include "common/protocol/Methods.h"
#include "common/DatasetStream.h"
#include "server/sql/SqlAuthorizer.h"
#include "server/sql/SqlValue.h"
#include "common/TextForms.h"

namespace qv::server {

namespace {

// The attachment kinds (referbilltype) whose browse right the operator holds: the owners'
// attachments with 业主图文, the staff members' with 员工图文.
std::string AttachmentKindTerm(const OperatorInfo& op, const TableUse& t) {
    std::vector<std::string> kinds;
    for (const char* kind : {"0", "1"})
        if (CheckMethodRule(MethodRuleOf(std::string(method::kGetFile) + "/attachment-" + kind), op).ok())
            kinds.push_back(kind);
    if (kinds.size() == 2) return "";
    if (kinds.empty()) return "(0 = 1)";
    return "(" + t.qualified("referbilltype") + " = " + kinds.front() + ")";
}

}  // namespace

namespace {

// The fields, sort and condition of a read of `table` (resolved, its rights passed).
Status ParseReadRequest(const Catalog& catalog, ReadRequest req, const std::string& fldname, const std::string& sort,
                        const std::string& condition, bool shape, ReadRequest* out) {
    sql::FieldList fields;
    if (Status s = sql::TranslateFieldList(Trim(fldname).empty() ? "*" : fldname, &fields); !s) return s;
    if (fields.star) {
        for (const auto& c : req.table.def->columns)
            if (!c.secret) req.columns.push_back(&c);
    } else {
        for (const auto& ref : fields.columns) {
            if (Status s = CheckColumn(ref, req.table); !s) return s;
            req.columns.push_back(req.table.def->visibleColumn(ref.name));
        }
    }
    req.top = fields.limit;
    if (req.top && *req.top < 0) return Status::Error("字段列表无法识别：“top”的行数不能为负数");
    if (shape) {
        // The columns only: nothing of the client's condition or sort runs, and no row comes.
        req.restrictions.push_back("(0 = 1)");
        req.ownReads.insert(ToLowerAscii(req.table.def->name));
        *out = std::move(req);
        return Status::Ok();
    }
    sql::SortOptions sortOptions;
    sortOptions.isText = [&](const sql::ColumnRef& ref) {
        const ColumnDef* c = req.table.def->visibleColumn(ref.name);
        return c && IsTextType(c->type);
    };
    if (Status s = sql::TranslateSort(sort, &req.sort, sortOptions); !s) return s;
    for (const auto& item : req.sort.items)
        if (Status s = CheckColumn(item.column, req.table); !s) return s;
    if (Status s = TranslateCondition(condition, req.table, catalog, &req.condition); !s) return s;
    std::vector<sql::ColumnRef> named = req.condition.columns;
    for (const sql::SortItem& item : req.sort.items) named.push_back(item.column);
    std::set<std::string> tables = ReadTables(req.table, req.condition);
    for (const std::string& own : req.ownReads) tables.erase(own);
    if (Status s = ColumnGateRefusal(tables, named); !s) return s;
    *out = std::move(req);
    return Status::Ok();
}

// What a request thread keeps of its recent work, by a text key: windows send the same few
// requests again and again. Long keys are not kept (every thread would hold its largest ones
// until they are pushed out), and a full store starts again.
template <class Value>
class KeptPerThread {
public:
    const Value* find(const std::string& key) const {
        auto it = kept_.find(key);
        return it == kept_.end() ? nullptr : &it->second;
    }
    void keep(std::string key, const Value& value) {
        if (key.size() > kLongestKept) return;
        if (kept_.size() >= kMost) kept_.clear();
        kept_.emplace(std::move(key), value);
    }

private:
    static constexpr size_t kLongestKept = 8 * 1024, kMost = 64;
    std::unordered_map<std::string, Value> kept_;
};

// The start of a kept key: what is kept of one schema is not taken for another.
std::string CatalogKey(const Catalog& catalog) {
    return std::to_string(reinterpret_cast<uintptr_t>(&catalog)).append(1, '\0');
}

}  // namespace

Status BuildReadRequest(const Catalog& catalog, const std::string& tablename, const std::string& fldname,
                        const std::string& sort, const std::string& condition, ReadRequest* out,
                        const ReadOpener& opener) {
    ReadRequest req;
    {
        // The table a name resolves to is a function of the text and the schema alone.
        thread_local KeptPerThread<TableUse> resolved;
        std::string key = CatalogKey(catalog).append(tablename);
        if (const TableUse* kept = resolved.find(key)) {
            req.table = *kept;
        } else {
            if (Status s = ResolveTable(tablename, catalog, &req.table); !s) return s;
            resolved.keep(std::move(key), req.table);
        }
    }
    const std::string table = ToLowerAscii(req.table.def->name);
    ReadOpening opening;
    if (opener)
        if (Status s = opener(table, &opening); !s) return s;
    req.ownReads = opening.own;
    bool shape = false;
    if (Status refusal = GateRefusal(table, opening.own); !refusal) {
        if (!opening.shape) return refusal;
        shape = true;
    }
    // The parse is a function of the four texts, the schema and the rights alone.
    thread_local KeptPerThread<ReadRequest> parsed;
    std::string key = CatalogKey(catalog);
    key.reserve(key.size() + tablename.size() + fldname.size() + sort.size() + condition.size() + 48);
    key.append(tablename).append(1, '\0').append(fldname).append(1, '\0').append(sort).append(1, '\0');
    key.append(condition).append(1, '\0').append(shape ? "shape" : "rows");
    for (const std::string& own : opening.own) key.append(1, '\0').append(own);
    // An operator kept to his area sees other sub-query rows: his gate's key is part of the parse.
    if (const auto& gate = sql::CurrentReadGate()) key.append(1, '\0').append(gate->key);
    if (const ReadRequest* kept = parsed.find(key)) {
        *out = *kept;
        return Status::Ok();
    }
    if (Status s = ParseReadRequest(catalog, std::move(req), fldname, sort, condition, shape, out); !s) return s;
    parsed.keep(std::move(key), *out);
    return Status::Ok();
}

void AddReadRestrictions(const OperatorInfo& op, ReadRequest* req) {
    const std::string table = ToLowerAscii(req->table.def->name);
    const TableUse& t = req->table;
    if (std::string area = AreaTerm(op, t, &req->restrictionReads); !area.empty())
        req->restrictions.push_back(std::move(area));
    if (table == "oa_note" || table == "v_oa_note")
        req->restrictions.push_back("(" + t.qualified("opid") + " = " + std::to_string(op.staffId) + " OR " +
                                    t.qualified("flag") + " = 0)");
    if (table == "aa_picfile" || table == "v_aa_picfilelist") {
        if (std::string kinds = AttachmentKindTerm(op, t); !kinds.empty()) req->restrictions.push_back(std::move(kinds));
        if (!op.hasRight(right::kConfidentialFiles)) req->restrictions.push_back("(ifnull(" + t.qualified("bm") + ", 0) = 0)");
    }
    req->hiddenColumns = ClosedColumns(op, table);
}

namespace {

std::string SelectList(const ReadRequest& req) {
    std::string out;
    for (const ColumnDef* c : req.columns) {
        if (!out.empty()) out += ", ";
        // Closed to the operator (hiddenColumns), or listed and never read (the gateway password):
        // the read of a write-only column is refused otherwise.
        const bool hidden = c->writeOnly || req.hiddenColumns.count(ToLowerAscii(c->name)) > 0;
        out += (hidden ? std::string("NULL") : req.table.qualified(c->name)) + " AS " + sql::SqlIdent(c->name);
    }
    return out;
}

std::string OrderBy(const ReadRequest& req) {
    std::string order = req.sort.sql;
    // The key last, so that pages never overlap or skip rows of equal sort values.
    const std::string& key = req.table.def->key();
    const bool hasKey = std::any_of(req.sort.items.begin(), req.sort.items.end(),
                                    [&](const sql::SortItem& i) { return EqualsIgnoreCase(i.column.name, key); });
    if (!hasKey) order += (order.empty() ? "" : ", ") + req.table.qualified(key) + " ASC";
    return order;
}

const std::set<std::pair<std::string, std::string>>& AccountSecrets() {
    static const auto secrets = SecretColumns(Catalog::Account());
    return secrets;
}

sql::AuthConfig ReadConfig(const ReadRequest& req) {
    sql::AuthConfig cfg = sql::AuthConfig::ForRead(ReadTables(req.table, req.condition));
    cfg.readTables.insert(req.restrictionReads.begin(), req.restrictionReads.end());
    cfg.secretColumns = AccountSecrets();
    cfg.hiddenColumns = req.secrets;
    cfg.ownReads = req.ownReads;
    // The restrictions are the server's own: the tables they look up pass without the read gate
    // (the client's own names were checked before).
    cfg.ownReads.insert(req.restrictionReads.begin(), req.restrictionReads.end());
    // Named here, so that what a read keeps (its counts) is kept per rights too.
    cfg.gate = sql::CurrentReadGate();
    return cfg;
}

// The order of a read whose rows are ordered by the integer key alone (as every paged list
// sends it); Other when anything else decides the order.
enum class KeyOrder { Other, Ascending, Descending };
KeyOrder KeyOrderOf(const ReadRequest& req) {
    const ColumnDef& key = req.table.def->columns.front();
    if (key.sqlType != "INTEGER") return KeyOrder::Other;
    if (req.sort.items.empty()) return KeyOrder::Ascending;
    if (req.sort.items.size() != 1 || !EqualsIgnoreCase(req.sort.items.front().column.name, key.name))
        return KeyOrder::Other;
    return req.sort.items.front().descending ? KeyOrder::Descending : KeyOrder::Ascending;
}

// A condition on a column computed from today's date counts differently tomorrow.
bool NamesClockColumn(const ReadRequest& req) {
    std::vector<const TableDef*> tables = {req.table.def};
    for (const auto& name : req.condition.subqueryTables)
        if (const TableDef* t = Catalog::Account().find(name)) tables.push_back(t);
    for (const auto& ref : req.condition.columns)
        for (const TableDef* t : tables)
            if (const ColumnDef* c = t->column(ref.name); c && c->clock) return true;
    return false;
}

// What a paged read keeps of its rows.
struct PageIndex {
    int64_t count = 0;
    std::vector<int64_t> anchors;  // key-ordered reads: the key of rows 0, K, 2K, … in the read's order
};

struct ReadParts {
    std::string where;  // condition and restrictions
    std::string from;   // " FROM <table> [alias] [WHERE <where>]"
    std::string order;  // " ORDER BY …"
    std::string top;    // " LIMIT <top>" or " LIMIT -1": keeps SQLite from merging a sub-select
    sql::AuthConfig config;
};

ReadParts PartsOf(const ReadRequest& req) {
    ReadParts p;
    p.where = AndAll({req.condition.sql, AndAll(req.restrictions)});
    p.from = " FROM " + req.table.fromSql() + (p.where.empty() ? "" : " WHERE " + p.where);
    p.order = " ORDER BY " + OrderBy(req);
    p.top = " LIMIT " + (req.top ? std::to_string(*req.top) : std::string("-1"));
    p.config = ReadConfig(req);
    return p;
}

Status Prepare(Connection& c, const std::string& sql, const sql::AuthConfig& cfg, sql::CheckedStatement* out) {
    if (sql::StatementCache* cache = c.statements()) return sql::PrepareChecked(cache, sql, cfg, out);
    return sql::PrepareChecked(c.get(), sql, cfg, out);
}

// "SELECT count(*) FROM (SELECT 1 FROM … LIMIT …)": as a sub-select the view's joins that the
// condition does not need are left out, which a plain count over the view cannot do.
std::string CountSql(const ReadParts& p) {
    return "SELECT count(*) FROM (SELECT 1" + p.from + p.top + ")";
}

Status RunCount(Connection& c, const std::string& sql, const sql::AuthConfig& cfg, int64_t* out, bool* clock) {
    sql::CheckedStatement stmt;
    if (Status s = Prepare(c, sql, cfg, &stmt); !s) return s;
    if (sqlite3_step(stmt.get()) != SQLITE_ROW) return Status::Error(DbErrorText(c.get()));
    *out = sqlite3_column_int64(stmt.get(), 0);
    *clock = stmt.clockDependent();
    return Status::Ok();
}

// The statements of a paged read, each built only where it runs: a read runs one of them.
std::string KeyColumn(const ReadRequest& req) { return req.table.qualified(req.table.def->key()); }

std::string KeyWalkSql(const ReadRequest& req, const ReadParts& p) {
    return "SELECT " + KeyColumn(req) + p.from + p.order + p.top;
}

std::string FirstPageSql(const std::string& select, const ReadParts& p) { return select + p.from + p.order + " LIMIT ?"; }

std::string ByKeysSql(const ReadRequest& req, const std::string& select, const ReadParts& p) {
    const std::string key = KeyColumn(req);
    return select + " FROM " + req.table.fromSql() + " WHERE " + key + " IN (SELECT " + key + p.from + p.order +
           " LIMIT ? OFFSET ?)" + p.order;
}

std::string FromAnchorSql(const ReadRequest& req, const std::string& select, const ReadParts& p, KeyOrder order) {
    return select + p.from + (p.where.empty() ? " WHERE " : " AND ") + KeyColumn(req) +
           (order == KeyOrder::Ascending ? " >= ?" : " <= ?") + p.order + " LIMIT ? OFFSET ?";
}

std::string UnpagedSql(const ReadRequest& req, const std::string& select, const ReadParts& p) {
    return select + p.from + p.order + (req.top ? " LIMIT ?" : "");
}

PagedReadStatements StatementsOf(const ReadRequest& req, const ReadParts& p, KeyOrder order) {
    PagedReadStatements st;
    const std::string select = "SELECT " + SelectList(req);
    st.count = CountSql(p);
    st.firstPage = FirstPageSql(select, p);
    st.byKeys = ByKeysSql(req, select, p);
    if (order != KeyOrder::Other) {
        st.keyWalk = KeyWalkSql(req, p);
        st.fromAnchor = FromAnchorSql(req, select, p, order);
    }
    return st;
}

// The count (and for key-ordered reads the anchors) of a paged read: kept in the pool while the
// account set's data stays the same, unless the read depends on the clock or runs inside a
// transaction (its own uncommitted rows).
Status LoadPageIndex(Connection& c, ConnectionPool* pool, const ReadRequest& req, const ReadParts& p,
                     KeyOrder order, std::shared_ptr<const PageIndex>* out) {
    bool keep = pool && sqlite3_get_autocommit(c.get()) != 0 && !NamesClockColumn(req);
    const std::string configKey = p.config.key();
    const std::string passSql = order != KeyOrder::Other ? KeyWalkSql(req, p) : std::string();
    const std::string countSql = CountSql(p);
    const uint64_t version = pool ? pool->dataVersion() : 0;
    if (keep) {
        if (order != KeyOrder::Other)
            if (auto kept = pool->derived().find<PageIndex>("pages\n" + configKey + "\n" + passSql, version)) {
                *out = std::move(kept);
                return Status::Ok();
            }
        if (auto kept = pool->derived().find<PageIndex>("count\n" + configKey + "\n" + countSql, version)) {
            *out = std::move(kept);
            return Status::Ok();
        }
    }
    auto index = std::make_shared<PageIndex>();
    bool clock = false;
    bool passed = false;
    if (keep && order != KeyOrder::Other) {
        // One walk over the keys in the read's order gives the count and the anchors. Only worth
        // it when kept: a read of the clock only counts.
        sql::CheckedStatement stmt;
        if (Status s = Prepare(c, passSql, p.config, &stmt); !s) return s;
        if (!stmt.clockDependent()) {
            int rc;
            int64_t n = 0;
            while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
                if (n % kPageAnchorEvery == 0) index->anchors.push_back(sqlite3_column_int64(stmt.get(), 0));
                ++n;
            }
            if (rc != SQLITE_DONE) return Status::Error(DbErrorText(c.get()));
            index->count = n;
            passed = true;
            pool->derived().put<PageIndex>("pages\n" + configKey + "\n" + passSql, version, index);
        }
    }
    if (!passed) {
        if (Status s = RunCount(c, countSql, p.config, &index->count, &clock); !s) return s;
        if (keep && !clock) pool->derived().put<PageIndex>("count\n" + configKey + "\n" + countSql, version, index);
    }
    *out = std::move(index);
    return Status::Ok();
}

}  // namespace

Status CountRows(Connection& c, const ReadRequest& req, int64_t* out, ConnectionPool* pool) {
    ReadRequest plain = req;
    plain.top.reset();
    const ReadParts p = PartsOf(plain);
    std::shared_ptr<const PageIndex> index;
    if (Status s = LoadPageIndex(c, pool, plain, p, KeyOrder::Other, &index); !s) return s;
    *out = index->count;
    return Status::Ok();
}

std::string UnpagedReadSql(const ReadRequest& req) { return UnpagedSql(req, "SELECT " + SelectList(req), PartsOf(req)); }

PagedReadStatements PagedReadSql(const ReadRequest& req) {
    return StatementsOf(req, PartsOf(req), KeyOrderOf(req));
}

Status RunRead(Connection& c, const ReadRequest& req, ReadResult* out, ConnectionPool* pool) {
    const ReadParts p = PartsOf(req);
    const std::string select = "SELECT " + SelectList(req);

    std::string sql;
    std::vector<int64_t> params;  // of the "?" in sql, in order
    if (req.paged) {
        const int64_t size = req.pageSize > 0 ? req.pageSize : 100;
        const int64_t page = req.page > 0 ? req.page : 1;
        // A page number past any possible row reads nothing (and does not overflow).
        const int64_t offset = page - 1 > std::numeric_limits<int64_t>::max() / size
                                   ? std::numeric_limits<int64_t>::max()
                                   : (page - 1) * size;
        const KeyOrder order = KeyOrderOf(req);
        std::shared_ptr<const PageIndex> index;
        if (Status s = LoadPageIndex(c, pool, req, p, order, &index); !s) return s;
        const int64_t total = index->count;
        out->rowCount = total;
        out->pageCount = (total + size - 1) / size;
        int64_t limit = size;
        if (req.top) limit = std::max<int64_t>(0, std::min(size, *req.top - offset));
        if (offset >= total) limit = 0;  // past the last row: no rows, as LIMIT/OFFSET would give
        if (limit == 0) {
            sql = select + p.from + p.order + " LIMIT 0";
        } else if (order != KeyOrder::Other && !index->anchors.empty()) {
            // From the kept key of the row at or before the page's first row.
            const size_t at = static_cast<size_t>(offset / kPageAnchorEvery);
            sql = FromAnchorSql(req, select, p, order);
            params = {index->anchors[at], limit, offset % kPageAnchorEvery};
        } else if (offset == 0) {
            sql = FirstPageSql(select, p);
            params = {limit};
        } else {
            // The page's keys first, on what the condition and the order need; the view's
            // columns for those rows only. The keys are the table's: one row of the view each.
            sql = ByKeysSql(req, select, p);
            params = {limit, offset};
        }
    } else {
        sql = UnpagedSql(req, select, p);
        if (req.top) params = {*req.top};
    }
    sql::CheckedStatement stmt;
    if (Status s = Prepare(c, sql, p.config, &stmt); !s) return s;
    for (size_t i = 0; i < params.size(); ++i) sqlite3_bind_int64(stmt.get(), static_cast<int>(i + 1), params[i]);
    std::vector<ColumnDef> defs;
    for (const ColumnDef* col : req.columns) defs.push_back(*col);
    // Straight from the statement into the text: a whole read of a large view held as a
    // table first would cost more than the text itself.
    int64_t rows = 0;
    if (Status s = EncodeRows(stmt.get(), defs, &out->datacontent, &rows); !s) return s;
    if (!req.paged) {
        out->rowCount = rows;
        out->pageCount = rows > 0 ? 1 : 0;
    }
    return Status::Ok();
}

}  // namespace qv::server
