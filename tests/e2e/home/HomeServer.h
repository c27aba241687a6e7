#pragma once
// The real application server for the home page's end-to-end tests: started
// with its own data folder (the tests put owners straight into the account
// set's file, as the owner editor's request is not served yet) and logged in
// to as "admin" of "演示账套" through the client's own request layer.
#include <QString>
#include <memory>
#include <string>

#include "ServerProcess.h"

class HomeServer {
public:
    static constexpr const char* kAdminPassword = "E2e-Home-3";
    HomeServer();
    bool started() const { return process_ && process_->running(); }
    std::string output() const { return process_ ? process_->output() : std::string(); }
    // Points the client at this server and logs in; empty on success, else what went wrong.
    QString login();
    // Runs SQL on the demonstration account set's file; empty on success, else the error.
    std::string exec(const std::string& sql);

private:
    std::unique_ptr<qv::test::ServerProcess> process_;
};
