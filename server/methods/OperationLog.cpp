/*
 * Turns one LogEntry into one xt_log row on the caller's connection; no transaction is opened
 * here, so the row stands or falls with the caller's.
 */
#include "server/methods/OperationLog.h"

#include "common/DateTime.h"
#include "common/TextForms.h"
#include "server/methods/WriteSupport.h"
#include "server/storage/Catalog.h"

namespace qv::server {

Status WriteOperationLog(Connection& c, const LogEntry& e) {
    const TableDef& log = *Catalog::Account().find("xt_log");
    std::vector<const ColumnDef*> cols;
    for (const char* name : {"billid", "logflag", "loginflag", "opid", "opdate", "billcode", "opcontent"})
        cols.push_back(log.column(name));
    // Paired with the column names above by position: a change to one list needs the same change
    // in the other.
    std::vector<sql::SqlValue> values = {e.billid,
                                         int64_t{e.logflag},
                                         int64_t{e.loginflag},
                                         e.opid,
                                         FormatDateTime(DateTime::now()),
                                         e.billcode,
                                         e.content};
    return InsertValues(c, log, cols, values);
}

}  // namespace qv::server
