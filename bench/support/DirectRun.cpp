#include "bench/support/DirectRun.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>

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
        for (int i = 0; i < s.columnCount(); ++i)
            if (const unsigned char* t = sqlite3_column_text(s.get(), i)) bytes += std::strlen(reinterpret_cast<const char*>(t));
        ++rows;
    }
    sink = sink + bytes;
    return rows;
}

std::string ReportDetailSql(const std::string& where) {
    std::string select;
    const server::TableDef& lines = *server::Catalog::Account().find("v_ss_saledetail");
    for (const auto& name : server::ReceiptReportColumns(0, false))
        select += (select.empty() ? "" : ", ") + std::string(lines.column(name) ? "a." : "b.") + name;
    return "SELECT " + select + " FROM v_ss_saledetail a JOIN v_ss_sale b ON b.saleid = a.saleid WHERE " + where +
           " ORDER BY b.billcode, a.by_chargeitemno, a.saledetailid";
}

std::string ReportTotalSql(const std::string& where) {
    std::string sums;
    for (const char* s : {"xm_amt", "bj_amt", "zn_amt", "t_amt", "dk_amt", "yh_amt", "ys_amt", "ss_amt"})
        sums += std::string(", sum(b.") + s + ") AS " + s;
    return "SELECT substr(b.billdate, 1, 7) AS by_date, b.by_skr AS by_name, count(*) AS billcnt" + sums +
           " FROM v_ss_sale b WHERE " + where + " GROUP BY substr(b.billdate, 1, 7), b.by_skr ORDER BY by_date DESC, by_name";
}

}  // namespace qv::bench
