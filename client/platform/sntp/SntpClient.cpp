/*
 * Asks a time server for the time over UDP and works out how far the local clock is off. QuerySntp
 * checks its arguments, resolves the host, sends one request with a random nonce to the first
 * address that takes it, and waits until the deadline for a reply carrying that nonce. Evaluate
 * then validates the reply and computes offset and delay from four times: request sent, request
 * received and answer sent by the server, answer arrived. Failures come back as a result with ok
 * false and a reason, built by Fail.
 */
#include "client/platform/sntp/SntpClient.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace qv::sntp {
namespace {

using Clock = std::chrono::system_clock;
using std::chrono::nanoseconds;

// Byte offsets of the fields we use.
constexpr int kOffStratum = 1;
constexpr int kOffRefId = 12;
constexpr int kOffOriginate = 24;
constexpr int kOffReceive = 32;
constexpr int kOffTransmit = 40;

// Owns one descriptor and closes it on reset and destruction; -1 means none. Copying is off
// because two owners would close the same descriptor twice.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

std::string ErrnoText(int err) { return std::strerror(err); }

SntpResult Fail(std::string why) {
    SntpResult r;
    r.error = std::move(why);
    return r;
}

// Never 0, since a reply whose originate field was simply left blank would then match.
std::uint64_t NewNonce() {
    std::random_device rd;
    std::uint64_t v = 0;
    while (v == 0) v = (std::uint64_t(rd()) << 32) ^ rd();
    return v;
}

// The four ASCII letters of a kiss code, or the raw bytes in hex when they are not printable.
std::string KissCode(const unsigned char* p) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        if (p[i] < 0x20 || p[i] > 0x7e) {
            static const char hex[] = "0123456789ABCDEF";
            // One unprintable byte turns the whole code into hex, so the letters gathered so far
            // are dropped: bytes 41 42 43 00 give "41424300".
            s.clear();
            for (int j = 0; j < 4; ++j) {
                s += hex[p[j] >> 4];
                s += hex[p[j] & 15];
            }
            return s;
        }
        s += char(p[i]);
    }
    return s;
}

// Checks an answer that echoed our request; on success fills the times.
SntpResult Evaluate(const unsigned char* pkt, Clock::time_point t1, Clock::time_point t4) {
    const int leap = pkt[0] >> 6;
    const int mode = pkt[0] & 7;
    const int stratum = pkt[kOffStratum];
    if (mode != 4) return Fail("时间服务器的应答模式无效：" + std::to_string(mode));
    // Tested before the leap bits, so a refusal reports its kiss code even when the server also
    // flags its clock as unsynchronised.
    if (stratum == 0) return Fail("时间服务器拒绝服务：" + KissCode(pkt + kOffRefId));
    if (stratum > 15) return Fail("时间服务器的层级无效：" + std::to_string(stratum));
    if (leap == 3) return Fail("时间服务器的时钟未同步");
    const std::uint64_t rx = ReadBe64(pkt + kOffReceive);
    const std::uint64_t tx = ReadBe64(pkt + kOffTransmit);
    // A zero timestamp would otherwise decode as the start of era 1, in 2036.
    if (tx == 0) return Fail("时间服务器的应答缺少发送时间");
    if (rx == 0) return Fail("时间服务器的应答缺少接收时间");

    const Clock::time_point t2 = FromNtpTimestamp(rx);
    const Clock::time_point t3 = FromNtpTimestamp(tx);
    // Averaging cancels the travel time if both directions take equally long. With t1 = 0, t2 =
    // 110, t3 = 115 and t4 = 25 ms the offset is (110 + 90) / 2 = 100 and the delay 25 - 5 = 20.
    const nanoseconds offset = ((t2 - t1) + (t3 - t4)) / 2;
    const nanoseconds delay = (t4 - t1) - (t3 - t2);

    SntpResult r;
    r.ok = true;
    r.stratum = stratum;
    r.offsetMs = double(offset.count()) / 1e6;
    r.delayMs = double(delay.count()) / 1e6;
    r.serverTime = t4 + std::chrono::duration_cast<Clock::duration>(offset);
    return r;
}

}  // namespace

std::uint64_t ReadBe64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

void WriteBe64(unsigned char* p, std::uint64_t v) {
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<unsigned char>(v & 0xff);
        v >>= 8;
    }
}

