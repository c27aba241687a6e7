#include "server/methods/ReadQuery.h"

#include <algorithm>

#include "server/methods/DatasetBuilder.h"
#include "common/DatasetStream.h"
#include "server/sql/SqlAuthorizer.h"
#include "server/sql/SqlValue.h"
#include "common/TextForms.h"

namespace qv::server {

namespace {

// Tables and views that carry the residential area of their rows.
const std::set<std::string>& AreaTables() {
    static const std::set<std::string> t = {"v_aa_houselist", "v_aa_stafflist", "aa_department", "v_ss_sale",
                                            "v_xt_warnlist",  "aa_house",       "ss_sale"};
    return t;
}

}  // namespace

Status BuildReadRequest(const Catalog& catalog, const std::string& tablename, const std::string& fldname,
                        const std::string& sort, const std::string& condition, ReadRequest* out) {
    ReadRequest req;
    if (Status s = ResolveTable(tablename, catalog, &req.table); !s) return s;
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
    if (Status s = sql::TranslateSort(sort, &req.sort); !s) return s;
    for (const auto& item : req.sort.items)
        if (Status s = CheckColumn(item.column, req.table); !s) return s;
    if (Status s = TranslateCondition(condition, req.table, catalog, &req.condition); !s) return s;
    *out = std::move(req);
    return Status::Ok();
}

void AddReadRestrictions(const OperatorInfo& op, ReadRequest* req) {
    const std::string table = ToLowerAscii(req->table.def->name);
    const TableUse& t = req->table;
    if (op.limitedToOwnArea() && AreaTables().count(table))
        req->restrictions.push_back("(" + t.qualified("departmentid") + " = " + std::to_string(op.departmentId) + ")");
    if (table == "oa_note" || table == "v_oa_note")
        req->restrictions.push_back("(" + t.qualified("opid") + " = " + std::to_string(op.staffId) + " OR " +
                                    t.qualified("flag") + " = 0)");
    if ((table == "aa_picfile" || table == "v_aa_picfilelist") && !op.hasRight(right::kConfidentialFiles))
        req->restrictions.push_back("(ifnull(" + t.qualified("bm") + ", 0) = 0)");
    // The gateway password is the server's to use when it sends; no client ever reads it back.
    req->secrets.insert({"oa_smsconfig", "webpwd"});
}

namespace {

std::string SelectList(const ReadRequest& req) {
    std::string out;
    for (const ColumnDef* c : req.columns) {
        if (!out.empty()) out += ", ";
        out += req.table.qualified(c->name) + " AS " + sql::SqlIdent(c->name);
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

sql::AuthConfig ReadConfig(const ReadRequest& req) {
    sql::AuthConfig cfg = sql::AuthConfig::ForRead(ReadTables(req.table, req.condition));
    cfg.secretColumns = SecretColumns(Catalog::Account());
    for (const auto& s : req.secrets) cfg.secretColumns.insert(s);
    return cfg;
}

}  // namespace

Status CountRows(Connection& c, const ReadRequest& req, int64_t* out) {
    const std::string where = AndAll({req.condition.sql, AndAll(req.restrictions)});
    const std::string sql = "SELECT count(*) FROM " + req.table.fromSql() + (where.empty() ? "" : " WHERE " + where);
    sql::CheckedStatement stmt;
    if (Status s = sql::PrepareChecked(c.get(), sql, ReadConfig(req), &stmt); !s) return s;
    if (sqlite3_step(stmt.get()) != SQLITE_ROW) return Status::Error(DbErrorText(c.get()));
    *out = sqlite3_column_int64(stmt.get(), 0);
    return Status::Ok();
}

Status RunRead(Connection& c, const ReadRequest& req, ReadResult* out) {
    const std::string where = AndAll({req.condition.sql, AndAll(req.restrictions)});
    const std::string from = " FROM " + req.table.fromSql() + (where.empty() ? "" : " WHERE " + where);
    const sql::AuthConfig cfg = ReadConfig(req);

    int64_t total = -1;
    int64_t limit = -1, offset = 0;
    if (req.paged) {
        sql::CheckedStatement count;
        std::string countSql = "SELECT count(*) FROM (SELECT 1" + from +
                               (req.top ? " LIMIT " + std::to_string(*req.top) : std::string()) + ")";
        if (Status s = sql::PrepareChecked(c.get(), countSql, cfg, &count); !s) return s;
        if (sqlite3_step(count.get()) != SQLITE_ROW) return Status::Error(DbErrorText(c.get()));
        total = sqlite3_column_int64(count.get(), 0);
        const int64_t size = req.pageSize > 0 ? req.pageSize : 100;
        const int64_t page = req.page > 0 ? req.page : 1;
        offset = (page - 1) * size;
        limit = size;
        if (req.top) limit = std::max<int64_t>(0, std::min(size, *req.top - offset));
        out->rowCount = total;
        out->pageCount = (total + size - 1) / size;
    } else if (req.top) {
        limit = *req.top;
    }

    std::string sql = "SELECT " + SelectList(req) + from + " ORDER BY " + OrderBy(req);
    if (limit >= 0 || offset > 0) sql += " LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(offset);
    sql::CheckedStatement stmt;
    if (Status s = sql::PrepareChecked(c.get(), sql, cfg, &stmt); !s) return s;
    MemTable table;
    std::vector<ColumnDef> defs;
    for (const ColumnDef* col : req.columns) defs.push_back(*col);
    AddColumns(table, defs);
    int64_t rows = 0;
    if (Status s = LoadRows(stmt.get(), table, &rows); !s) return s;
    if (!req.paged) {
        out->rowCount = rows;
        out->pageCount = rows > 0 ? 1 : 0;
    }
    out->datacontent = EncodeDatacontent(table);
    return Status::Ok();
}

}  // namespace qv::server
