#pragma once
// Time servers for the tests, all on loopback: a real chronyd, a responder
// that answers with packets a test builds, and a port that never answers.
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qv::sntp::testing {

using Packet = std::vector<unsigned char>;

// A loopback UDP port that nobody is bound to at the moment of the call.
int FreeUdpPort();

// chronyd serving its own clock (stratum 8) without touching the system clock.
class ChronyServer {
public:
    ChronyServer() = default;
    ChronyServer(const ChronyServer&) = delete;
    ChronyServer& operator=(const ChronyServer&) = delete;
    ~ChronyServer();
    // Empty on success, else why the server could not be started.
    std::string Start();
    int port() const { return port_; }

private:
    std::string dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Answers each request with the packets that `reply` builds from it.
class FakeTimeServer {
public:
    using Reply = std::function<std::vector<Packet>(const Packet& request)>;
    explicit FakeTimeServer(Reply reply);
    ~FakeTimeServer();
    int port() const { return port_; }
    int requests() const { return requests_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    Reply reply_;
    std::thread thread_;
};

// Bound but never read: requests go unanswered.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A server reply to `request`: mode 4, stratum 2, with receive and transmit
// times taken from the system clock plus `aheadMs`.
Packet ServerReply(const Packet& request, long long aheadMs);

}  // namespace qv::sntp::testing
