#pragma once
// What the tests and the benchmark of costly conditions share: receipts and their lines written
// straight into the account set's file, the conditions that cost much, and raw requests of one
// session (a socket the caller may close while the request runs).
#include <string>
#include <vector>

#include "tests/e2e/server/QvClient.h"
#include "tests/e2e/server/RawSocket.h"
#include "tests/e2e/server/ServerProcess.h"

namespace qv::test {

// `receipts` receipts of house 1 in area 1 and `lines` lines spread over them; every tenth
// line's remark holds an "x".
void SeedReceiptLines(const ServerProcess& server, int receipts, int lines);

// `depth` correlated "exists" over ss_saledetail inside each other (a read of "ss_sale a"), each
// line other than the one outside it, the innermost never true.
std::string NestedExists(int depth);
// Within the nesting the client uses, and still lines × lines rows visited (a read of
// "ss_saledetail a"): no index answers it.
inline constexpr const char* kCrossCondition =
    "exists (select 1 from ss_saledetail x where x.saledetailid<>a.saledetailid and x.d_remark like '%never%')";

// An operator who may browse 收据查询 (written straight into the file): its staff id.
int AddReceiptReader(const ServerProcess& server, const std::string& code, const std::string& password);

// The session cookie of a logged-in client ("" when it has none).
std::string SessionCookieOf(QvClient& client);
// A whole "AA_GetPackData/" request of that client's session, as sent on a raw socket.
std::string RawRead(const QvClient& client, const std::string& cookie, const std::string& table,
                    const std::string& condition);

}  // namespace qv::test
