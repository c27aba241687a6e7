#include "server/http/ConnectionFront.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "server/http/RequestHead.h"

namespace qv::server {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

thread_local ClientConnection* tCurrent = nullptr;

constexpr milliseconds kLinger{30};         // a worker waits this long for the next request
constexpr milliseconds kDrainTime{2000};    // an answered, refused request may send this long
constexpr size_t kDrainBytes = 16 << 20;    // … and this much, before the connection closes
constexpr milliseconds kExpiryScan{100};
constexpr milliseconds kNoticeEvery{10000};
constexpr size_t kDrainersOverCap = 64;     // refused connections that may still get their answer
constexpr size_t kKeptBuffer = 64 * 1024;   // a connection's buffer between requests, at most

std::string AddressText(const sockaddr_storage& ss, int* port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (ss.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        *port = ntohs(a->sin_port);
    } else if (ss.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        *port = ntohs(a->sin6_port);
    }
    return text;
}

std::string PlainAnswer(int status, const char* reason, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// The peer closed its side or the connection broke. A client that closed its side while its
// request waits in line is no longer reading, so its place goes to the others.
bool PeerGone(int fd) {
    char byte = 0;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && !WouldBlock() && errno != EINTR);
}

// Appends what the socket has, up to `cap` buffered bytes. False when the peer closed or
// failed.
bool ReceiveInto(ClientConnection& c, size_t cap) {
    char chunk[16 * 1024];
    while (c.buffer.size() - c.consumed < cap) {
        const size_t room = std::min(sizeof chunk, cap - (c.buffer.size() - c.consumed));
        const ssize_t n = ::recv(c.fd, chunk, room, 0);
        if (n > 0) {
            c.buffer.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && WouldBlock();
    }
    return true;
}

}  // namespace

ConnectionFront::ConnectionFront(FrontOptions options, ServeOne serve, Notice notice)
    : options_(std::move(options)), serve_(std::move(serve)), notice_(std::move(notice)) {}

ConnectionFront::~ConnectionFront() {
    stop();
    if (listenFd_ >= 0) ::close(listenFd_);
}

void ConnectionFront::CloseAfterReply() {
    if (tCurrent) tCurrent->mustClose = true;
}

std::function<bool()> ConnectionFront::HangupCheck() {
    if (!tCurrent || tCurrent->sentAll) return {};
    return [fd = tCurrent->fd] { return PeerHungUp(fd); };
}

Status ConnectionFront::listen() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(options_.port);
    if (::getaddrinfo(options_.host.c_str(), service.c_str(), &hints, &list) != 0 || !list)
        return Status::Error("无法解析监听地址：" + options_.host);
    int err = 0;
    for (addrinfo* a = list; a && listenFd_ < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        // SO_REUSEADDR only allows a quick restart; without SO_REUSEPORT a second server cannot
        // take the same port and share its requests.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, options_.backlog) == 0) {
            listenFd_ = fd;
        } else {
            err = errno;
            ::close(fd);
        }
    }
    ::freeaddrinfo(list);
    if (listenFd_ < 0) return Status::Error(std::strerror(err ? err : EADDRNOTAVAIL));
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&ss), &len);
    AddressText(ss, &port_);
    return Status::Ok();
}

void ConnectionFront::start() {
    pool_ = std::make_unique<WorkerPool>(options_.threads);
    if (!options_.queued.empty()) line_ = std::make_unique<RequestLine>(options_.linePlaces, options_.lineShare);
    if (options_.sessionShare > 0 && options_.sessionOf) sessionLine_ = std::make_unique<SessionLine>(options_.sessionShare);
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    for (int fd : {listenFd_, wakeFd_}) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
    }
    poller_ = std::thread([this] { run(); });
}

void ConnectionFront::stop() {
    if (!poller_.joinable()) return;
    stopping_ = true;
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    poller_.join();
    pool_->shutdown();  // running requests end; connections handed back meanwhile stay in returned_
    closeWaiting();     // and those a last worker put in a line
    std::vector<ConnPtr> left;
    {
        std::lock_guard<std::mutex> lock(returnMutex_);
        left.swap(returned_);
    }
    for (auto& c : left) closeConnection(*c);
    ::close(epollFd_);
    ::close(wakeFd_);
    epollFd_ = wakeFd_ = -1;
}

