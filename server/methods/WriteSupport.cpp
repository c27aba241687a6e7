/*
 * Builds and runs the SQL shared by the write methods: choosing rows by a condition, looking for
 * duplicates, counting rows of other owners, changing rows by key and inserting one. SelectKeys
 * fills a key list of the kind that CountNotOwned and RunForKeys take, and those two walk it in
 * chunks. Statements made from a condition or a caller's fragment go through Prepare with a
 * configuration that says what they may touch. No function here begins or commits a transaction,
 * so a caller that needs all or nothing must hold one around its calls.
 */
#include "server/methods/WriteSupport.h"

#include "server/methods/AreaRule.h"
#include "server/sql/SqlValue.h"
#include "common/TextForms.h"

namespace qv::server {

namespace {
// Keys per statement, which bounds the length of the SQL and the number of parameters: 1200 keys
// run as 500, 500 and 200. The text depends only on how many keys there are, so full chunks of one
// call have the same text.
constexpr size_t kChunk = 500;

// ReadTables is given only `a`, so the tables of `b`'s subqueries are added here, in lower case; a
// table left out of the set would not be among those the statement is allowed to read.
sql::AuthConfig ReadConfig(const TableUse& t, const sql::Condition& a, const sql::Condition& b = {}) {
    std::set<std::string> tables = ReadTables(t, a);
    for (const auto& x : b.subqueryTables) tables.insert(ToLowerAscii(x));
    sql::AuthConfig cfg = sql::AuthConfig::ForRead(std::move(tables));
    cfg.secretColumns = SecretColumns(Catalog::Account());
    return cfg;
}

// Statements built from fragments are kept per connection like the reads' (same text and rules:
// the same statement), so a save of many rows parses each shape once.
Status Prepare(Connection& c, const std::string& sql, const sql::AuthConfig& cfg, sql::CheckedStatement* out) {
    // A connection without a statement cache prepares afresh, under the same configuration.
    if (sql::StatementCache* cache = c.statements()) return sql::PrepareChecked(cache, sql, cfg, out);
    return sql::PrepareChecked(c.get(), sql, cfg, out);
}

// Only the number of keys matters here, as their values are bound later: from 0 to 3 gives
// "?,?,?". An empty range would give an empty list, but the callers' loops stop before one.
std::string KeyList(const std::vector<int64_t>& keys, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) out += (i == from ? "?" : ",?");
    return out;
}
}  // namespace

// A value that is neither text, integer nor double, such as NULL, gives "", which the duplicate
// texts treat as having no value to show.
std::string ValueText(const sql::SqlValue& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return FormatGeneral(*d);
    return "";
}

std::string DuplicateValueText(const std::string& caption, const std::string& value) {
    const std::string what = caption.empty() ? "数据" : caption;
    return value.empty() ? what + "已存在，请重新输入！" : what + "【" + value + "】已存在，请重新输入！";
}

// The order of the test's columns decides, not that of the row's. A column whose value is empty is
// passed over and the next one tried: for a test on name and code, with an empty name and code
// A01, the message shows A01. The inner break therefore leaves only the search for the current
// column.
std::string DuplicateText(const std::string& caption, const sql::Condition& test,
                          const std::vector<const ColumnDef*>& cols, const std::vector<sql::SqlValue>& values) {
    for (const auto& ref : test.columns)
        for (size_t i = 0; i < cols.size() && i < values.size(); ++i)
            if (EqualsIgnoreCase(cols[i]->name, ref.name)) {
                if (std::string value = ValueText(values[i]); !value.empty()) return DuplicateValueText(caption, value);
                break;
            }
    return DuplicateValueText(caption, "");
}

// The condition and the area term are joined with AND; when both are empty no WHERE is written and
// the keys of all rows come back. No parameters are bound, so the condition's text must already
// hold its values.
Status SelectKeys(Connection& c, const OperatorInfo& op, const TableUse& t, const sql::Condition& cond,
                  std::vector<int64_t>* keys) {
    keys->clear();
    std::set<std::string> areaReads;
    // AreaTerm also fills areaReads, so it has to run before the configuration below takes those
    // tables in.
    const std::string where = AndAll({cond.sql, AreaTerm(op, t, &areaReads)});
    std::string sql = "SELECT " + t.qualified(t.def->key()) + " FROM " + t.fromSql();
    if (!where.empty()) sql += " WHERE " + where;
    sql::AuthConfig cfg = ReadConfig(t, cond);
    // The area's look-ups are the server's own.
    cfg.readTables.insert(areaReads.begin(), areaReads.end());
    cfg.ownReads.insert(areaReads.begin(), areaReads.end());
    sql::CheckedStatement stmt;
    if (Status s = Prepare(c, sql, cfg, &stmt); !s) return s;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) keys->push_back(sqlite3_column_int64(stmt.get(), 0));
    // The loop ends on an error as well as at the last row. Keys read before an error stay in the
    // list, so the caller may use it only when the status is Ok.
    if (rc != SQLITE_DONE) return Status::Error(DbErrorText(c.get()));
    return Status::Ok();
}

