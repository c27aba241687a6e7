#pragma once
// The read check: every table and view a request names — in a read's FROM, in any condition's
// sub-queries, in the conditions, duplicate tests and key selections of writes — needs a right
// that opens a window reading it (common/protocol/ReadRights.h); administrators read
// everything. The read gate carries that rule into every statement of a request: the authorizer
// asks it, and so does the parse of a request as it meets each name (FragmentChecks.h,
// GateRefusal), so that a refused read tells nothing of the columns it names.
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

// What the rule of "AA_GetPackData/" opens of the read of `table` (lower case) with `condition`
// (the text the client sent) beyond the operator's read rights: a record's own operation log
// with the rights of the record's window (or that window's refusal), the columns of a table
// whose shape a window of his reads.
Status ReadOpeningOf(const OperatorInfo& op, const std::string& table, std::string_view condition, ReadOpening* out);

// The columns of `table` (lower case) the operator's rights do not open
// (common/protocol/ReadRights.h, ColumnReadsTable): a read answers them as NULL.
std::set<std::string> ClosedColumns(const OperatorInfo& op, const std::string& table);

// "PR_Print/" for the receipt `key` (0: the print style window's preview and designer).
Status PrintDataRefusal(const OperatorInfo& op, int64_t key);

}  // namespace qv::server