// ---------------------------------------------------------------- poller thread

void ConnectionFront::run() {
    epoll_event events[256];
    while (!stopping_) {
        const int n = ::epoll_wait(epollFd_, events, 256, static_cast<int>(kExpiryScan.count()));
        for (int i = 0; i < n && !stopping_; ++i) {
            const int fd = events[i].data.fd;
            if (fd == listenFd_) {
                acceptAll();
            } else if (fd == wakeFd_) {
                uint64_t v = 0;
                (void)!::read(wakeFd_, &v, sizeof v);
                std::vector<ConnPtr> back;
                {
                    std::lock_guard<std::mutex> lock(returnMutex_);
                    back.swap(returned_);
                }
                for (auto& c : back) adopt(c);
            } else if (auto it = watched_.find(fd); it != watched_.end()) {
                onReadable(ConnPtr(it->second));
            }
        }
        if (Clock::now() >= nextExpiry_) expire();
    }
    // The stop: idle and half-sent connections close now, and nothing new is taken.
    for (auto& [fd, c] : watched_) closeConnection(*c);
    watched_.clear();
    closeWaiting();
    ::close(listenFd_);
    listenFd_ = -1;
}

void ConnectionFront::closeWaiting() {
    if (line_)
        for (auto& c : line_->takeAll()) closeConnection(*c);
    if (sessionLine_)
        for (auto& c : sessionLine_->takeAll()) closeConnection(*c);
}

size_t ConnectionFront::countOf(const std::string& peer) {
    std::lock_guard<std::mutex> lock(countMutex_);
    auto it = perAddress_.find(peer);
    return it == perAddress_.end() ? 0 : it->second;
}

void ConnectionFront::acceptAll() {
    for (;;) {
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of handles: an idle connection makes room, or taking new ones waits a moment.
                if (closeOldestIdle()) continue;
                ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
                acceptPaused_ = true;
                acceptResume_ = Clock::now() + kExpiryScan;
                noteRefusal("拒绝新连接（文件句柄已用尽）");
            }
            return;
        }
        auto c = std::make_shared<ClientConnection>();
        c->fd = fd;
        c->peer = AddressText(ss, &c->peerPort);
        sockaddr_storage local{};
        socklen_t localLen = sizeof local;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen);
        c->local = AddressText(local, &c->localPort);
        const size_t ofPeer = countOf(c->peer);
        size_t total = 0;
        {
            std::lock_guard<std::mutex> lock(countMutex_);
            ++perAddress_[c->peer];
            total = ++total_;
        }
        // Without it every keep-alive answer waits for the peer's delayed acknowledgement.
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        c->opened = Clock::now();
        c->deadline = c->opened + options_.headerTimeout;
        if (ofPeer >= options_.perAddress) {
            // One of the address's own makes room (the total stays as it was), or it is refused.
            if (closeOldestOf(c->peer)) {
                adopt(c);
            } else {
                refuse(c, 503, "Service Unavailable", options_.busyReply);
                noteRefusal("拒绝新连接（同一地址的连接数已达上限）");
            }
        } else if (total > options_.maxConnections && !closeOldestIdle()) {
            if (total > options_.maxConnections + kDrainersOverCap) {
                closeConnection(*c);
            } else {
                refuse(c, 503, "Service Unavailable", options_.busyReply);
            }
            noteRefusal("拒绝新连接（连接总数已达上限）");
        } else {
            adopt(c);
        }
    }
}

void ConnectionFront::noteRefusal(const char* what) {
    ++refusedSinceNotice_;
    const auto now = Clock::now();
    if (now - lastRefusalNotice_ < kNoticeEvery) return;
    if (notice_) notice_(std::string(what) + "，近期共" + std::to_string(refusedSinceNotice_) + "个");
    lastRefusalNotice_ = now;
    refusedSinceNotice_ = 0;
}

