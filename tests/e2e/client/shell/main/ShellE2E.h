#pragma once
// The real server for the shell's end-to-end tests, and a recording proxy
// in front of it: every request the client sends is kept with its body, then
// passed on unchanged (cookies included) and answered with the server's reply.
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/client/FakeServer.h"
#include "tests/support/e2e/RealServer.h"
#include "tests/support/e2e/RecordingProxy.h"
#include "tests/support/client/ShellFixture.h"

// The server is started with the shared administrator password; extra settings go into a
// configuration file.
using qv::test::kAdminPassword;
using qv::test::StartServer;
using qv::test::RecordingProxy;

// A program folder and the data module, then the client pointed at a server.
class ShellE2E : public ProgramFolder {
protected:
    void SetUp() override;
    // Connects the session to this port as the connection dialog would (no dialog).
    void useServer(int port);
    // Logs in as "admin" of "演示账套" through the login dialog's requests; empty on success.
    QString loginAdmin();
};
