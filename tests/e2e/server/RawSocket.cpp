#include "tests/e2e/server/RawSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace qv::test {

namespace {

using Clock = std::chrono::steady_clock;

int Millis(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Length of a whole answer at the start of `bytes` (0 while incomplete).
size_t WholeAnswer(const std::string& bytes) {
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    size_t length = 0;
    const size_t at = bytes.find("Content-Length: ");
    if (at != std::string::npos && at < end) length = std::strtoul(bytes.c_str() + at + 16, nullptr, 10);
    return bytes.size() >= end + 4 + length ? end + 4 + length : 0;
}

}  // namespace

RawSocket::RawSocket(int port, const std::string& local) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, local.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    fd_ = fd;
}

RawSocket::~RawSocket() { close(); }

void RawSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

long RawSocket::sendSome(std::string_view data) {
    if (fd_ < 0) return -1;
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n >= 0) return n;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

bool RawSocket::send(std::string_view data) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!data.empty()) {
        const long n = sendSome(data);
        if (n < 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
        if (data.empty()) break;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, Millis(until)) <= 0) return false;
    }
    return true;
}

bool RawSocket::readable(std::chrono::milliseconds wait) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

std::string RawSocket::answer(std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    for (;;) {
        if (const size_t n = WholeAnswer(received_)) {
            std::string out = received_.substr(0, n);
            received_.erase(0, n);
            return out;
        }
        if (fd_ < 0) return {};
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, Millis(until)) <= 0) return {};
        char buf[16384];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n > 0) received_.append(buf, static_cast<size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR)) close();
    }
}

bool RawSocket::closedWithin(std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    while (fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, Millis(until)) <= 0) return false;
        char buf[16384];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n > 0) received_.append(buf, static_cast<size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR)) close();
    }
    return true;
}

std::string MethodHead(const std::string& method, const std::string& extraHeaders) {
    return "POST /QRVSrv/22.2/TServerMethods1/" + method +
           "/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json;UTF-8;\r\n"
           "DSAuthUser: Iftcbt_Jqtdw\r\nDSAuthPassword: Tab_Visit478\r\n" +
           extraHeaders + "\r\n";
}

int AnswerStatus(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 ", 0) != 0) return 0;
    return std::atoi(answer.c_str() + 9);
}

std::string AnswerMessage(const std::string& answer) {
    const size_t end = answer.find("\r\n\r\n");
    if (end == std::string::npos) return "<no answer>";
    const auto j = nlohmann::json::parse(answer.substr(end + 4), nullptr, false);
    if (!j.is_object() || !j.contains("result") || !j["result"].is_array() || j["result"].empty() ||
        !j["result"][0].contains("msg"))
        return "<no msg>";
    return j["result"][0]["msg"].get<std::string>();
}

}  // namespace qv::test
