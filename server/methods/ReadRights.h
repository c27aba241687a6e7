#pragma once
// The read check of the methods that answer rows: every table and view a read names, in its
// FROM and in its condition's sub-queries, needs a right that opens a window reading it
// (common/protocol/ReadRights.h); administrators read everything.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/Status.h"
#include "server/methods/ReadQuery.h"
#include "server/methods/Rights.h"

namespace qv::server {

// Ok when `op` may run the read; otherwise the refusal to answer. `condition` is the text the
// client sent: a record's own operation log is recognised by it.
Status ReadRefusal(const OperatorInfo& op, const ReadRequest& req, std::string_view condition);

// The columns of `table` (lower case) the operator's rights do not open
// (common/protocol/ReadRights.h, ColumnReadsTable): a read answers them as NULL.
std::set<std::string> ClosedColumns(const OperatorInfo& op, const std::string& table);
// The refusal when a condition or sort of a request that names `tables` names a column closed
// to the operator in one of them: its value would show through which rows come back.
Status ClosedColumnRefusal(const OperatorInfo& op, const std::set<std::string>& tables,
                           const std::vector<sql::ColumnRef>& named);

// "PR_Print/" for the receipt `key` (0: the print style window's preview and designer).
Status PrintDataRefusal(const OperatorInfo& op, int64_t key);

}  // namespace qv::server
