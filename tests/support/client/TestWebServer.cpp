/*
 * Answers HTTP GETs on loopback from a map of paths that the test can change while the server
 * runs. The constructor starts the listening thread; each request then looks up its path and sends
 * the stored status, redirect and body, or a 404. One mutex guards both the map and the release
 * flag, on which a partly sent body waits.
 */
#include "tests/support/client/TestWebServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace qv::upgrade::testing {

TestWebServer::TestWebServer() : server_(std::make_unique<httplib::Server>()) {
    server_->set_tcp_nodelay(true);
    server_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(req.path);
        if (it == entries_.end()) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.status = it->second.status;
        if (!it->second.location.empty()) res.set_header("Location", it->second.location);
        if (it->second.heldAfter == 0) {
            res.set_content(it->second.body, "application/octet-stream");
            return;
        }
        // Copied because the provider runs after this handler has returned and dropped the lock,
        // when the entry may already be replaced. With 10 bytes held after 4, the first call sends
        // 4 bytes; the next, at offset 4, waits and then sends the other 6.
        const std::string body = it->second.body;
        const std::size_t held = it->second.heldAfter;
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [this, body, held](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset == held) {
                                         std::unique_lock wait(mutex_);
                                         released_.wait(wait, [this] { return release_; });
                                     }
                                     const std::size_t end = offset < held ? held : body.size();
                                     return sink.write(body.data() + offset, end - offset);
                                 });
    });
    // Binding before the thread starts means port_ is known by the time the constructor returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TestWebServer::~TestWebServer() {
    // A provider still waiting for the flag would keep the listening thread from ending, and
    // join() would hang.
    Release();
    server_->stop();
    thread_.join();
}

void TestWebServer::Put(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    entries_[path] = Entry{200, std::move(body), {}};
}

void TestWebServer::PutHeld(const std::string& path, std::string body, std::size_t heldAfter) {
    std::lock_guard lock(mutex_);
    // All held paths share this flag, so an earlier Release() has to be undone or the new body
    // would not stop.
    release_ = false;
    entries_[path] = Entry{200, std::move(body), {}, heldAfter};
}

void TestWebServer::Release() {
    {
        std::lock_guard lock(mutex_);
        release_ = true;
    }
    released_.notify_all();
}

void TestWebServer::Redirect(const std::string& path, std::string location) {
    std::lock_guard lock(mutex_);
    entries_[path] = Entry{302, {}, std::move(location)};
}

void TestWebServer::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::string TestWebServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int ClosedTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    // The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads it
    // back; 0 is returned if either call fails.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);  // bound but never listening, and now closed: connections are refused
    return port;
}

}  // namespace qv::upgrade::testing
