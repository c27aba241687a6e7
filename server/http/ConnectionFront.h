#pragma once
// Our own front before cpp-httplib: its listener gives each connection a thread, so idle and
// slow clients would hold every worker.
// The listening socket and every client connection. One thread watches all connections that
// are between requests or still sending a head (and a small body); a connection gets a worker
// only once its request head is complete, so idle keep-alive clients and slow senders hold no
// worker. Caps on the connections of one address and of all keep the file handles in bounds;
// at its cap an address gives up its oldest connection that has not sent a whole request, so
// half-sent requests cannot hold out the others behind the same address.
// At the stop idle connections close at once; running requests finish.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <httplib.h>

#include "server/http/ConnectionStream.h"
#include "server/http/RequestLine.h"
#include "server/http/SessionLine.h"
#include "common/Status.h"
#include "server/http/WorkerPool.h"

namespace qv::server {

struct FrontOptions {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    int backlog = 1024;
    size_t threads = 64;
    size_t maxConnections = 4096;
    size_t perAddress = 256;
    std::chrono::milliseconds keepAlive{5000};       // idle between requests
    std::chrono::milliseconds headerTimeout{10000};  // first byte of a request to its whole head
    StreamLimits stream;
    // Bytes a connection may have buffered while it holds no worker (so at most the connection
    // cap times both): a head, and a body up to `smallBody` received before a worker is taken.
    size_t maxHead = 32 * 1024;
    size_t smallBody = 32 * 1024;
    // Answers the front gives by itself (JSON bodies), then closes.
    std::string busyReply;      // over a connection cap
    std::string headTooLarge;   // no end of the head within maxHead
    // Requests to these paths queue for `linePlaces` places on the workers, `lineShare` of
    // them per address (see RequestLine), at most `lineWait`; then they get their answer.
    struct Queued {
        std::string path;
        std::string busyReply;
        // Says which requests of the path need no place (they check no password); it sees the
        // body when the whole of a small one came with the head, else nothing.
        std::function<bool(std::string_view body)> passes;
    };
    std::vector<Queued> queued;
    size_t linePlaces = 1, lineShare = 1;
    std::chrono::milliseconds lineWait{30000};
    // Every other request that carries a session (`sessionOf` names it from the head, "" for
    // none) holds at most `sessionShare` workers with the others of its session; the rest wait
    // in the session's line, at most `sessionWait`, then get `sessionBusy`. 0: no such line.
    std::function<std::string(std::string_view head)> sessionOf;
    size_t sessionShare = 0;
    std::chrono::milliseconds sessionWait{30000};
    std::string sessionBusy;
    // A queued request whose head carries this header with the value "1" is told that it waits
    // (an interim "102 Processing" answer) when it finds no place; empty: never.
    std::string lineNoticeHeader;
};

class ConnectionFront {
public:
    // Serves one request of the stream (cpp-httplib's request processing); false when the
    // connection cannot go on.
    using ServeOne = std::function<bool(httplib::Stream&, bool closeConnection, bool& connectionClosed)>;
    using Notice = std::function<void(const std::string&)>;

    ConnectionFront(FrontOptions options, ServeOne serve, Notice notice);
    ~ConnectionFront();
    ConnectionFront(const ConnectionFront&) = delete;
    ConnectionFront& operator=(const ConnectionFront&) = delete;

    Status listen();  // binds the address; port() then tells the port
    int port() const { return port_; }
    void start();
    void stop();

    // Called from inside a request: the connection closes after this answer, because part of
    // the request was left unread.
    static void CloseAfterReply();
    // Called from inside a request: asks whether its client hung up since (a system call, for
    // statements that run long to ask now and then). Empty outside a request, and for a client
    // that closed its sending side on purpose after its request: it still waits for the answer.
    static std::function<bool()> HangupCheck();

private:
    using ConnPtr = std::shared_ptr<ClientConnection>;
    using Clock = std::chrono::steady_clock;
    enum class Linger { Next, Later, Gone };

    void run();
    void acceptAll();
    void refuse(const ConnPtr& c, int status, const char* reason, const std::string& body);
    void adopt(const ConnPtr& c);
    void onReadable(const ConnPtr& c);
    void tryDispatch(const ConnPtr& c, bool now = false);
    void post(const ConnPtr& c);
    void expire();
    bool closeOldestIdle();
    bool closeOldestOf(const std::string& peer);
    void forget(const ConnPtr& c);  // leaves the watched set (not closed)
    void serve(const ConnPtr& c);   // on a worker
    Linger linger(ClientConnection& c);
    void handBack(const ConnPtr& c);
    void finish(const ConnPtr& c, bool drain);
    void closeConnection(ClientConnection& c);
    const std::string* queuedBusy(std::string_view bytes) const;  // a line's request: its answer
    void leaveLine(const ConnPtr& c);
    // The connections a freed place went to: each now holds it (the member named) and is served.
    void serveGranted(const std::vector<ConnPtr>& granted, bool ClientConnection::*holds);
    // False when the request now waits in its session's line (from any thread).
    bool takeSessionPlace(const ConnPtr& c);
    void leaveSessionLine(const ConnPtr& c);
    void closeWaiting();  // at the stop
    void tellWaiting(const ClientConnection& c, std::string_view head) const;
    void endLineWaits(Clock::time_point now);
    size_t countOf(const std::string& peer);
    void noteRefusal(const char* what);  // a refusal, in the log now and then with their count

    FrontOptions options_;
    ServeOne serve_;
    Notice notice_;
    int listenFd_ = -1, epollFd_ = -1, wakeFd_ = -1;
    int port_ = 0;
    std::unique_ptr<WorkerPool> pool_;
    std::unique_ptr<RequestLine> line_;
    std::unique_ptr<SessionLine> sessionLine_;
    std::thread poller_;
    std::atomic<bool> stopping_{false};

    // Owned by the poller thread.
    std::unordered_map<int, ConnPtr> watched_;
    Clock::time_point nextExpiry_{}, acceptResume_{}, lastRefusalNotice_{};
    bool acceptPaused_ = false;
    size_t refusedSinceNotice_ = 0;

    std::mutex returnMutex_;
    std::vector<ConnPtr> returned_;

    std::mutex countMutex_;
    std::unordered_map<std::string, size_t> perAddress_;
    size_t total_ = 0;
};

}  // namespace qv::server
