/*
 * Runs time servers on loopback ports that the kernel picks, so tests can query them without a
 * network. ChronyServer writes a configuration into a temporary folder, forks the daemon and polls
 * it with the program's own SNTP query until it answers. FakeTimeServer answers from a background
 * thread with whatever its callback builds, for which ServerReply makes a well-formed packet.
 * SilentPort only holds a socket. Destructors end the process or thread first and then release its
 * folder or socket.
 */
#include "tests/support/client/SntpTestServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/platform/sntp/SntpClient.h"

namespace qv::sntp::testing {
namespace {

// Port 0 asks the kernel for a free port, which getsockname then reads back. SOCK_CLOEXEC keeps
// the socket out of a chronyd started later. On failure the result is -1 and *boundPort keeps its
// old value.
int BindLoopbackUdp(int port, int* boundPort) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(port));
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *boundPort = ntohs(a.sin_port);
    return fd;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// The socket is closed again before returning, because chronyd has to bind the port itself. The
// result is 0 when no socket could be bound.
int FreeUdpPort() {
    int port = 0;
    int fd = BindLoopbackUdp(0, &port);
    if (fd >= 0) ::close(fd);
    return port;
}

ChronyServer::~ChronyServer() {
    // Waiting for the exit reaps the child and makes sure it no longer uses the folder removed
    // below. A pid_ of -1 means there is no child left to signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int st = 0;
        ::waitpid(pid_, &st, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

std::string ChronyServer::Start() {
    const char* chronyd = "/usr/sbin/chronyd";
    if (::access(chronyd, X_OK) != 0) return "chronyd 未安装";
    // Under the test program's own temporary root (TMPDIR); chronyd runs as this user.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qv_sntp_chrony_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return "无法创建临时目录";
    dir_ = tmpl;
    port_ = FreeUdpPort();
    const std::string conf = dir_ + "/chrony.conf";
    {
        std::ofstream out(conf);
        out << "port " << port_ << "\n"
            << "bindaddress 127.0.0.1\n"
            << "allow 127.0.0.1\n"
            << "local stratum 8\n"
            << "cmdport 0\n"
            << "bindcmdaddress /\n"
            << "pidfile " << dir_ << "/chronyd.pid\n"
            << "driftfile " << dir_ << "/chrony.drift\n";
    }
    const std::string log = dir_ + "/chronyd.log";
    pid_ = ::fork();
    if (pid_ < 0) return "fork 失败";
    // The child leaves only through exec or _exit, so the test program's exit handlers and
    // destructors never run a second time in the copy.
    if (pid_ == 0) {
        if (!std::freopen(log.c_str(), "w", stdout) || !std::freopen(log.c_str(), "a", stderr)) ::_exit(127);
        // -x: never touch the system clock. As root, stay root so the files in
        // our temporary folder stay writable.
        if (::geteuid() == 0)
            ::execl(chronyd, chronyd, "-d", "-x", "-u", "root", "-f", conf.c_str(), static_cast<char*>(nullptr));
        else
            ::execl(chronyd, chronyd, "-d", "-x", "-f", conf.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Ready when it answers; an exit or a long silence means it cannot run here.
    for (int i = 0; i < 100; ++i) {
        int st = 0;
        // With WNOHANG this gives 0 while chronyd runs. Once it returns the pid the child is
        // reaped, so pid_ is cleared to keep the destructor from signalling a number the system
        // may reuse.
        if (::waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            return "chronyd 已退出：" + ReadAll(log);
        }
        if (QuerySntp("127.0.0.1", port_, 200).ok) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // not bound yet: refused at once
    }
    return "chronyd 没有应答：" + ReadAll(log);
}

FakeTimeServer::FakeTimeServer(Reply reply) : reply_(std::move(reply)) {
    fd_ = BindLoopbackUdp(0, &port_);
    // The callback runs on this thread, not the test's. Poll wakes at least every 50 ms so that
    // stop_ is noticed without traffic. A request is counted before its reply is built, so one
    // answered with an empty list counts too; several packets go out as separate datagrams.
    thread_ = std::thread([this] {
        unsigned char buf[512];
        while (!stop_) {
            pollfd pfd{fd_, POLLIN, 0};
            if (::poll(&pfd, 1, 50) <= 0) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0) continue;
            ++requests_;
            for (const Packet& p : reply_(Packet(buf, buf + n)))
                ::sendto(fd_, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    });
}

FakeTimeServer::~FakeTimeServer() {
    stop_ = true;
    // The thread still polls fd_ until it ends, so the join must come before the close.
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

// Being bound makes the difference: a query to an unbound port is refused at once, while here it
// is queued unread and the client has to run into its timeout.
SilentPort::SilentPort() { fd_ = BindLoopbackUdp(0, &port_); }

SilentPort::~SilentPort() {
    if (fd_ >= 0) ::close(fd_);
}

Packet ServerReply(const Packet& request, long long aheadMs) {
    Packet p(kPacketSize, 0);
    // Leap indicator 0, version 4, mode 4 (server): 0 + 32 + 4 = 0x24.
    p[0] = (0 << 6) | (4 << 3) | 4;
    p[1] = 2;
    p[2] = 6;
    p[3] = 0xEC;  // precision 2^-20
    p[12] = 'G';
    p[13] = 'P';
    p[14] = 'S';
    const auto now = std::chrono::system_clock::now() + std::chrono::milliseconds(aheadMs);
    // The request's transmit time (bytes 40 to 47) returns as the originate time (24 to 31), by
    // which a client matches reply to request. A shorter request leaves it zero.
    if (request.size() >= kPacketSize)
        std::copy(request.begin() + 40, request.begin() + 48, p.begin() + 24);
    WriteBe64(p.data() + 16, ToNtpTimestamp(now - std::chrono::seconds(16)));
    // Receive and transmit times are equal, so the server appears to spend no time on the request.
    WriteBe64(p.data() + 32, ToNtpTimestamp(now));
    WriteBe64(p.data() + 40, ToNtpTimestamp(now));
    return p;
}

}  // namespace qv::sntp::testing
