#pragma once
// The server's side of the SQL fragments: every table and column a fragment names is looked up
// in the account set's schema (internal tables and secret columns count as unknown), the
// translator's output is combined with the server's own restrictions, and the statement is
// prepared under an authorizer that allows only the method's action.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "server/storage/Catalog.h"
#include "server/sql/FragmentTranslator.h"
#include "server/sql/SqlAuthorizer.h"
#include "common/Status.h"

namespace qv::server {

// A table or view named by a client, with its alias.
struct TableUse {
    const TableDef* def = nullptr;
    std::string alias;
    // The name the statement uses for it: the alias, else the table's name.
    std::string qualifier() const { return alias.empty() ? def->name : alias; }
    // "q.column" for the statement.
    std::string qualified(const std::string& column) const;
    // "tablename alias" for FROM.
    std::string fromSql() const;
};

// "tablename"/"tbname": a table or view of the schema that clients may name.
Status ResolveTable(std::string_view text, const Catalog& catalog, TableUse* out);

// The request's read gate (sql::CurrentReadGate) on a name a request uses, where it is resolved:
// ok when `table` (lower case) may be read or is one of `own` (the method's own rule opened it),
// else the operator's refusal, as the authorizer would give it. A refused name is answered
// before anything about the columns the request names.
Status GateRefusal(const std::string& table, const std::set<std::string>& own = {});
// The same for the columns a condition or sort names, in any of `tables`.
Status ColumnGateRefusal(const std::set<std::string>& tables, const std::vector<sql::ColumnRef>& named);

// Tables a condition's "exists (select 1 from T x …)" may read.
const std::set<std::string>& SubqueryTables();

// Columns named by a condition must exist (visible) in the table they refer to: the main
// table for its qualifier or none, a sub-query table otherwise. A sub-query's table must pass
// the request's read gate first (GateRefusal: its refusal is the answer). `only` (when not empty)
// further limits the accepted names to "qualifier.name" entries.
Status CheckConditionColumns(const sql::Condition& cond, const TableUse& main, const Catalog& catalog,
                             const std::set<std::string>& only = {});
// Columns of field lists and sorts: the main table only.
Status CheckColumn(const sql::ColumnRef& ref, const TableUse& main);

// Translates and checks a condition on `main` ("" stays empty).
Status TranslateCondition(std::string_view text, const TableUse& main, const Catalog& catalog, sql::Condition* out,
                          const std::set<std::string>& only = {});

// Joins SQL boolean terms with AND ("" terms left out); "" when none is left.
std::string AndAll(const std::vector<std::string>& terms);

// The tables a statement over `main` with `cond` reads.
std::set<std::string> ReadTables(const TableUse& main, const sql::Condition& cond);

// The schema's columns that no client fragment reads (secret and write-only ones), for the
// authorizer; and those that none writes either (secret ones), for an UPDATE's own config.
std::set<std::pair<std::string, std::string>> SecretColumns(const Catalog& catalog);
std::set<std::pair<std::string, std::string>> UnwritableColumns(const Catalog& catalog);

}  // namespace qv::server
