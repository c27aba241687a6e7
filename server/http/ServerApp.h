#pragma once
// The whole application server behind one object: the data folder, the sessions, the method
// registry and the HTTP endpoint "/QRVSrv/22.2/TServerMethods1/<method>/". The program runs
// one; tests may run one in their own process.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Status.h"

namespace qv::server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 6222;  // 0: any free port (see ServerApp::port)
    std::filesystem::path dataDir;
    std::optional<std::filesystem::path> configFile;
    std::optional<std::string> adminPassword;
};

// "HOST:PORT", ":PORT" or "PORT" into host and port; false for anything else.
bool ParseListen(const std::string& text, std::string* host, int* port);

class ServerApp {
public:
    ServerApp();
    ~ServerApp();
    ServerApp(const ServerApp&) = delete;
    ServerApp& operator=(const ServerApp&) = delete;

    // Opens the data folder and starts serving on threads of its own.
    Status start(const ServerOptions& options);
    int port() const;
    const std::filesystem::path& dataDir() const;
    std::vector<std::string> notices() const;  // lines for whoever started the server
    // Stops accepting, closes idle connections at once, finishes running requests, returns when
    // done.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qv::server
