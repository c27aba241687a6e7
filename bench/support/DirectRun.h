#pragma once
// The anchor of the benchmarks that set a server reply against SQLite: the same SQL run on a
// direct connection, stepped to its last row with every value read as text; and the SQL of the
// receipt report that anchor runs.
#include <cstdint>
#include <string>

#include "server/storage/Database.h"

namespace qv::bench {

// The rows the statement gives; -1 (after printing why) when it does not prepare.
int64_t RunDirect(server::Connection& c, const std::string& sql);

// "RE_Report/" as plain SQL over the receipts `where` selects (b is v_ss_sale): flag 0, the
// report's columns of every line; flag 1, the sums by month and payee.
std::string ReportDetailSql(const std::string& where);
std::string ReportTotalSql(const std::string& where);

}  // namespace qv::bench
