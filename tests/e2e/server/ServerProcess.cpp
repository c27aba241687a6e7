/*
 * Runs a server program as a child process so that tests can talk to it over loopback HTTP. The
 * constructor forks it with stdout and stderr on one pipe and reads that pipe until the port
 * appears; a port above zero is the only sign of a successful start. Stopping goes through
 * waitForExit(), which reaps the child and clears the pid and port, so later calls on the object
 * send no more signals.
 */
#include "tests/e2e/server/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>

#ifndef QV_SERVER_BINARY
#error "QV_SERVER_BINARY must name the quorvel-server program"
#endif

namespace qv::test {

// mkdtemp() finds an unused name by creating the folder, which is removed again so that only the
// name is handed out. The result is empty when no folder could be made.
std::filesystem::path NewTempPath(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) return {};
    std::filesystem::remove(tmpl);
    return tmpl;
}

ServerProcess::ServerProcess(std::vector<std::string> args, std::filesystem::path dataDir, const std::string& program) {
    if (dataDir.empty()) {
        dataDir = NewTempPath("qv-e2e");
        ownDir_ = true;
    }
    dataDir_ = dataDir;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv = {program.empty() ? QV_SERVER_BINARY : program, "--listen", "127.0.0.1:0", "--data", dataDir_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Taken before the fork so the child has a value to compare with getppid().
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // A test program killed by its time-out takes its server with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl(). If it died earlier, the
        // child already has another parent and must leave by itself.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        std::vector<char*> cargs;
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        ::execv(cargs[0], cargs.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // Wait for "listening on 127.0.0.1:PORT".
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::regex listening("listening on [0-9.]+:([0-9]+)");
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // Waiting in slices of 200 ms lets the loop check its deadline even when the program
        // prints nothing.
        if (::poll(&p, 1, 200) <= 0) continue;
        ssize_t n = ::read(out[0], buf, sizeof buf);
        // End of file means the program closed its output, usually by exiting. The port stays 0,
        // so running() is false.
        if (n <= 0) break;
        output_.append(buf, static_cast<size_t>(n));
        std::smatch m;
        if (std::regex_search(output_, m, listening)) {
            port_ = std::stoi(m[1]);
            break;
        }
    }
    // The rest of the output is not read: the program writes little, and a full pipe would
    // only block it after the test is over. Redirect further output away from the pipe.
    ::close(out[0]);
}

ServerProcess::~ServerProcess() {
    // The program must have ended before its folder is deleted, or it could still be writing
    // there.
    stop();
    std::error_code ec;
    // A folder passed in by the caller is kept.
    if (ownDir_) std::filesystem::remove_all(dataDir_, ec);
    for (const auto& file : ownedFiles_) std::filesystem::remove(file, ec);
}

std::string ServerProcess::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/QRVSrv/22.2/TServerMethods1/";
}

void ServerProcess::pause(bool on) {
    if (pid_ > 0) ::kill(pid_, on ? SIGSTOP : SIGCONT);
}

int ServerProcess::stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGCONT);  // a stopped program would not see the SIGTERM
    ::kill(pid_, SIGTERM);
    return waitForExit(20);
}

int ServerProcess::waitForExit(int seconds) {
    if (pid_ <= 0) return -1;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    pid_t r = 0;
    while ((r = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        ::usleep(5000);
    // Here r is still 0 only after a time-out. The second waitpid() leaves r alone, so a killed
    // program gives -1 below.
    if (r == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    port_ = 0;
    return r != 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qv::test