std::uint64_t ToNtpTimestamp(Clock::time_point t) {
    const std::int64_t ns = std::chrono::duration_cast<nanoseconds>(t.time_since_epoch()).count();
    std::int64_t sec = ns / 1000000000;
    std::int64_t rem = ns % 1000000000;
    // Before 1970 the remainder is negative, but the fraction is unsigned: -0.25 s becomes second
    // -1 plus 0.75 s.
    if (rem < 0) {
        rem += 1000000000;
        --sec;
    }
    const std::uint64_t ntpSec = std::uint64_t(sec + kNtpUnixOffset) & 0xffffffffULL;
    const std::uint64_t frac = (std::uint64_t(rem) << 32) / 1000000000ULL;
    return (ntpSec << 32) | frac;
}

Clock::time_point FromNtpTimestamp(std::uint64_t ts) {
    std::int64_t sec = std::int64_t(ts >> 32);
    const std::uint64_t frac = ts & 0xffffffffULL;
    if ((sec & 0x80000000LL) == 0) sec += 0x100000000LL;  // era 1
    // The fraction is cut, not rounded, so a time converted there and back may come out 1 ns
    // earlier.
    const std::int64_t ns = (sec - kNtpUnixOffset) * 1000000000LL + std::int64_t((frac * 1000000000ULL) >> 32);
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(nanoseconds(ns)));
}

SntpResult QuerySntp(const std::string& host, int port, int timeoutMs) {
    if (host.empty()) return Fail("未设置时间服务器地址");
    if (port < 1 || port > 65535) return Fail("时间服务器端口无效：" + std::to_string(port));
    if (timeoutMs <= 0) return Fail("时间服务器的等待时间无效：" + std::to_string(timeoutMs));

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0)
        return Fail("无法解析时间服务器地址：" + host + "（" + ::gai_strerror(rc) + "）");

    unsigned char request[kPacketSize] = {};
    request[0] = (0 << 6) | (4 << 3) | 3;  // no leap warning, version 4, client
    // A random transmit timestamp: the server echoes it, so an answer that
    // carries it is the answer to this request, and our clock is not disclosed.
    const std::uint64_t nonce = NewNonce();
    WriteBe64(request + kOffTransmit, nonce);

    // A connected socket only receives datagrams from the server's address.
    Socket sock;
    Clock::time_point t1{};
    auto s1 = std::chrono::steady_clock::now();
    int lastErr = 0;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        sock.reset(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol));
        if (sock.fd() < 0 || ::connect(sock.fd(), ai->ai_addr, ai->ai_addrlen) != 0) {
            // errno is kept before reset, whose close may overwrite it.
            lastErr = errno;
            sock.reset(-1);
            continue;
        }
        // Both clocks are read right before each send, so time lost on earlier addresses counts
        // neither in the round trip nor against the timeout.
        t1 = Clock::now();
        s1 = std::chrono::steady_clock::now();
        if (::send(sock.fd(), request, sizeof request, 0) == ssize_t(sizeof request)) break;
        lastErr = errno;
        sock.reset(-1);
    }
    ::freeaddrinfo(list);
    if (sock.fd() < 0) return Fail("无法向时间服务器发送请求：" + ErrnoText(lastErr));

    const auto deadline = s1 + std::chrono::milliseconds(timeoutMs);
    unsigned char reply[512];
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return Fail("时间服务器在 " + std::to_string(timeoutMs) + " 毫秒内没有应答");
        // Rounded up: with 0.4 ms left, 0 would make poll return at once and the loop spin until
        // the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd pfd{sock.fd(), POLLIN, 0};
        const int pr = ::poll(&pfd, 1, int(left));
        if (pr < 0 && errno != EINTR) return Fail("等待时间服务器应答失败：" + ErrnoText(errno));
        // A timeout or a signal goes back to the deadline check, which decides whether to go on
        // waiting.
        if (pr <= 0) continue;
        const ssize_t n = ::recv(sock.fd(), reply, sizeof reply, 0);
        // Our arrival time from the monotonic clock, so a clock step during
        // the query cannot distort the round trip.
        const Clock::time_point t4 = t1 + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::steady_clock::now() - s1);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            // A connected UDP socket reports an ICMP port unreachable message this way.
            if (errno == ECONNREFUSED) return Fail("时间服务器拒绝了请求（端口未开放）");
            return Fail("接收时间服务器应答失败：" + ErrnoText(errno));
        }
        // Shorter datagrams lack fields that are read below.
        if (std::size_t(n) < kPacketSize) continue;
        if (ReadBe64(reply + kOffOriginate) != nonce) continue;
        return Evaluate(reply, t1, t4);
    }
}

}  // namespace qv::sntp
