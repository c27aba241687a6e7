#include "server/http/ServerApp.h"

#include <chrono>
#include <limits>

#include <sys/socket.h>

#include <httplib.h>

#include "server/methods/Dispatcher.h"
#include "server/session/LoginThrottle.h"
#include "server/http/ServerLog.h"
#include "server/session/SessionManager.h"
#include "server/storage/Store.h"
#include "common/TextForms.h"

namespace qv::server {

namespace {
constexpr const char* kEndpoint = R"(/QRVSrv/22\.2/TServerMethods1/([A-Za-z0-9_]{1,64})/)";
constexpr const char* kJson = "application/json; charset=utf-8";
}  // namespace

bool ParseListen(const std::string& text, std::string* host, int* port) {
    std::string_view t = Trim(text);
    std::string h = "127.0.0.1";
    std::string_view p = t;
    if (size_t colon = t.rfind(':'); colon != std::string_view::npos) {
        h = std::string(t.substr(0, colon));
        p = t.substr(colon + 1);
        if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
        if (h.empty()) h = "127.0.0.1";
    }
    auto n = ParseInt(p);
    if (!n || *n < 0 || *n > 65535) return false;
    *host = h;
    *port = static_cast<int>(*n);
    return true;
}

struct ServerApp::Impl {
    std::unique_ptr<Store> store;
    std::unique_ptr<SessionManager> sessions;
    std::unique_ptr<LoginThrottle> throttle;
    std::unique_ptr<Services> services;
    MethodRegistry registry = MethodRegistry::Standard();
    std::unique_ptr<Dispatcher> dispatcher;
    ServerLog log;
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::vector<std::string> notices;

    void handle(const httplib::Request& req, httplib::Response& res);
    void configure();
};

void ServerApp::Impl::handle(const httplib::Request& req, httplib::Response& res) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string method = req.matches[1];
    auto headers = [&req](const std::string& name) { return req.get_header_value(name); };
    const std::string client = req.remote_addr + ":" + std::to_string(req.remote_port);
    DispatchResult r = dispatcher->handle(method, req.body, headers, client);
    for (const auto& c : r.setCookies) res.set_header("Set-Cookie", c);
    res.set_content(r.body, kJson);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    std::string line = client + " " + method + " acc=" + r.accountId + " op=" + r.opId + " " + std::to_string(ms) +
                       "ms " + std::to_string(req.body.size()) + "B";
    line += r.outcome.empty() ? " ok" : " msg=" + r.outcome;
    log.info(line);
    if (!r.internalError.empty()) log.error(client + " " + method + " " + r.internalError);
}

void ServerApp::Impl::configure() {
    const Settings& settings = store->settings();
    const int64_t threads = std::max<int64_t>(4, settings.number("http_threads"));
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // Without it every keep-alive request waits for the peer's delayed acknowledgement.
    http.set_tcp_nodelay(true);
    // The library's default (SO_REUSEPORT) would let a second server take the same port and
    // share its requests; SO_REUSEADDR alone only allows a quick restart.
    http.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_keep_alive_max_count(std::numeric_limits<int>::max());
    http.set_keep_alive_timeout(std::max<int64_t>(1, settings.number("keepalive_seconds")));
    http.set_read_timeout(60, 0);
    http.set_write_timeout(60, 0);
    const int64_t limitMb = std::max<int64_t>(1, settings.number("body_limit_mb"));
    http.set_payload_max_length(static_cast<size_t>(limitMb) * 1024 * 1024);

    http.Post(kEndpoint, [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    http.set_error_handler(httplib::Server::HandlerWithResponse(
        [this, limitMb](const httplib::Request& req, httplib::Response& res) {
        std::string msg;
        if (res.status == 413) msg = "请求内容超过服务器允许的大小（" + std::to_string(limitMb) + "MB）！";
        else if (res.status == 404 || res.status == 405) msg = "请求地址不正确：" + req.path;
        else msg = "请求无法处理（HTTP " + std::to_string(res.status) + "）！";
        res.set_content(Dispatcher::MessageReply(msg), kJson);
        log.info(req.remote_addr + " " + req.method + " " + req.path + " HTTP " + std::to_string(res.status) + " " + msg);
        return httplib::Server::HandlerResponse::Handled;
    }));
    http.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "未知错误";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        log.error(req.remote_addr + " " + req.path + " " + what);
        res.status = 200;
        res.set_content(Dispatcher::MessageReply("服务器处理请求时出错，请稍后重试！"), kJson);
    });
}

ServerApp::ServerApp() : impl_(std::make_unique<Impl>()) {}

ServerApp::~ServerApp() { stop(); }

Status ServerApp::start(const ServerOptions& options) {
    StoreOptions so;
    so.dataDir = options.dataDir;
    so.adminPassword = options.adminPassword;
    if (options.configFile)
        if (Status s = ConfigFile::Read(*options.configFile, &so.config); !s) return s;
    if (Status s = Store::Open(so, &impl_->store); !s) return s;
    Impl& m = *impl_;
    m.log.open(m.store->dataDir() / "server.log");
    m.sessions = std::make_unique<SessionManager>(m.store->system(), m.store->settings());
    if (Status s = m.sessions->load(); !s) return s;
    const Settings& settings = m.store->settings();
    m.throttle = std::make_unique<LoginThrottle>(static_cast<int>(settings.number("login_max_failures")),
                                                 std::chrono::seconds(settings.number("login_lock_seconds")));
    m.services = std::make_unique<Services>(Services{*m.store, *m.sessions, *m.throttle});
    m.dispatcher = std::make_unique<Dispatcher>(*m.services, m.registry);
    m.notices = m.store->notices();
    m.configure();

    if (options.port == 0) {
        m.port = m.http.bind_to_any_port(options.host);
        if (m.port <= 0) return Status::Error("无法监听地址：" + options.host);
    } else {
        if (!m.http.bind_to_port(options.host, options.port))
            return Status::Error("无法监听地址：" + options.host + ":" + std::to_string(options.port) +
                                 "（端口可能已被占用）");
        m.port = options.port;
    }
    m.log.info("服务器启动，监听 " + options.host + ":" + std::to_string(m.port) + "，数据文件夹 " +
               m.store->dataDir().string());
    m.thread = std::thread([this] { impl_->http.listen_after_bind(); });
    return Status::Ok();
}

int ServerApp::port() const { return impl_->port; }

const std::filesystem::path& ServerApp::dataDir() const { return impl_->store->dataDir(); }

std::vector<std::string> ServerApp::notices() const { return impl_->notices; }

void ServerApp::stop() {
    if (!impl_) return;
    if (impl_->thread.joinable()) {
        impl_->http.stop();
        impl_->thread.join();
        impl_->log.info("服务器已停止");
    }
}

}  // namespace qv::server