Status AnyRowMatches(Connection& c, const TableUse& t, const sql::Condition& test, const sql::Condition& except,
                     bool* found) {
    *found = false;
    // An empty test finds nothing rather than everything; past this point the WHERE always has a
    // text to start with.
    if (test.empty()) return Status::Ok();
    // Without ifnull, an unknown exception would make NOT NULL, which is NULL again, and the AND
    // would drop a row that does match. With it the exception counts as 0 and NOT 0 keeps the row.
    std::string where = test.sql;
    // A row for which the exception is unknown (NULL) is not excepted.
    if (!except.empty()) where += " AND NOT ifnull(" + except.sql + ", 0)";
    std::string sql = "SELECT 1 FROM " + t.fromSql() + " WHERE " + where + " LIMIT 1";
    sql::CheckedStatement stmt;
    if (Status s = Prepare(c, sql, ReadConfig(t, test, except), &stmt); !s) return s;
    int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) *found = true;
    else if (rc != SQLITE_DONE) return Status::Error(DbErrorText(c.get()));
    return Status::Ok();
}

// A row whose column is NULL counts as owned by 0, so it is included unless staffId is itself 0.
// Keys without a row add nothing. A key listed twice counts once within a chunk but twice when the
// two stand in different chunks, so the list should hold each key once.
Status CountNotOwned(Connection& c, const TableDef& t, const std::vector<int64_t>& keys, const std::string& column,
                     int64_t staffId, int64_t* count) {
    *count = 0;
    for (size_t from = 0; from < keys.size(); from += kChunk) {
        size_t to = std::min(keys.size(), from + kChunk);
        // Names cannot be bound as parameters, so the table, key and column go into the text;
        // staffId and the keys are bound.
        Stmt s(c, "SELECT count(*) FROM " + t.name + " WHERE ifnull(" + column + ", 0) <> ? AND " + t.key() + " IN (" +
                      KeyList(keys, from, to) + ")");
        if (!s.ok()) return Status::Error(s.error());
        s.bind(1, staffId);
        // SQLite numbers parameters from 1 and staffId has the first, so each chunk's keys start
        // at 2: in the second chunk keys[500] is bound at 2 again.
        for (size_t i = from; i < to; ++i) s.bind(static_cast<int>(i - from + 2), keys[i]);
        *count += s.scalarInt().value_or(0);
    }
    return Status::Ok();
}

// An empty key list runs nothing and returns Ok, so the head never runs without its WHERE. A
// failing chunk ends the call, with the chunks before it already carried out.
Status RunForKeys(Connection& c, const std::string& head, const TableDef& t, const std::vector<int64_t>& keys,
                  const std::vector<sql::SqlValue>& params, const sql::AuthConfig& config) {
    for (size_t from = 0; from < keys.size(); from += kChunk) {
        size_t to = std::min(keys.size(), from + kChunk);
        std::string sql = head + " WHERE " + sql::SqlIdent(t.key()) + " IN (" + KeyList(keys, from, to) + ")";
        sql::CheckedStatement stmt;
        if (Status s = Prepare(c, sql, config, &stmt); !s) return s;
        if (Status s = sql::BindValues(stmt.get(), 1, params); !s) return s;
        // The head's marks come first in the text, so its values take the first numbers: with two
        // values in the SET part, the keys begin at 3.
        const int first = static_cast<int>(params.size()) + 1;
        for (size_t i = from; i < to; ++i) sqlite3_bind_int64(stmt.get(), first + static_cast<int>(i - from), keys[i]);
        // The head must be a statement that returns no rows, because a row here is reported as an
        // error too.
        if (sqlite3_step(stmt.get()) != SQLITE_DONE) return Status::Error(DbErrorText(c.get()));
    }
    return Status::Ok();
}

Status InsertValues(Connection& c, const TableDef& t, const std::vector<const ColumnDef*>& cols,
                    const std::vector<sql::SqlValue>& values, int64_t* id) {
    // Columns and values are matched by position, so a difference in number is refused before any
    // SQL is built. At least one column is needed, as SQLite does not accept empty lists.
    if (cols.size() != values.size()) return Status::Error("字段与数据的个数不一致！");
    std::string list, marks;
    for (const ColumnDef* col : cols) {
        list += (list.empty() ? "" : ", ") + sql::SqlIdent(col->name);
        marks += marks.empty() ? "?" : ", ?";
    }
    const std::string sql = "INSERT INTO " + t.name + " (" + list + ") VALUES (" + marks + ")";
    sql::CheckedStatement stmt;
    if (Status s = Prepare(c, sql, sql::AuthConfig::ForWrite(sql::AuthConfig::Action::Insert, ToLowerAscii(t.name), {}),
                           &stmt);
        !s)
        return s;
    if (Status s = sql::BindValues(stmt.get(), 1, values); !s) return s;
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) return Status::Error(DbErrorText(c.get()));
    // The id belongs to the connection's latest insert, so it is read before anything else can run
    // on this connection.
    if (id) *id = c.lastInsertId();
    return Status::Ok();
}

}  // namespace qv::server
