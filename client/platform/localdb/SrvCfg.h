#pragma once
// The chosen application server, kept in the first row of table srvcfg of
// "cltconcfg.mdb".
#include <QString>
#include <optional>

#include "client/platform/localdb/LocalDb.h"

namespace qv {

struct SrvCfgRow {
    int srvflag = 0;  // connection mode index 0..2
    QString srvname;  // address, domain name or account name as typed
    int srvport = 0;
    QString srvpwd;   // access code, stored as the caller hands it over
    bool operator==(const SrvCfgRow&) const = default;
};

// The first row, or nullopt when the table is empty.
Status ReadSrvCfg(LocalDbConnection& conn, std::optional<SrvCfgRow>& row);
// Edits the first row, or appends one when the table is empty.
Status WriteSrvCfg(LocalDbConnection& conn, const SrvCfgRow& row);

}  // namespace qv
