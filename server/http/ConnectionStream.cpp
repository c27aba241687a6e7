/*
 * Gives one request blocking reads and writes with time limits over a client's non-blocking
 * socket. Reads drain the connection's shared buffer first, where the poller may already have put
 * the head and a small body, and only then wait for the socket. Bytes left unread stay in that
 * buffer for the connection's next request. A time-out or socket error in a read or write marks
 * the stream failed, which ends the connection after the request.
 */
#include "server/http/ConnectionStream.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qv::server {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t kReadChunk = 16 * 1024;
constexpr milliseconds kWriteSlice{200};

// Rounds up, since the cast truncates: 0.4 ms left becomes 1, not a zero wait that would make the
// callers' loops spin. The cap only costs an extra wake-up, as callers measure the time again.
int Millis(Clock::duration d) {
    const auto ms = std::chrono::duration_cast<milliseconds>(d).count();
    return static_cast<int>(std::clamp<int64_t>(ms + 1, 1, 60'000));
}

}  // namespace

bool PeerHungUp(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// Reads wait on the pool's pressure too, so a stalled request is noticed as soon as another
// connection queues up, not only when its own time-out ends.
ConnectionStream::Wait ConnectionStream::waitReadable() const {
    // The start stays fixed across wake-ups, so pressure counts time already waited: with limits
    // of 5 s idle and 1 s stall, pressure arriving after 3 s ends the wait at once.
    const auto start = Clock::now();
    for (;;) {
        const bool pressed = pool_.pressed();
        const auto limit = pressed ? std::min(limits_.readIdle, limits_.readStall) : limits_.readIdle;
        const auto elapsed = Clock::now() - start;
        if (elapsed >= limit) return Wait::TimedOut;
        pollfd fds[2] = {{c_.fd, POLLIN, 0}, {pool_.pressureFd(), POLLIN, 0}};
        const int r = ::poll(fds, pressed ? 1 : 2, Millis(limit - elapsed));
        if (r < 0 && errno != EINTR) return Wait::Closed;
        // An error or hang-up also counts as ready; the following recv reports it.
        if (r > 0 && fds[0].revents) return Wait::Ready;
    }
}

ConnectionStream::Wait ConnectionStream::waitWritable() const {
    const auto start = Clock::now();
    for (;;) {
        const auto limit = stopping_.load() ? std::min(limits_.writeIdle, limits_.writeStallAtStop) : limits_.writeIdle;
        const auto elapsed = Clock::now() - start;
        if (elapsed >= limit) return Wait::TimedOut;
        pollfd fd{c_.fd, POLLOUT, 0};
        // Waits in short slices because nothing here wakes the poll when the stop begins; each
        // round reads the flag again.
        const int r = ::poll(&fd, 1, Millis(std::min<Clock::duration>(limit - elapsed, kWriteSlice)));
        if (r < 0 && errno != EINTR) return Wait::Closed;
        if (r > 0 && fd.revents) return (fd.revents & POLLOUT) ? Wait::Ready : Wait::Closed;
    }
}

bool ConnectionStream::is_readable() const {
    return !c_.pending().empty() || (!failed_ && waitReadable() == Wait::Ready);
}

bool ConnectionStream::is_writable() const {
    pollfd fd{c_.fd, POLLOUT, 0};
    return !failed_ && ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLOUT);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    for (;;) {
        if (std::string_view p = c_.pending(); !p.empty()) {
            const size_t n = std::min(size, p.size());
            std::memcpy(ptr, p.data(), n);
            c_.consumed += n;
            if (c_.consumed == c_.buffer.size()) {
                c_.buffer.clear();
                c_.consumed = 0;
            }
            return static_cast<ssize_t>(n);
        }
        if (failed_) return -1;
        if (waitReadable() != Wait::Ready) {
            failed_ = true;
            return -1;
        }
        // Large reads (a body) go straight to the caller; small ones (a head, byte by byte)
        // are served from a buffer.
        const bool direct = size >= kReadChunk;
        // The buffer holds nothing unread at this point, so clearing it loses no bytes.
        if (!direct) {
            c_.buffer.clear();
            c_.consumed = 0;
            c_.buffer.resize(kReadChunk);
        }
        const ssize_t n = ::recv(c_.fd, direct ? ptr : c_.buffer.data(), direct ? size : kReadChunk, 0);
        // Cut to what arrived, or to nothing on failure, so the filler from the resize never
        // passes for request data.
        if (!direct) c_.buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (n > 0 && direct) return n;
        if (n > 0) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        failed_ = true;
        return n == 0 ? 0 : -1;
    }
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        if (failed_) return -1;
        const ssize_t n = ::send(c_.fd, ptr + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Each wait starts its own clock, so the limit bounds one stall, not the whole answer.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitWritable() == Wait::Ready) continue;
        failed_ = true;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    ip = c_.peer;
    port = c_.peerPort;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    ip = c_.local;
    port = c_.localPort;
}

}  // namespace qv::server
