#pragma once
// The collation text sort keys are ordered by: Chinese in pinyin order (ICU's "zh" collator),
// as the users of the system read a list of names, instead of SQLite's code-point order.
// Only ORDER BY uses it; conditions and indexes keep the binary comparison.
#include <sqlite3.h>

#include "common/Status.h"

namespace qv::sql {

inline constexpr const char* kChineseCollation = "qv_zh";

// Registers kChineseCollation on db (each connection its own collator: a connection is used by
// one thread at a time).
Status RegisterChineseCollation(sqlite3* db);

}  // namespace qv::sql
