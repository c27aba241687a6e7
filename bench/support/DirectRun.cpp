/*
 * Steps SQL directly on a SQLite connection and supplies the statements to step. They come either
 * from tracing a read made through the server's own code, a list meant for RunDirectAll, or from
 * two builders that write the receipt report as one plain statement for RunDirect. A statement
 * that does not prepare or a read that fails is printed to stderr and shows in the result as -1 or
 * an empty list.
 */
#include "bench/support/DirectRun.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "server/methods/ReadQuery.h"
#include "server/methods/ReceiptReport.h"
#include "server/storage/Catalog.h"

namespace qv::bench {

int64_t RunDirect(server::Connection& c, const std::string& sql) {
    server::Stmt s(c, sql);
    if (!s.ok()) {
        std::fprintf(stderr, "direct: %s\n", s.error().c_str());
        return -1;
    }
    int64_t rows = 0;
    // The texts' length kept where the compiler cannot drop their reads.
    static volatile size_t sink = 0;
    size_t bytes = 0;
    while (s.step()) {
        // Asking for text makes SQLite convert numbers too, so that work is part of the measured
        // time; a NULL value comes back as a null pointer and is skipped.
        for (int i = 0; i < s.columnCount(); ++i)
            if (const unsigned char* t = sqlite3_column_text(s.get(), i)) bytes += std::strlen(reinterpret_cast<const char*>(t));
        ++rows;
    }
    sink = sink + bytes;
    return rows;
}

namespace {

int TraceStatement(unsigned type, void* context, void* p, void*) {
    if (type != SQLITE_TRACE_STMT) return 0;
    auto* statements = static_cast<std::vector<std::string>*>(context);
    // The expanded text is allocated by SQLite and must go back through sqlite3_free; it is null
    // when SQLite cannot build it, and that statement is then left out.
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
        statements->emplace_back(sql);
        sqlite3_free(sql);
    }
    return 0;
}

}  // namespace

std::vector<std::string> ServerReadStatements(server::Connection& c, server::ConnectionPool& pool, const PackRead& r) {
    server::ReadRequest req;
    if (Status s = server::BuildReadRequest(server::Catalog::Account(), r.tablename, r.fldname, r.sort, r.condition, &req); !s) {
        std::fprintf(stderr, "direct: the read does not build: %s\n", s.message().c_str());
        return {};
    }
    server::OperatorInfo admin;
    admin.admin = true;
    server::AddReadRestrictions(admin, &req);
    req.paged = r.paged;
    req.page = r.page;
    req.pageSize = r.pageSize;
    server::ReadResult first, again;
    if (Status s = server::RunRead(c, req, &first, &pool); !s) {
        std::fprintf(stderr, "direct: the read fails: %s\n", s.message().c_str());
        return {};
    }
    std::vector<std::string> statements;
    // Set only after the first run, so that run's statements stay out of the list. The trace
    // belongs to `c`: a statement run on another connection would not be recorded.
    sqlite3_trace_v2(c.get(), SQLITE_TRACE_STMT, TraceStatement, &statements);
    const Status s = server::RunRead(c, req, &again, &pool);
    // Taken off before the status is looked at, because the callback holds a pointer to the local
    // list and must not outlive it on either return path.
    sqlite3_trace_v2(c.get(), 0, nullptr, nullptr);
    if (!s) {
        std::fprintf(stderr, "direct: the read fails: %s\n", s.message().c_str());
        return {};
    }
    return statements;
}

int64_t RunDirectAll(server::Connection& c, const std::vector<std::string>& statements) {
    // Starting at -1 makes an empty list count as a failure, so the result of a failed
    // ServerReadStatements does not pass for zero rows. Lists giving 1 and 100 rows return 100.
    int64_t most = -1;
    for (const std::string& sql : statements) {
        const int64_t n = RunDirect(c, sql);
        if (n < 0) return -1;
        most = std::max(most, n);
    }
    return most;
}

std::string ReportDetailSql(const std::string& where) {
    std::string select;
    const server::TableDef& lines = *server::Catalog::Account().find("v_ss_saledetail");
    // A column the detail view has is read from `a`, the rest from `b`; one present in both
    // therefore comes from the line.
    for (const auto& name : server::ReceiptReportColumns(0, false))
        select += (select.empty() ? "" : ", ") + std::string(lines.column(name) ? "a." : "b.") + name;
    return "SELECT " + select + " FROM v_ss_saledetail a JOIN v_ss_sale b ON b.saleid = a.saleid WHERE " + where +
           " ORDER BY b.billcode, a.by_chargeitemno, a.saledetailid";
}

// Groups on the first seven characters of the date, so 2021-06-15 counts under 2021-06 and the
// text order is also the order of the months. `where` must not be empty and may name only `b`
// here, while the detail statement also has `a`.
std::string ReportTotalSql(const std::string& where) {
    std::string sums;
    for (const char* s : {"xm_amt", "bj_amt", "zn_amt", "t_amt", "dk_amt", "yh_amt", "ys_amt", "ss_amt"})
        sums += std::string(", sum(b.") + s + ") AS " + s;
    return "SELECT substr(b.billdate, 1, 7) AS by_date, b.by_skr AS by_name, count(*) AS billcnt" + sums +
           " FROM v_ss_sale b WHERE " + where + " GROUP BY substr(b.billdate, 1, 7), b.by_skr ORDER BY by_date DESC, by_name";
}

}  // namespace qv::bench
