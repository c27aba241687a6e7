#pragma once
// The logged-in operator as the server sees him on each request: read from the account set, and
// kept only while the account set's data stays as it was, so a right taken away or an operator
// who left counts from his next request on.
#include <cstdint>
#include <set>
#include <string>

#include "server/storage/Database.h"
#include "common/Status.h"
#include "common/protocol/RightCodes.h"
#include "server/storage/ConnectionPool.h"

namespace qv::server {

// Role name the login answers for administrators; the client passes every check on it.
inline constexpr const char* kAdminRoleName = rights::kAdminRoleName;
inline constexpr const char* kOperatorRoleName = rights::kOperatorRoleName;

// Right codes: "01" + module row (3 digits) + operation column (2 digits).
using rights::RightCode;
namespace right {
using rights::kBrowse, rights::kInsert, rights::kUpdate, rights::kDelete, rights::kAudit, rights::kUnaudit,
    rights::kVoid, rights::kUnvoid;
inline constexpr const char* kOwnAreaOnly = rights::kOwnAreaOnlyCode;            // 小区业务限制
inline constexpr const char* kConfidentialFiles = rights::kConfidentialFilesCode;  // 查看保密图文
}  // namespace right

struct OperatorInfo {
    int64_t staffId = 0;
    std::string name;
    std::string tablecode;
    bool admin = false;
    bool inService = false;     // useflag 0
    bool desktopLogin = false;  // loginflag_p 1
    int64_t departmentId = 0;
    std::string departmentName;
    int64_t printWayId = 0;
    std::string printWayName;
    int64_t idleMinutes = 0;
    std::set<std::string> rights;  // the 7-digit codes of xt_authoritydetail

    // The client's check: administrators pass, others need the code.
    bool hasRight(const std::string& code) const { return admin || rights.count(code) > 0; }
    // The client's residential-area restriction: the operator holds 0102902, is no
    // administrator and has an area.
    bool limitedToOwnArea() const { return !admin && rights.count(right::kOwnAreaOnly) && departmentId > 0; }
    std::string roleName() const { return admin ? kAdminRoleName : kOperatorRoleName; }
    std::string rightDetail() const;  // the codes joined by ","
};

// False when no such staff member exists; a database error comes back as Status.
Status LoadOperator(Connection& c, int64_t staffId, OperatorInfo* out, bool* found);
// The same, kept in the derived cache of the account set's pool (c is one of its connections)
// until any write commits to the file.
Status LoadOperatorCached(ConnectionPool& pool, Connection& c, int64_t staffId, OperatorInfo* out, bool* found);

// The stored password hash of a staff member ("" when none was ever set).
Status LoadPasswordHash(Connection& c, int64_t staffId, std::string* out);

}  // namespace qv::server
