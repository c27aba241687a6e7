#pragma once
// The residential area of an operator kept to his own (小区业务限制): the one rule of which rows
// of a table he reaches, for his reads (as a restriction of every read) and for his writes (a
// write touches only rows his reads see; another area's row is answered as one that is not
// there, so that no answer tells which rows exist elsewhere).
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/Status.h"
#include "server/methods/FragmentChecks.h"
#include "server/methods/Rights.h"
#include "server/storage/Database.h"

namespace qv::server {

// The SQL term a row of `t` (as the statement names it) must meet for `op` to reach it: through
// the row's own area, or through the owner or the receipt it hangs off (an attachment of an
// owner, a fixed charge item, a receipt line, a message or an operation log of an owner or a
// receipt). "" when the operator is not kept to an area or the table's rows belong to no area
// (staff are not among them: such an operator lists every area's staff). `reads` gets the
// tables the term looks up.
std::string AreaTerm(const OperatorInfo& op, const TableUse& t, std::set<std::string>* reads);

// The same for a statement of the server's own over `table` (lower case) as `alias` names it:
// "1" when nothing restricts the rows, so that it can stand as a selected value or a term.
std::string AreaTermOf(const OperatorInfo& op, const std::string& table, const std::string& alias = "");

// Ok when every row of `table` with one of `keys` exists and is one `op` reaches; else
// `missing`, the text for a row that is not there.
Status RowsInArea(Connection& c, const OperatorInfo& op, const std::string& table, const std::vector<int64_t>& keys,
                  const std::string& missing);

// A saved row that names an area the operator does not reach: the text for an area that is not there.
inline constexpr const char* kAreaMissing = "所属小区不存在（可能已被删除），请重新选择！";

}  // namespace qv::server
