#pragma once
// Pieces the write methods share: rows selected by a client's condition, owner checks, the
// duplicate test, and statements over a list of keys.
#include <cstdint>
#include <string>
#include <vector>

#include "server/storage/Database.h"
#include "server/methods/FragmentChecks.h"
#include "server/methods/Rights.h"
#include "server/sql/SqlAuthorizer.h"

namespace qv::server {

// Keys of the rows of `t` that the (translated) condition selects among those `op` reaches
// (AreaTerm: an operator kept to his area selects none of another area's), read under the read
// authorizer.
Status SelectKeys(Connection& c, const OperatorInfo& op, const TableUse& t, const sql::Condition& cond,
                  std::vector<int64_t>* keys);

// True when some row matches `test` and is not selected by `except` (empty: no exception).
Status AnyRowMatches(Connection& c, const TableUse& t, const sql::Condition& test, const sql::Condition& except,
                     bool* found);

// How many of the rows with these keys have `column` other than `staffId`.
Status CountNotOwned(Connection& c, const TableDef& t, const std::vector<int64_t>& keys, const std::string& column,
                     int64_t staffId, int64_t* count);

// Runs "<head> WHERE key IN (…)" for the keys in chunks, under `config`, binding `params`
// before the keys.
Status RunForKeys(Connection& c, const std::string& head, const TableDef& t, const std::vector<int64_t>& keys,
                  const std::vector<sql::SqlValue>& params, const sql::AuthConfig& config);

// INSERT of one row of `t` (columns checked by the caller, values coerced) under the write
// authorizer; *id the new key when not null.
Status InsertValues(Connection& c, const TableDef& t, const std::vector<const ColumnDef*>& cols,
                    const std::vector<sql::SqlValue>& values, int64_t* id = nullptr);

// The text of a literal for a message ('A01' → A01).
std::string ValueText(const sql::SqlValue& v);

// The refusal of a duplicate: "名称【东区】已存在，请重新输入！" ("数据" without a caption, no
// 【】 without a value).
std::string DuplicateValueText(const std::string& caption, const std::string& value);
// The same with the value of the first column of `test` that the row carries.
std::string DuplicateText(const std::string& caption, const sql::Condition& test,
                          const std::vector<const ColumnDef*>& cols, const std::vector<sql::SqlValue>& values);

}  // namespace qv::server