// The answer is sent, the sending side closed, and what the client still sends is read and
// thrown away for a moment: closing at once would reset the connection and could destroy
// the answer before the client read it.
void ConnectionFront::refuse(const ConnPtr& c, int status, const char* reason, const std::string& body) {
    const std::string answer = PlainAnswer(status, reason, body);
    (void)!::send(c->fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(c->fd, SHUT_WR);
    c->buffer.clear();
    c->consumed = 0;
    c->draining = true;
    c->deadline = Clock::now() + kDrainTime;
    adopt(c);
}

void ConnectionFront::adopt(const ConnPtr& c) {
    if (stopping_) return closeConnection(*c);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.fd = c->fd;
    if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, c->fd, &ev) != 0) return closeConnection(*c);
    watched_[c->fd] = c;
    if (!c->draining) tryDispatch(c);
}

void ConnectionFront::forget(const ConnPtr& c) {
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, c->fd, nullptr);
    watched_.erase(c->fd);
}

void ConnectionFront::onReadable(const ConnPtr& c) {
    if (c->draining) {
        char sink[64 * 1024];
        ssize_t n = 0;
        while ((n = ::recv(c->fd, sink, sizeof sink, 0)) > 0) c->drained += static_cast<size_t>(n);
        if (n == 0 || (n < 0 && !WouldBlock() && errno != EINTR) || c->drained > kDrainBytes) {
            forget(c);
            closeConnection(*c);
        }
        return;
    }
    c->compact();
    const bool open = ReceiveInto(*c, options_.maxHead + options_.smallBody);
    if (!c->inRequest && !c->buffer.empty()) {
        c->inRequest = true;
        c->deadline = Clock::now() + options_.headerTimeout;
    }
    if (!open && !HeadEnd(c->pending())) {
        forget(c);
        closeConnection(*c);
        return;
    }
    // A client that closed its sending side after a whole head is still answered.
    if (!open) c->sentAll = true;
    tryDispatch(c, !open);
}

// A complete head (and a small body when it announces one) goes to a worker.
void ConnectionFront::tryDispatch(const ConnPtr& c, bool now) {
    const std::string_view bytes = c->pending();
    const auto end = HeadEnd(bytes);
    if (!end) {
        if (bytes.size() >= options_.maxHead) {
            forget(c);
            refuse(c, 431, "Request Header Fields Too Large", options_.headTooLarge);
        }
        return;
    }
    const AnnouncedBody body = ReadAnnouncedBody(bytes.substr(0, *end));
    if (!now && !body.chunked && body.length && *body.length <= options_.smallBody &&
        bytes.size() - *end < *body.length)
        return;
    forget(c);
    if (!c->holdsPlace && !c->holdsSessionPlace) {
        if (const std::string* busy = queuedBusy(bytes)) {
            c->deadline = Clock::now() + options_.lineWait;
            c->lineBusy = busy;
            if (!line_->enter(c)) {  // it waits, holding no worker
                tellWaiting(*c, bytes.substr(0, *end));
                return;
            }
            c->lineBusy = nullptr;
            c->holdsPlace = true;
        } else if (!takeSessionPlace(c)) {
            return;
        }
    }
    post(c);
}

void ConnectionFront::post(const ConnPtr& c) {
    pool_->post([this, c](bool run) {
        if (run) serve(c);
        else closeConnection(*c);
    });
}

const std::string* ConnectionFront::queuedBusy(std::string_view bytes) const {
    if (!line_) return nullptr;
    const auto end = HeadEnd(bytes);
    if (!end) return nullptr;
    const std::string_view head = bytes.substr(0, *end);
    const std::string_view path = RequestPath(head);
    for (const auto& q : options_.queued) {
        if (q.path != path) continue;
        const AnnouncedBody announced = ReadAnnouncedBody(head);
        std::string_view body;
        if (!announced.chunked && announced.length && *announced.length <= options_.smallBody &&
            bytes.size() - *end >= *announced.length)
            body = bytes.substr(*end, *announced.length);
        return q.passes && q.passes(body) ? nullptr : &q.busyReply;
    }
    return nullptr;
}

