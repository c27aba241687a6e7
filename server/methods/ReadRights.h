#pragma once
// The read check: every table and view a request names — in a read's FROM, in any condition's
// sub-queries, in the conditions, duplicate tests and key selections of writes — needs a right
// that opens a window reading it (common/protocol/ReadRights.h); administrators read
// everything. The read gate carries that rule into the authorizer for every statement of a
// request; the methods that answer rows check the names first, for the window's refusal text.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/Status.h"
#include "server/methods/ReadQuery.h"
#include "server/methods/Rights.h"
#include "server/sql/SqlAuthorizer.h"

namespace qv::server {

// The read rights of `op` (and the schema's secret columns) for every statement of a request.
std::shared_ptr<const sql::ReadGate> OperatorReadGate(const OperatorInfo& op);

// Ok when `op` may read the table or view `table` is (lower case), else the refusal.
Status TableRefusal(const OperatorInfo& op, const std::string& table);

// A record's own operation log: the condition the operation log window sends ("billid=N and
// logflag=K", blanks and an alias allowed), and nothing else, on the log view. The kind K.
std::optional<int> RecordLogKind(std::string_view table, std::string_view condition);

// The refusal of the read of `table` with `condition` (the text the client sent), decided on
// the names alone, before any column is looked at.
Status MainTableRefusal(const OperatorInfo& op, std::string_view table, std::string_view condition);

// Ok when `op` may run the read; otherwise the refusal to answer. A record's own operation log
// becomes the read's own (ReadRequest::ownReads).
Status ReadRefusal(const OperatorInfo& op, ReadRequest* req, std::string_view condition);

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
