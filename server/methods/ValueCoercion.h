#pragma once
// Literals of value lists and SET lists are checked against the column they go into and stored
// in the column's own form: whole numbers for ints, 0/1 for flags (any non-zero value is 1),
// "yyyy-mm-dd" / "yyyy-mm-dd hh:mm:ss" texts for dates, texts within their length. A value
// that does not fit is refused with a message naming the column; nothing is stored half.
#include "server/storage/Catalog.h"
#include "server/sql/SqlValue.h"
#include "common/Status.h"

#include <string_view>

namespace qv::server {

// A refusal names the column by `caption` when one is given (the import's "【备注】"), else by its name.
Status CoerceForColumn(const ColumnDef& column, const sql::SqlValue& in, sql::SqlValue* out,
                       std::string_view caption = {});

// For "column = column + n": only number columns, and n must be a number.
Status CheckIncrement(const ColumnDef& column, const sql::SqlValue& step);

}  // namespace qv::server
