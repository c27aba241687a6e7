#pragma once
// The real quorvel-server for the client's end-to-end tests: started on a free
// loopback port with a data folder of its own and a known administrator
// password, logged in to through the client's own request layer (which then
// holds the session), and direct access to the account set's file for rows no
// server method writes.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/server/ServerProcess.h"

namespace qv::test {

inline constexpr const char* kAdminPassword = "E2e-Admin-7";

// Starts quorvel-server with kAdminPassword; extra settings go into a configuration file.
std::unique_ptr<ServerProcess> StartServer(const std::vector<std::string>& settings = {});

// A staff member written straight into the account set's file.
struct NewStaff {
    std::string code;  // tablecode, the staff number
    std::string name;
    std::string nameCode;
    std::string password;
    std::vector<std::string> rights;  // right codes
    bool desktopLogin = true;
    bool administrator = false;
    int departmentId = 0;  // 0: none
};

class RealServer {
public:
    // Starts the server and points the client at it, with a new client id.
    RealServer();
    // Stops the server and forgets it in the client's session.
    ~RealServer();
    RealServer(const RealServer&) = delete;
    RealServer& operator=(const RealServer&) = delete;

    bool running() const { return process_->running(); }
    std::string output() const { return process_->output(); }
    int port() const { return process_->port(); }
    const std::filesystem::path& dataDir() const { return process_->dataDir(); }
    // Suspends or resumes the program (a stopped server: connections wait, nothing answers).
    void pause(bool on) { process_->pause(on); }
    // Stops the program; the client keeps its address, so requests fail as with a server that is down.
    int stop() { return process_->stop(); }
    // Ends the program at once (SIGKILL): open connections break, nothing more is answered.
    void kill();

    // The key of "演示账套" in the login list; 0 when it is missing.
    int accountId();
    // Logs the staff member in to "演示账套" and sets the session globals from
    // the reply; empty on success, else what went wrong.
    QString login(int staffId, const QString& password);
    // The same for the operator with this staff number in the login list; also
    // sets the operator's name.
    QString loginAs(const QString& tablecode, const QString& password);
    QString loginAdmin() { return loginAs(QStringLiteral("admin"), QString::fromLatin1(kAdminPassword)); }

    // "演示账套"'s file in the data folder.
    std::filesystem::path accountFile();
    // Runs SQL on it; empty on success, else the error.
    std::string exec(const std::string& sql);
    // One statement on it; the new row's key, 0 when it failed.
    int64_t insert(const std::string& sql);
    // The first column of the first row: its text, "NULL", "NO ROW" or "NO FILE".
    std::string scalar(const std::string& sql);
    // The staff member with his rights; his staff id, 0 when it failed.
    int addStaff(const NewStaff& staff);

    // A further account set of this name in the login list: a copy of "演示账套" as its rows
    // are now (its staff and their passwords too). Its key, 0 when it failed.
    int copyAccountSet(const std::string& name);
    // Runs SQL on the file of the account set with this key; empty on success, else the error.
    std::string execIn(int accountId, const std::string& sql);

private:
    std::unique_ptr<ServerProcess> process_;
    int accountId_ = 0;
};

// A test with the real server started and the administrator logged in.
class LoggedInServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { server.reset(); }

    std::unique_ptr<RealServer> server;
};

}  // namespace qv::test