// The client that asked hears at once that its request waits in line; the reply follows later
// on the same connection (a client of HTTP/1.1 reads any number of 1xx answers before it).
void ConnectionFront::tellWaiting(const ClientConnection& c, std::string_view head) const {
    if (options_.lineNoticeHeader.empty()) return;
    const auto asked = HeaderValue(head, options_.lineNoticeHeader);
    if (!asked || *asked != "1") return;
    static constexpr std::string_view kProcessing = "HTTP/1.1 102 Processing\r\n\r\n";
    (void)!::send(c.fd, kProcessing.data(), kProcessing.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// On a worker: the answered request gives its place to the next in line.
void ConnectionFront::leaveLine(const ConnPtr& c) {
    c->holdsPlace = false;
    serveGranted(line_->leave(c->peer), &ClientConnection::holdsPlace);
}

void ConnectionFront::serveGranted(const std::vector<ConnPtr>& granted, bool ClientConnection::*holds) {
    for (auto& next : granted) {
        next->lineBusy = nullptr;
        (*next).*holds = true;
        post(next);
    }
}

// A request of a session goes to a worker only while the session holds fewer than its share:
// one session cannot take every worker, however many requests it sends at once.
bool ConnectionFront::takeSessionPlace(const ConnPtr& c) {
    if (!sessionLine_) return true;
    const std::string_view bytes = c->pending();
    const auto end = HeadEnd(bytes);
    std::string key = end ? options_.sessionOf(bytes.substr(0, *end)) : std::string();
    if (key.empty()) return true;
    // The connection keeps its session's places: the next request of the same session on it
    // looks nothing up.
    if (!c->sessionPlaces || key != c->sessionKey) {
        c->sessionPlaces = sessionLine_->find(key);
        c->sessionKey = std::move(key);
    }
    c->deadline = Clock::now() + options_.sessionWait;
    c->lineBusy = &options_.sessionBusy;
    if (!sessionLine_->enter(*c->sessionPlaces, c)) return false;  // it waits, holding no worker
    c->lineBusy = nullptr;
    c->holdsSessionPlace = true;
    return true;
}

void ConnectionFront::leaveSessionLine(const ConnPtr& c) {
    c->holdsSessionPlace = false;
    serveGranted(sessionLine_->leave(*c->sessionPlaces), &ClientConnection::holdsSessionPlace);
}

// Waits that ran out are answered with the line's busy answer; clients that left are closed.
void ConnectionFront::endLineWaits(Clock::time_point now) {
    auto gone = [](const ClientConnection& w) { return PeerGone(w.fd); };
    auto end = [&](const std::vector<ConnPtr>& out, const char* what) {
        for (auto& c : out) {
            if (c->deadline > now || PeerGone(c->fd)) {
                closeConnection(*c);
            } else {
                const std::string busy = *c->lineBusy;
                c->lineBusy = nullptr;
                refuse(c, 200, "OK", busy);
                noteRefusal(what);
            }
        }
    };
    if (line_) end(line_->takeOut(now, gone), "等候计算密码的请求已超时，回复服务器正忙");
    if (sessionLine_) end(sessionLine_->takeOut(now, gone), "同一登录的请求等候已超时，回复服务器正忙");
}

void ConnectionFront::expire() {
    const auto now = Clock::now();
    nextExpiry_ = now + kExpiryScan;
    std::vector<ConnPtr> due;
    for (auto& [fd, c] : watched_)
        if (c->deadline <= now) due.push_back(c);
    for (auto& c : due) {
        forget(c);
        closeConnection(*c);
    }
    endLineWaits(now);
    if (acceptPaused_ && now >= acceptResume_) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = listenFd_;
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev);
        acceptPaused_ = false;
    }
}

// The address's oldest connection that is sending a head or a small body, or has sent nothing
// since it opened, closes; failing that its longest idle one between requests. Connections on a
// worker and refused ones being drained stay.
bool ConnectionFront::closeOldestOf(const std::string& peer) {
    ConnPtr halfSent, idle;
    for (auto& [fd, c] : watched_) {
        if (c->draining || c->peer != peer) continue;
        if (c->inRequest || !c->servedOne) {
            if (!halfSent || c->opened < halfSent->opened) halfSent = c;
        } else if (!idle || c->deadline < idle->deadline) {
            idle = c;
        }
    }
    const ConnPtr& oldest = halfSent ? halfSent : idle;
    if (!oldest) return false;
    forget(oldest);
    closeConnection(*oldest);
    return true;
}

