#pragma once
// A bare TCP connection to the server, for requests no well-behaved client sends: half a head,
// a body that never comes, a stream of chunks. Reads and writes never block for long.
#include <chrono>
#include <string>
#include <string_view>

namespace qv::test {

class RawSocket {
public:
    // Connects to 127.0.0.1:port from the loopback address `local` (a connection refused or
    // reset leaves it unconnected).
    explicit RawSocket(int port, const std::string& local = "127.0.0.1");
    ~RawSocket();
    RawSocket(RawSocket&& o) noexcept : fd_(o.fd_), received_(std::move(o.received_)) { o.fd_ = -1; }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool connected() const { return fd_ >= 0; }
    // Sends all of it (waiting at most a few seconds); false when the connection failed.
    bool send(std::string_view data);
    // Sends what the socket takes now; the bytes sent, or -1 when the connection failed.
    long sendSome(std::string_view data);
    // Something to read (or the end of the connection) within `wait`.
    bool readable(std::chrono::milliseconds wait);
    // One whole answer (head and Content-Length body) within `wait`; "" when none came.
    std::string answer(std::chrono::milliseconds wait);
    // The server closed the connection within `wait` (everything it still sent is read).
    bool closedWithin(std::chrono::milliseconds wait);
    void close();

private:
    int fd_ = -1;
    std::string received_;
};

// The head of a POST to a server method, with further header lines ("Name: value\r\n" each).
std::string MethodHead(const std::string& method, const std::string& extraHeaders);
// The status code and the "msg" of an answer's result (the text as it came, \u escapes read).
int AnswerStatus(const std::string& answer);
std::string AnswerMessage(const std::string& answer);

}  // namespace qv::test
