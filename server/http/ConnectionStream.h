#pragma once
// One client connection and the stream cpp-httplib reads a request from and writes its answer
// to. Bytes the front has already taken from the socket (a whole head, often a whole small
// body) come first; every further wait on the socket is bounded: by the time-out without any
// progress, and, while other connections wait for a worker or the server stops, by a short
// stall.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include <httplib.h>

#include "server/http/WorkerPool.h"

namespace qv::server {

struct SessionPlaces;

struct ClientConnection {
    int fd = -1;
    std::string peer, local;
    int peerPort = 0, localPort = 0;
    std::string buffer;  // received, not yet consumed (from `consumed` on)
    size_t consumed = 0;
    std::chrono::steady_clock::time_point deadline;
    std::chrono::steady_clock::time_point opened;
    bool inRequest = false;  // bytes of the next request came (its head time-out runs)
    bool draining = false;   // answered and half-closed: what still comes is thrown away
    bool mustClose = false;  // the handler left part of the request unread
    size_t drained = 0;
    bool servedOne = false;  // a whole request came and was answered
    bool holdsPlace = false;  // its request holds a place of the front's request line
    const std::string* lineBusy = nullptr;  // while waiting in a line: the answer if the wait ends
    std::string sessionKey;          // the session its request carries ("" when none)
    std::shared_ptr<SessionPlaces> sessionPlaces;  // that session's places (SessionLine)
    bool holdsSessionPlace = false;  // its request holds one of its session's places on the workers
    bool sentAll = false;            // the client closed its sending side after its request

    std::string_view pending() const { return std::string_view(buffer).substr(consumed); }
    void compact() {
        if (consumed == 0) return;
        buffer.erase(0, consumed);
        consumed = 0;
    }
};

struct StreamLimits {
    std::chrono::milliseconds readIdle{10000};   // no byte for this long: the request fails
    std::chrono::milliseconds writeIdle{30000};  // no byte taken for this long: the answer fails
    // A request that stalls this long while others wait for a worker (or the server stops)
    // gives its worker up. An answer is cut that early only at the stop: a slow network may
    // take seconds to make room for more of a large answer.
    std::chrono::milliseconds readStall{300};
    std::chrono::milliseconds writeStallAtStop{2000};
};

// The peer of `fd` closed or reset the connection. Asks without reading: bytes it sent before
// (its next request) stay in the socket and are no hang-up by themselves.
bool PeerHungUp(int fd);

class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(ClientConnection& c, const WorkerPool& pool, const std::atomic<bool>& stopping,
                     const StreamLimits& limits)
        : c_(c), pool_(pool), stopping_(stopping), limits_(limits) {}

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return c_.fd; }

    // A read or a write gave up (time-out, reset, end of the stream): close the connection.
    bool failed() const { return failed_; }

private:
    enum class Wait { Ready, Closed, TimedOut };
    Wait waitReadable() const;
    Wait waitWritable() const;

    ClientConnection& c_;
    const WorkerPool& pool_;
    const std::atomic<bool>& stopping_;
    StreamLimits limits_;
    bool failed_ = false;
};

}  // namespace qv::server