bool ConnectionFront::closeOldestIdle() {
    ConnPtr oldest;
    for (auto& [fd, c] : watched_)
        if (!c->draining && !c->inRequest && (!oldest || c->deadline < oldest->deadline)) oldest = c;
    if (!oldest) return false;
    forget(oldest);
    closeConnection(*oldest);
    return true;
}

// ---------------------------------------------------------------- workers

void ConnectionFront::serve(const ConnPtr& c) {
    for (;;) {
        c->mustClose = false;
        ConnectionStream stream(*c, *pool_, stopping_, options_.stream);
        bool closed = false;
        tCurrent = c.get();
        const bool ok = serve_(stream, stopping_.load(), closed);
        tCurrent = nullptr;
        c->servedOne = true;
        if (c->holdsPlace) leaveLine(c);
        if (c->holdsSessionPlace) leaveSessionLine(c);
        if (c->mustClose && ok && !stream.failed()) return finish(c, true);
        if (!ok || closed || stream.failed() || c->mustClose || stopping_) return finish(c, false);
        c->compact();
        // A large head or body grew the buffer: the connection does not keep that much.
        if (c->buffer.capacity() > kKeptBuffer) c->buffer.shrink_to_fit();
        // The client sent its next request already (one that queues goes back to the front, one
        // of a session at its share waits in the session's line).
        if (HeadEnd(c->pending())) {
            if (queuedBusy(c->pending())) return handBack(c);
            if (!takeSessionPlace(c)) return;
            continue;
        }
        switch (linger(*c)) {
        case Linger::Next:
            if (queuedBusy(c->pending())) return handBack(c);
            if (!takeSessionPlace(c)) return;
            continue;
        case Linger::Gone: return finish(c, false);
        case Linger::Later: return handBack(c);
        }
    }
}

// A busy client sends its next request within a moment: the worker waits for it briefly
// instead of handing the connection back, unless other connections wait for a worker.
ConnectionFront::Linger ConnectionFront::linger(ClientConnection& c) {
    const auto until = Clock::now() + kLinger;
    for (;;) {
        const auto now = Clock::now();
        if (now >= until || pool_->pressed() || stopping_) return Linger::Later;
        pollfd fds[2] = {{c.fd, POLLIN, 0}, {pool_->pressureFd(), POLLIN, 0}};
        const int wait = static_cast<int>(std::chrono::duration_cast<milliseconds>(until - now).count()) + 1;
        const int r = ::poll(fds, 2, wait);
        if (r < 0 && errno != EINTR) return Linger::Gone;
        if (r <= 0 || !fds[0].revents) continue;
        if (!ReceiveInto(c, options_.maxHead + options_.smallBody)) return Linger::Gone;
        if (HeadEnd(c.pending())) return Linger::Next;
    }
}

void ConnectionFront::handBack(const ConnPtr& c) {
    if (stopping_) return closeConnection(*c);
    if (c->pending().empty()) {  // an idle connection keeps no buffer
        c->buffer = std::string();
        c->consumed = 0;
    }
    if (c->draining) {
        c->deadline = Clock::now() + kDrainTime;
    } else {
        c->inRequest = !c->pending().empty();
        c->deadline = Clock::now() + (c->inRequest ? options_.headerTimeout : options_.keepAlive);
    }
    {
        std::lock_guard<std::mutex> lock(returnMutex_);
        returned_.push_back(c);
    }
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
}

void ConnectionFront::finish(const ConnPtr& c, bool drain) {
    if (!drain || stopping_) return closeConnection(*c);
    ::shutdown(c->fd, SHUT_WR);
    c->buffer.clear();
    c->consumed = 0;
    c->draining = true;
    handBack(c);
}

void ConnectionFront::closeConnection(ClientConnection& c) {
    if (c.fd < 0) return;
    ::close(c.fd);
    c.fd = -1;
    std::lock_guard<std::mutex> lock(countMutex_);
    if (auto it = perAddress_.find(c.peer); it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
    --total_;
}

}  // namespace qv::server
