#pragma once
// A small HTTP server on a loopback port for tests that need replies the real
// application server never sends (odd shapes, redirects, slow answers). Every
// request is recorded.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RecordedRequest {
    std::string method;
    std::string path;  // with the query
    std::string body;
    httplib::Headers headers;
    int remotePort = 0;
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
};

class FakeServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    enum class Connections { OneRequestEach, KeptAlive };

    // Every request not matched by `on` gets `{"result":[{"msg":""}]}`.
    explicit FakeServer(Connections connections = Connections::OneRequestEach) {
        server_.set_tcp_nodelay(true);
        // An idle kept-alive connection holds its worker, and stop() waits for every worker: with
        // the library's 5 s a test would wait that long at its end. By default one request a
        // connection, each reply saying "Connection: close", so a client never reuses one the
        // server is closing.
        if (connections == Connections::OneRequestEach) server_.set_keep_alive_max_count(1);
        auto any = [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            Handler h;
            {
                std::lock_guard lock(mutex_);
                for (auto& [prefix, handler] : handlers_)
                    if (req.path.rfind(prefix, 0) == 0) h = handler;
            }
            if (h)
                h(req, res);
            else
                res.set_content(R"({"result":[{"msg":""}]})", "application/json");
        };
        server_.Post(".*", any);
        server_.Get(".*", any);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Handler for every path that starts with prefix (the last one added wins).
    void on(const std::string& prefix, Handler h) {
        std::lock_guard lock(mutex_);
        handlers_.emplace_back(prefix, std::move(h));
    }
    // A canned JSON reply for a method path.
    void reply(const std::string& prefix, const std::string& json) {
        on(prefix, [json](const httplib::Request&, httplib::Response& res) { res.set_content(json, "application/json"); });
    }
    std::vector<RecordedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    RecordedRequest last() const {
        std::lock_guard lock(mutex_);
        return requests_.empty() ? RecordedRequest{} : requests_.back();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    void record(const httplib::Request& req) {
        RecordedRequest r;
        r.method = req.method;
        r.path = req.target.empty() ? req.path : req.target;
        r.body = req.body;
        r.headers = req.headers;
        r.remotePort = req.remote_port;
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(r));
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, Handler>> handlers_;
    std::vector<RecordedRequest> requests_;
};

// A loopback port that nothing listens on (connections are refused).
int ClosedPort();

// A loopback port that accepts connections (the kernel's backlog) but never
// answers: a server that is stopped in its tracks.
class StalledListener {
public:
    StalledListener();
    ~StalledListener();
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};
