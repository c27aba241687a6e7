/*
 * Runs real server processes for the end-to-end tests and gives those tests a way behind the
 * server's back. A suite shares one process through a static pointer, and before each test a new
 * administrator client logs in to it; the fresh-server fixture instead starts and stops a process
 * around every test. The SQL helpers open their own connection to the account set's file while the
 * server runs, so tests can plant rows and check what was really stored. ConfiguredServer stands
 * apart, with a directory, settings and process of its own.
 */
#include "tests/e2e/server/E2eFixture.h"

#include <fstream>

#include "server/storage/Catalog.h"
#include "server/storage/PasswordHash.h"

namespace qv::test {

ServerProcess* E2eTest::server = nullptr;

void E2eTest::SetUpTestSuite() {
    server = new ServerProcess({"--admin-password", kAdminPassword});
    ASSERT_TRUE(server->running()) << server->output();
}

void E2eTest::TearDownTestSuite() {
    delete server;
    // Cleared so that a later suite whose start fails is caught by the null check in SetUp instead
    // of using a deleted process.
    server = nullptr;
}

void E2eTest::SetUp() {
    ASSERT_NE(server, nullptr);
    // Also catches a server that went down during an earlier test of the suite, so that this test
    // stops here and not at some unrelated check.
    ASSERT_TRUE(server->running());
    admin = adminClient();
}

void FreshServerTest::SetUp() {
    E2eTest::SetUpTestSuite();
    E2eTest::SetUp();
}

void FreshServerTest::TearDown() {
    // The client goes first, while the server it is logged in to still exists.
    admin.reset();
    E2eTest::TearDownTestSuite();
}

std::unique_ptr<QvClient> E2eTest::adminClient() {
    auto c = std::make_unique<QvClient>(server->baseUrl());
    Reply r = c->login(1, 1, kAdminPassword);
    EXPECT_EQ(r.str("myresult"), "0") << r.raw;
    return c;
}

namespace {
std::filesystem::path AccountFile(const ServerProcess& s) { return s.dataDir() / "accounts" / "act_1.db"; }
}  // namespace

void E2eTest::exec(const std::string& sql) {
    server::Connection c;
    ASSERT_TRUE(server::Connection::Open(AccountFile(*server), false, &c).ok());
    qv::Status s = c.exec(sql);
    ASSERT_TRUE(s.ok()) << s.message() << " in " << sql;
}

std::string E2eTest::scalar(const std::string& sql) {
    server::Connection c;
    EXPECT_TRUE(server::Connection::Open(AccountFile(*server), false, &c).ok());
    server::Stmt s(c, sql);
    EXPECT_TRUE(s.ok()) << s.error();
    if (!s.step()) return "NO ROW";
    return s.isNull(0) ? "NULL" : s.text(0);
}

std::vector<int> AddOperators(const ServerProcess& s, const std::string& prefix, int count, const std::string& password) {
    server::Connection c;
    EXPECT_TRUE(server::Connection::Open(AccountFile(s), false, &c).ok());
    // Hashed once and bound to every row, so a large group costs a single hash and all its
    // operators share the password.
    const std::string hash = server::HashPassword(password);
    std::vector<int> ids;
    for (int i = 1; i <= count; ++i) {
        // Numbering starts at 1: prefix "op" with a count of 3 gives op1, op2 and op3, and the ids
        // come back in that order.
        const std::string code = prefix + std::to_string(i);
        server::Stmt st(c, "INSERT INTO aa_staff(name, namecode, tablecode, useflag, loginflag_p, gly_flag, pwd) "
                           "VALUES(?, '', ?, 0, 1, 0, ?)");
        st.bind(1, "操作员" + code).bind(2, code).bind(3, hash);
        EXPECT_TRUE(st.run().ok());
        ids.push_back(static_cast<int>(c.lastInsertId()));
    }
    return ids;
}

int64_t E2eTest::count(const std::string& table, const std::string& where) {
    // count(*) without grouping yields exactly one row even when nothing matches, so the text is a
    // number, "0" at the least.
    return std::stoll(scalar("SELECT count(*) FROM " + table + " WHERE " + where));
}

int E2eTest::addOperator(const std::string& code, const std::string& password, const std::vector<std::string>& rights,
                         bool isAdmin, int departmentId, bool desktopLogin, bool inService) {
    server::Connection c;
    EXPECT_TRUE(server::Connection::Open(AccountFile(*server), false, &c).ok());
    server::Stmt s(c, "INSERT INTO aa_staff(name, namecode, tablecode, useflag, loginflag_p, gly_flag, departmentid, pwd) "
                      "VALUES(?, '', ?, ?, ?, ?, ?, ?)");
    // useflag runs the other way round from the parameter: 0 means in service and 1 means not.
    s.bind(1, "操作员" + code).bind(2, code).bind(3, inService ? 0 : 1).bind(4, desktopLogin ? 1 : 0);
    s.bind(5, isAdmin ? 1 : 0);
    // Zero or a negative id means no department and is stored as NULL.
    if (departmentId > 0) s.bind(6, departmentId);
    else s.bindNull(6);
    s.bind(7, server::HashPassword(password));
    EXPECT_TRUE(s.run().ok());
    const int id = static_cast<int>(c.lastInsertId());
    for (const auto& r : rights) {
        server::Stmt a(c, "INSERT INTO xt_authoritydetail(staffid, tablecode) VALUES(?, ?)");
        a.bind(1, id).bind(2, r);
        EXPECT_TRUE(a.run().ok());
    }
    return id;
}

ConfiguredServer::ConfiguredServer(const std::string& config) {
    dir = NewTempPath("qv-e2e-cfg");
    // The settings file lies beside the data directory, not in it, and the inner scope closes it
    // so that its text is on disk before the server starts and reads it.
    std::filesystem::create_directories(dir);
    {
        std::ofstream f(dir / "server.conf");
        f << config;
    }
    process = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--config", (dir / "server.conf").string(), "--admin-password", "pw"}, dir / "data");
}

ConfiguredServer::~ConfiguredServer() {
    // Members are destroyed only after this body, so the process has to be released by hand before
    // its directory is removed.
    process.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::vector<std::string> ClientTables() {
    std::vector<std::string> out;
    // Tables marked internal are left out; the rest keep the catalog's order.
    for (const auto& t : server::Catalog::Account().all())
        if (!t.internal) out.push_back(t.name);
    return out;
}

}  // namespace qv::test
