/*
 * Loads a staff member together with his right codes, and reads his stored password hash.
 * LoadOperator makes the two queries and fills the result only when both are through;
 * LoadOperatorCached puts the pool's derived cache in front of it, keyed by staff id and data
 * version. A staff member who does not exist is no error: the status is Ok and found stays false,
 * so callers must test both.
 */
#include "server/methods/Rights.h"

#include <cstdio>

namespace qv::server {

// The set keeps the codes sorted and free of duplicates, so equal rights give equal text, such as
// "0101605,0101606"; no rights give "".
std::string OperatorInfo::rightDetail() const {
    std::string out;
    for (const auto& r : rights) {
        if (!out.empty()) out += ",";
        out += r;
    }
    return out;
}

Status LoadOperator(Connection& c, int64_t staffId, OperatorInfo* out, bool* found) {
    *found = false;
    OperatorInfo op;
    {
        // The left joins keep a staff member who has no department or print way; an inner join
        // would make him look nonexistent.
        Stmt s(c, "SELECT s.staffid, s.name, s.tablecode, s.gly_flag, s.useflag, s.loginflag_p, s.departmentid, "
                  "d.name, s.printwayid, w.name, s.idlemin FROM aa_staff s "
                  "LEFT JOIN aa_department d ON d.departmentid = s.departmentid "
                  "LEFT JOIN aa_printway w ON w.printwayid = s.printwayid WHERE s.staffid = ?");
        if (!s.ok()) return Status::Error(s.error());
        s.bind(1, staffId);
        if (!s.step()) return s.error().empty() ? Status::Ok() : Status::Error(s.error());
        op.staffId = s.int64(0);
        op.name = s.text(1);
        op.tablecode = s.text(2);
        op.admin = s.int64(3) != 0;
        op.inService = s.int64(4) == 0;
        op.desktopLogin = s.int64(5) != 0;
        op.departmentId = s.isNull(6) ? 0 : s.int64(6);
        op.departmentName = s.isNull(6) ? "" : s.text(7);
        op.printWayId = s.isNull(8) ? 0 : s.int64(8);
        op.printWayName = s.isNull(8) ? "" : s.text(9);
        op.idleMinutes = s.int64(10);
    }
    {
        Stmt s(c, "SELECT DISTINCT tablecode FROM xt_authoritydetail WHERE staffid = ? AND tablecode IS NOT NULL");
        if (!s.ok()) return Status::Error(s.error());
        s.bind(1, staffId);
        while (s.step()) {
            std::string code = s.text(0);
            // Codes of any other length are left out, so they can never satisfy hasRight.
            if (code.size() == 7) op.rights.insert(code);
        }
    }
    *out = std::move(op);
    *found = true;
    return Status::Ok();
}

Status LoadOperatorCached(ConnectionPool& pool, Connection& c, int64_t staffId, OperatorInfo* out, bool* found) {
    // Inside a transaction the connection may see its own uncommitted rows: read, never keep.
    if (sqlite3_get_autocommit(c.get()) == 0) return LoadOperator(c, staffId, out, found);
    const std::string key = "operator:" + std::to_string(staffId);
    // The version is taken before the rows are read. If a write commits in between, the entry is
    // filed under the older version and is not found under the newer one.
    const uint64_t version = pool.dataVersion();
    if (auto kept = pool.derived().find<OperatorInfo>(key, version)) {
        *out = *kept;
        *found = true;
        return Status::Ok();
    }
    // An error or a missing staff member is returned without being cached, so the next call asks
    // the database again.
    if (Status s = LoadOperator(c, staffId, out, found); !s || !*found) return s;
    pool.derived().put<OperatorInfo>(key, version, std::make_shared<const OperatorInfo>(*out));
    return Status::Ok();
}

Status LoadPasswordHash(Connection& c, int64_t staffId, std::string* out) {
    Stmt s(c, "SELECT pwd FROM aa_staff WHERE staffid = ?");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, staffId);
    *out = s.scalarText().value_or("");
    return Status::Ok();
}

}  // namespace qv::server
