#pragma once
// Turns the rows of a statement into the dataset the client loads: the columns come typed
// from the schema (never guessed from the values), so a read that matches no row still
// carries its columns.
#include <cstdint>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "server/storage/Catalog.h"
#include "common/MemTable.h"
#include "common/Status.h"

namespace qv::server {

// Adds the columns to an empty table.
void AddColumns(MemTable& table, const std::vector<ColumnDef>& columns);

// Steps the statement to its end and loads every row into `table`, whose columns must match
// the statement's result columns in number and order. The value of each column is converted
// to the column's type; a stored value that does not fit the type arrives as null.
Status LoadRows(sqlite3_stmt* stmt, MemTable& table, int64_t* rowCount = nullptr);

// The same rows straight into "datacontent" (the text EncodeDatacontent gives for the loaded
// table), row by row without the table: for results too large to hold twice.
Status EncodeRows(sqlite3_stmt* stmt, const std::vector<ColumnDef>& columns, std::string* datacontent,
                  int64_t* rowCount = nullptr);

}  // namespace qv::server
