#pragma once
// The anchor of the benchmarks that set a server reply against SQLite: the same SQL run on a
// direct connection, stepped to its last row with every value read as text; and the SQL of the
// receipt report that anchor runs.
#include <cstdint>
#include <string>
#include <vector>

#include "server/storage/ConnectionPool.h"
#include "server/storage/Database.h"

namespace qv::bench {

// The rows the statement gives; -1 (after printing why) when it does not prepare.
int64_t RunDirect(server::Connection& c, const std::string& sql);

// A read as "AA_GetPackData/" receives it (administrator, no restrictions of an area).
struct PackRead {
    std::string tablename;  // "v_ss_sale a"
    std::string fldname = "*";
    std::string sort;
    std::string condition;
    bool paged = false;
    int64_t page = 1;
    int64_t pageSize = 100;
};

// The statements the server's own read of `r` runs, with their bound values written in, as
// SQLite's trace saw them: the read is built and run here as the server does, on `c` with the
// kept counts and keys of `pool`, after a first run that keeps them, so the statements are those
// of the server answering the same request again. Empty (after printing why) when it fails.
std::vector<std::string> ServerReadStatements(server::Connection& c, server::ConnectionPool& pool, const PackRead& r);

// Steps every statement; the most rows one of them gave; -1 when one does not prepare.
int64_t RunDirectAll(server::Connection& c, const std::vector<std::string>& statements);

// "RE_Report/" as plain SQL over the receipts `where` selects (b is v_ss_sale): flag 0, the
// report's columns of every line; flag 1, the sums by month and payee.
std::string ReportDetailSql(const std::string& where);
std::string ReportTotalSql(const std::string& where);

}  // namespace qv::bench
