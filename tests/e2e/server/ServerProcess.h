#pragma once
// The real quorvel-server program started for a test: its own temporary data folder, a free
// loopback port chosen by the system (the program prints it), stopped with SIGTERM at the end.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>
#include <utility>

namespace qv::test {

class ServerProcess {
public:
    // Extra arguments after --listen/--data (for example {"--admin-password", "pw"}); `program`
    // another build of the server (a benchmark's reference), this build's when empty.
    explicit ServerProcess(std::vector<std::string> args, std::filesystem::path dataDir = {},
                           const std::string& program = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    const std::string& output() const { return output_; }  // what the program printed up to "listening"
    std::string baseUrl() const;  // http://127.0.0.1:PORT/QRVSrv/22.2/TServerMethods1/
    // Suspends (SIGSTOP) or resumes the program: while stopped, connections wait and nothing answers.
    void pause(bool on);
    // Stops the program (resuming it first when paused); returns its exit status (-1 when it did
    // not end normally, or not within 20 seconds).
    int stop();
    // Waits until the program ends by itself (at most `seconds`); its exit status, or -1.
    int waitForExit(int seconds);
    // A file made for this program (its settings): removed with the data folder.
    void ownFile(std::filesystem::path file) { ownedFiles_.push_back(std::move(file)); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    bool ownDir_ = false;
    std::filesystem::path dataDir_;
    std::string output_;
    std::vector<std::filesystem::path> ownedFiles_;
};

// A fresh temporary folder (not created).
std::filesystem::path NewTempPath(const std::string& prefix);

}  // namespace qv::test
