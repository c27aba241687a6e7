/*
 * Prepares data and requests for tests of expensive conditions. Seeding and adding an operator go
 * around the server: each opens its own connection to the account set's database file and writes
 * rows there. The remaining helpers only build or pick apart text: a nested condition, the session
 * cookie of a logged-in client, and a complete HTTP request carrying that cookie. A caller
 * typically seeds first, adds an operator, logs in as him, takes the cookie and then sends the raw
 * request on a socket.
 */
#include "tests/e2e/server/CostlyConditions.h"

#include "server/storage/Database.h"
#include "server/storage/PasswordHash.h"

namespace qv::test {

namespace {
std::filesystem::path AccountFile(const ServerProcess& s) { return s.dataDir() / "accounts" / "act_1.db"; }

bool Exec(server::Connection& c, const std::string& sql) { return c.exec(sql).ok(); }
}  // namespace

void SeedReceiptLines(const ServerProcess& server, int receipts, int lines) {
    server::Connection c;
    if (!server::Connection::Open(AccountFile(server), false, &c).ok()) return;
    const std::string r = std::to_string(receipts), n = std::to_string(lines);
    // OR IGNORE keeps an area or house 1 that the file already holds, and the receipts below then
    // refer to that one.
    Exec(c, "INSERT OR IGNORE INTO aa_department(departmentid, name, billmark, useflag) VALUES(1, '东区', 'DQ', 0)");
    Exec(c, "INSERT OR IGNORE INTO aa_house(houseid, name, tablecode, useflag, departmentid) VALUES(1, '张三', 'A101', 0, 1)");
    Exec(c, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + r +
                ") INSERT INTO ss_sale(saleid, billcode, billdate, houseid, departmentid, billstate) "
                "SELECT i, 'NS-' || i, '2026-12-01', 1, 1, 0 FROM n");
    Exec(c, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
                ") INSERT INTO ss_saledetail(saledetailid, saleid, chargeitemid, amt, d_remark) "
                "SELECT i, (i - 1) % " + r + " + 1, 1, 10, CASE WHEN i % 10 = 0 THEN 'x' || i ELSE 'r' || i END FROM n");
}

std::string NestedExists(int depth) {
    std::string open, close;
    for (int level = 1; level <= depth; ++level) {
        const std::string t = "t" + std::to_string(level);
        // Level 1 is tied to the outer receipt, deeper levels to the line just outside. Depth 2
        // gives "exists (... t1 where a.saleid=t1.saleid and exists (... t2 where
        // t2.saledetailid<>t1.saledetailid and t2.d_remark='never'))". Depth must be at least 1,
        // since 0 would name a t0 that no level declares.
        const std::string outer = level == 1 ? "a.saleid=" + t + ".saleid"
                                             : t + ".saledetailid<>t" + std::to_string(level - 1) + ".saledetailid";
        open += "exists (select 1 from ss_saledetail " + t + " where " + outer + " and ";
        close += ")";
    }
    return open + "t" + std::to_string(depth) + ".d_remark='never'" + close;
}

int AddReceiptReader(const ServerProcess& server, const std::string& code, const std::string& password) {
    server::Connection c;
    if (!server::Connection::Open(AccountFile(server), false, &c).ok()) return 0;
    server::Stmt s(c, "INSERT INTO aa_staff(name, namecode, tablecode, useflag, loginflag_p, gly_flag, pwd) "
                      "VALUES(?, '', ?, 0, 1, 0, ?)");
    s.bind(1, "查询员" + code).bind(2, code).bind(3, server::HashPassword(password));
    if (!s.run().ok()) return 0;
    // Read before the next insert, which would replace it with the id of the rights row.
    const int id = static_cast<int>(c.lastInsertId());
    server::Stmt right(c, "INSERT INTO xt_authoritydetail(staffid, tablecode) VALUES(?, '0101602')");
    right.bind(1, id);
    return right.run().ok() ? id : 0;
}

std::string SessionCookieOf(QvClient& client) {
    for (const std::string& line : client.cookies()) {
        // Netscape lines: the name and the value are the last two fields.
        const size_t value = line.rfind('\t');
        if (value == std::string::npos) continue;
        // Searching back from just before the last tab finds the one in front of the name: a line
        // ending in "QVSESSION", a tab and "abc" yields "abc".
        const size_t name = line.rfind('\t', value - 1);
        if (name != std::string::npos && line.substr(name + 1, value - name - 1) == "QVSESSION")
            return line.substr(value + 1);
    }
    return {};
}

std::string RawRead(const QvClient& client, const std::string& cookie, const std::string& table,
                    const std::string& condition) {
    Json b;
    b["loginflag"] = "0";
    b["accountid"] = std::to_string(client.account);
    b["opid"] = std::to_string(client.op);
    b["flag"] = "1";
    b["tablename"] = table;
    b["fldname"] = "*";
    b["sort"] = "";
    b["curpage"] = "1";
    b["condition"] = condition;
    // The body is built first because the header needs its length; size() counts bytes, as
    // Content-Length does, so conditions with Chinese text are measured correctly too.
    const std::string body = b.dump();
    return MethodHead("AA_GetPackData", "Cookie: QVSESSION=" + cookie + "\r\nContent-Length: " +
                                            std::to_string(body.size()) + "\r\n") +
           body;
}

}  // namespace qv::test
