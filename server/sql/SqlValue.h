#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <sqlite3.h>

#include "common/Status.h"

namespace qv::sql {

// A literal taken from a fragment: NULL, whole number, real number or text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool IsNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }

// Binds values to ?first, ?first+1, … of a prepared statement (parameter numbers start at 1).
Status BindValues(sqlite3_stmt* stmt, int first, const std::vector<SqlValue>& values);
Status BindValue(sqlite3_stmt* stmt, int index, const SqlValue& value);

// The SQLite literal of a value ('it''s', 12, 1.5e-05, NULL); for logs and inline conditions.
std::string SqlLiteral(const SqlValue& value);

// An identifier as SQLite text: plain when it is no SQLite keyword, else in brackets.
// The name must already be checked (plain name pattern).
std::string SqlIdent(const std::string& name);

}  // namespace qv::sql
