#pragma once
// Copies the result of a local database query into an in-memory table, the
// way the windows keep every list: the query's columns become the table's
// fields, every row is loaded as unchanged, and the table is left open.
#include <QSqlQuery>

#include "client/platform/localdb/LocalDb.h"
#include "common/MemTable.h"

namespace qv {

// The query must be executed and positioned before its first row. Replaces
// the table's structure. On failure the table is closed.
Status CopyQueryToTable(const QString& tableName, QSqlQuery& query, MemTable& table);

}  // namespace qv
