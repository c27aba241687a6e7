#pragma once
// SQLite's error of a connection in the system's own words: its English texts never reach an
// operator.
#include <string>

#include <sqlite3.h>

namespace qv::sql {

// The last error of `db` ("查询条件过于复杂，请简化后重试", "字段【x】不存在", …).
std::string SqliteErrorText(sqlite3* db);

}  // namespace qv::sql
