#pragma once
// A running server with the demonstration account set, an administrator client logged in,
// and direct access to the account set's file for setting up and checking rows.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server/storage/Database.h"
#include "tests/e2e/server/QvClient.h"
#include "tests/e2e/server/ServerProcess.h"

namespace qv::test {

inline constexpr const char* kAdminPassword = "Adm1n#密码";

class E2eTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // A client of its own, logged in as the administrator (staff 1).
    std::unique_ptr<QvClient> adminClient();
    // A new operator with the given rights (7-digit codes); returns the staff id.
    int addOperator(const std::string& code, const std::string& password, const std::vector<std::string>& rights,
                    bool admin = false, int departmentId = 0, bool desktopLogin = true, bool inService = true);
    // Statements of our own on the account set's file (setting up, checking results).
    void exec(const std::string& sql);
    std::string scalar(const std::string& sql);  // first column of the first row, "NULL" or "NO ROW"
    int64_t count(const std::string& table, const std::string& where = "1=1");

    static ServerProcess* server;
    std::unique_ptr<QvClient> admin;  // logged in before each test
};

// The same with a server and data folder of its own for every test: for tests whose rows use
// fixed keys or that change the account set's settings.
class FreshServerTest : public E2eTest {
protected:
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {}
    void SetUp() override;
    void TearDown() override;
};

// A server of its own started with a configuration file (and "pw" for the administrator).
struct ConfiguredServer {
    explicit ConfiguredServer(const std::string& config);
    ~ConfiguredServer();
    ConfiguredServer(const ConfiguredServer&) = delete;
    ConfiguredServer& operator=(const ConfiguredServer&) = delete;
    std::filesystem::path dir;
    std::unique_ptr<ServerProcess> process;
};

// `count` operators written straight into the account set's file of `s`, codes prefix + 1, 2, …,
// all with the one password (hashed once): their staff ids.
std::vector<int> AddOperators(const ServerProcess& s, const std::string& prefix, int count, const std::string& password);

// Every table and view a client may name.
std::vector<std::string> ClientTables();

}  // namespace qv::test
