#pragma once
// Rows of the operation log ("xt_log") the server writes for the saves it records, inside the
// save's own transaction: a refused or failed save leaves no row.
#include <cstdint>
#include <string>

#include "server/storage/Database.h"
#include "common/Status.h"

namespace qv::server {

// logflag of "xt_log": what kind of record "billid" names.
inline constexpr int kLogOwner = 1;    // aa_house.houseid
inline constexpr int kLogReceipt = 2;  // ss_sale.saleid

struct LogEntry {
    int logflag = 0;
    int64_t billid = 0;
    std::string billcode;  // house number, receipt number
    int64_t opid = 0;
    int loginflag = 0;     // 0 desktop, 1 mobile
    std::string content;   // 事件
};

// One row, stamped with the server's clock.
Status WriteOperationLog(Connection& c, const LogEntry& entry);

}  // namespace qv::server
