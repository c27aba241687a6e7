#pragma once
// The real application server for the helper tests: started on a free
// loopback port with a data folder of its own, logins through the client's
// request layer, and direct access to the account set's file for rows that
// no server method writes yet (operators, owners, receipts, log entries).
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "ServerProcess.h"

namespace helpers_e2e {

inline constexpr const char* kAdminPassword = "Helpers-Adm1n";

class HelpersServer {
public:
    HelpersServer();
    ~HelpersServer();
    bool running() const { return process_ && process_->running(); }
    std::string output() const { return process_ ? process_->output() : std::string(); }

    // Logs staffId in to the demonstration account set through the request
    // layer and sets the session globals; empty on success, else the reason.
    QString login(int staffId, const std::string& password);
    QString loginAdmin() { return login(1, kAdminPassword); }

    // A staff member who may log in (or not); returns the staff id.
    int addStaff(const std::string& code, const std::string& name, const std::string& password,
                 const std::vector<std::string>& rights = {}, bool desktopLogin = true, int departmentId = 0);
    // A statement on the account set's file; returns the new row's key.
    int64_t insert(const std::string& sql);
    std::string scalar(const std::string& sql);  // first column of the first row, "NULL" or "NO ROW"

private:
    std::unique_ptr<qv::test::ServerProcess> process_;
    int accountId_ = 0;
};

}  // namespace helpers_e2e
