#include "server/http/ServerApp.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include <malloc.h>
#include <sys/resource.h>

#include <httplib.h>

#include "server/http/BodyBudget.h"
#include "server/http/ConnectionFront.h"
#include "server/methods/Dispatcher.h"
#include "server/session/LoginThrottle.h"
#include "server/storage/PasswordHash.h"
#include "server/http/RequestHead.h"
#include "server/http/ServerLog.h"
#include "server/session/Cookies.h"
#include "server/session/SessionManager.h"
#include "server/sms/SmsSender.h"
#include "server/storage/Store.h"
#include "common/Cores.h"
#include "common/TextForms.h"
#include "common/protocol/Methods.h"

namespace qv::server {

namespace {
constexpr const char* kEndpoint = R"(/QRVSrv/22\.2/TServerMethods1/([A-Za-z0-9_]{1,64})/)";
constexpr const char* kJson = "application/json; charset=utf-8";
constexpr std::string_view kEndpointPrefix = "/QRVSrv/22.2/TServerMethods1/";
constexpr const char* kBusy = "服务器连接数已满，请稍后再试！";
constexpr const char* kSessionBusy = "您同时发出的请求太多，服务器正忙，请稍后再试！";

// The methods that carry files or many rows: only they may send bodies up to the large limit.
bool CarriesBulk(std::string_view method) {
    for (const char* m : {qv::method::kPostFile, qv::method::kPrintStyleFile, qv::method::kInputData,
                          qv::method::kInputFile, qv::method::kEditBill, qv::method::kEditMulit})
        if (method == m) return true;
    return false;
}

// The method a request path names ("" for any other path).
std::string MethodOfPath(std::string_view path) {
    if (path.substr(0, kEndpointPrefix.size()) != kEndpointPrefix) return {};
    path.remove_prefix(kEndpointPrefix.size());
    if (path.empty() || path.back() != '/') return {};
    return std::string(path.substr(0, path.size() - 1));
}

// A request whose body or answer passed this leaves memory behind that its worker's allocator
// keeps: after the answer the allocator gives its free pages back.
constexpr size_t kTrimAfter = 1 << 20;
thread_local bool tLargeRequest = false;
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

// cpp-httplib's request processing over the streams of the connection front.
class HttpCore : public httplib::Server {
public:
    bool serveOne(httplib::Stream& stream, bool closeConnection, bool& connectionClosed) {
        return process_request(stream, closeConnection, connectionClosed, nullptr);
    }
};

struct ServerApp::Impl {
    std::unique_ptr<Store> store;
    std::unique_ptr<SessionManager> sessions;
    std::unique_ptr<LoginThrottle> throttle;
    std::unique_ptr<Services> services;
    MethodRegistry registry = MethodRegistry::Standard();
    std::unique_ptr<Dispatcher> dispatcher;
    ServerLog log;
    HttpCore http;
    std::unique_ptr<ConnectionFront> front;
    std::unique_ptr<SmsSender> sms;
    size_t bodyLimit = 0;       // the methods that carry files or many rows
    size_t smallBodyLimit = 0;  // every other method
    std::unique_ptr<BodyBudget> budget;
    size_t bodyMinBytes = 0;    // a body brings at least this many bytes …
    std::chrono::milliseconds bodyWindow{10000};  // … in each such window
    int port = 0;
    std::vector<std::string> notices;
    size_t checkPlaces = 1, checkShare = 1;  // password checks on workers at once, per address

    void receive(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
    size_t limitOf(const std::string& method) const { return CarriesBulk(method) ? bodyLimit : smallBodyLimit; }
    bool refusedByHead(const httplib::Request& req, const std::string& method, bool bodyFollows, httplib::Response& res);
    // Takes the body: the dispatcher lets it go once parsed.
    void handle(const httplib::Request& req, std::string&& body, httplib::Response& res);
    void configure();
    void startSmsSender();
    FrontOptions frontOptions(const ServerOptions& options);
};

namespace {

// An answer after which the connection closes: part of the request was left unread.
void CloseWith(httplib::Response& res, int status) {
    res.status = status;
    res.set_header("Connection", "close");
    ConnectionFront::CloseAfterReply();
}

bool HasBody(const httplib::Request& req) {
    return req.has_header("Transfer-Encoding") ||
           (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
}

int64_t Setting(const Settings& s, const char* key, int64_t low, int64_t high) {
    return std::clamp<int64_t>(s.number(key), low, high);
}

}  // namespace

// A refusal that does not depend on the body (no live session for a method that needs one) is
// answered before any byte of the body is read, and a connection with a body still to come
// closes: the body costs nothing.
bool ServerApp::Impl::refusedByHead(const httplib::Request& req, const std::string& method, bool bodyFollows,
                                    httplib::Response& res) {
    auto headers = [&req](const std::string& name) { return req.get_header_value(name); };
    std::optional<DispatchResult> r = dispatcher->refuseByHead(method, headers);
    if (!r) return false;
    res.body = std::move(r->body);
    res.set_header("Content-Type", kJson);
    if (bodyFollows) CloseWith(res, 200);
    // One short line: the header and the answer are cut like every value from outside.
    log.info(req.remote_addr + ":" + std::to_string(req.remote_port) + " " + method + " " +
             ServerLog::Cut(req.get_header_value("Content-Length"), 20) + "B unread msg=" + ServerLog::Cut(r->outcome, 160));
    return true;
}

// Every body is counted while it arrives, whatever its framing (length, chunks, compression):
// past the method's limit, past what all bodies together may hold, or when it comes too slowly,
// the request is refused at once and the rest of it is never read.
void ServerApp::Impl::receive(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    const std::string method = req.matches[1];
    const size_t limit = limitOf(method);
    const bool chunked = req.has_header("Transfer-Encoding");
    std::optional<uint64_t> length;
    if (req.has_header("Content-Length")) {
        const std::string text = req.get_header_value("Content-Length");
        const AnnouncedBody announced = ReadAnnouncedBody("\r\nContent-Length: " + text + "\r\n");
        if (!announced.length) return CloseWith(res, 400);
        length = announced.length;
    }
    if (refusedByHead(req, method, chunked || (length && *length > 0), res)) return;
    if (!chunked && length && *length > limit) return CloseWith(res, 413);
    std::string body;
    size_t bodyBytes = 0;
    // A request without a length or chunks has no body (it is not read up to the end of the
    // connection).
    if (chunked || (length && *length > 0)) {
        // The announced length is held from the start: a body that cannot have its share waits
        // for nothing and takes nothing from those already coming.
        BodyBudget::Claim claim(*budget);
        if (!chunked && !claim.cover(static_cast<size_t>(*length))) return CloseWith(res, 503);
        if (!chunked) body.reserve(static_cast<size_t>(*length));
        BodyPace pace(bodyMinBytes, bodyWindow);
        int refused = 0;
        const bool complete = reader([&](const char* data, size_t n) {
            if (n > limit - body.size()) refused = 413;
            else if (!claim.cover(body.size() + n)) refused = 503;
            else if (!pace.add(n)) refused = 408;
            if (refused) return false;
            body.append(data, n);
            return true;
        });
        if (refused) return CloseWith(res, refused);
        if (!complete) return CloseWith(res, 400);
        bodyBytes = body.capacity();
        handle(req, std::move(body), res);
    } else {
        handle(req, std::move(body), res);
    }
    if (bodyBytes > kTrimAfter || res.body.size() > kTrimAfter) tLargeRequest = true;
}

void ServerApp::Impl::handle(const httplib::Request& req, std::string&& body, httplib::Response& res) {
    const auto t0 = std::chrono::steady_clock::now();
    const size_t bodySize = body.size();
    const std::string method = req.matches[1];
    auto headers = [&req](const std::string& name) { return req.get_header_value(name); };
    const std::string client = req.remote_addr + ":" + std::to_string(req.remote_port);
    DispatchResult r = dispatcher->handle(method, std::move(body), headers, client, ConnectionFront::HangupCheck());
    for (const auto& c : r.setCookies) res.set_header("Set-Cookie", c);
    // The body moves into the response: a whole read's reply is too large to copy.
    res.body = std::move(r.body);
    res.set_header("Content-Type", kJson);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // Members come from whoever sent the request: only a short prefix of each is written, and a
    // request refused for want of a session gets one short line without any member.
    if (r.outcome == kSessionExpired) {
        log.info(client + " " + method + " 未登录已拒绝 " + std::to_string(bodySize) + "B");
    } else {
        std::string line = client + " " + method + " acc=" + ServerLog::Cut(r.accountId) +
                           " op=" + ServerLog::Cut(r.opId) + " " + std::to_string(ms) + "ms " +
                           std::to_string(bodySize) + "B";
        line += r.outcome.empty() ? " ok" : " msg=" + ServerLog::Cut(r.outcome, 160);
        log.info(line);
    }
    if (!r.internalError.empty()) log.error(client + " " + method + " " + ServerLog::Cut(r.internalError, 240));
}

void ServerApp::Impl::configure() {
    const Settings& settings = store->settings();
    http.set_keep_alive_max_count(std::numeric_limits<int>::max());
    http.set_keep_alive_timeout(Setting(settings, "keepalive_seconds", 1, 3600));
    const int64_t limitMb = Setting(settings, "body_limit_mb", 1, 1 << 20);
    const int64_t smallLimitMb = std::min(limitMb, Setting(settings, "body_limit_other_mb", 1, 1 << 20));
    bodyLimit = static_cast<size_t>(limitMb) * 1024 * 1024;
    smallBodyLimit = static_cast<size_t>(smallLimitMb) * 1024 * 1024;
    budget = std::make_unique<BodyBudget>(static_cast<size_t>(Setting(settings, "body_buffer_total_mb", 1, 1 << 20)) << 20);
    bodyMinBytes = static_cast<size_t>(Setting(settings, "body_min_rate_kb", 0, 1 << 20)) * 1024;
    bodyWindow = std::chrono::seconds(Setting(settings, "body_timeout_seconds", 1, 3600));
    bodyMinBytes *= static_cast<size_t>(std::chrono::duration_cast<std::chrono::seconds>(bodyWindow).count());
    http.set_payload_max_length(bodyLimit);

    http.Post(kEndpoint, [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        receive(req, res, reader);
    });
    // Everything else is answered before any body is read.
    http.Post(".*", [](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader&) {
        if (HasBody(req)) CloseWith(res, 404);
        else res.status = 404;
    });
    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "POST") return httplib::Server::HandlerResponse::Unhandled;
        if (HasBody(req)) CloseWith(res, 405);
        else res.status = 405;
        return httplib::Server::HandlerResponse::Handled;
    });
    // A client that waits for leave to send its body is refused as early, and sends nothing.
    http.set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
        const std::string method = MethodOfPath(req.path);
        if (!method.empty() && refusedByHead(req, method, true, res)) {
            // This answer leaves the library without its length: it is said here.
            res.set_header("Content-Length", std::to_string(res.body.size()));
            return 200;
        }
        const AnnouncedBody announced = ReadAnnouncedBody("\r\nContent-Length: " + req.get_header_value("Content-Length") + "\r\n");
        if (announced.length && *announced.length > limitOf(method)) {
            CloseWith(res, 413);
            return 413;
        }
        return 100;
    });
    http.set_error_handler(httplib::Server::HandlerWithResponse(
        [this, limitMb, smallLimitMb](const httplib::Request& req, httplib::Response& res) {
        std::string msg;
        if (res.status == 413)
            msg = "请求内容超过服务器允许的大小（" +
                  std::to_string(CarriesBulk(MethodOfPath(req.path)) ? limitMb : smallLimitMb) + "MB）！";
        else if (res.status == 503) msg = kBusy;
        else if (res.status == 408) msg = "请求内容发送得太慢，服务器已停止接收！";
        else if (res.status == 404 || res.status == 405) msg = "请求地址不正确：" + req.path;
        else if (res.status == 400) msg = "请求内容不完整或格式不正确，服务器无法处理！";
        else msg = "请求无法处理（HTTP " + std::to_string(res.status) + "）！";
        res.set_content(Dispatcher::MessageReply(msg), kJson);
        log.info(req.remote_addr + " " + ServerLog::Cut(req.method, 16) + " " + ServerLog::Cut(req.path, 96) + " HTTP " +
                 std::to_string(res.status) + " " + ServerLog::Cut(msg, 240));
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
        log.error(req.remote_addr + " " + ServerLog::Cut(req.path, 96) + " " + ServerLog::Cut(what, 240));
        res.status = 200;
        res.set_content(Dispatcher::MessageReply("服务器处理请求时出错，请稍后重试！"), kJson);
    });
}

FrontOptions ServerApp::Impl::frontOptions(const ServerOptions& options) {
    const Settings& settings = store->settings();
    FrontOptions o;
    o.host = options.host;
    o.port = options.port;
    o.threads = static_cast<size_t>(Setting(settings, "http_threads", 4, 1024));
    o.backlog = static_cast<int>(Setting(settings, "listen_backlog", 16, 65535));
    o.maxConnections = static_cast<size_t>(Setting(settings, "max_connections", 16, 1 << 20));
    o.perAddress = static_cast<size_t>(Setting(settings, "max_connections_per_address", 1, 1 << 20));
    // The connections must fit in the file handles, beside the data files, the log and a margin.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        const size_t room = files.rlim_cur > 512 ? static_cast<size_t>(files.rlim_cur) - 256 : 256;
        if (o.maxConnections > room) {
            notices.push_back("可用的文件句柄只够" + std::to_string(room) + "个连接（max_connections为" +
                              std::to_string(o.maxConnections) + "）");
            o.maxConnections = room;
        }
    }
    o.keepAlive = std::chrono::seconds(Setting(settings, "keepalive_seconds", 1, 3600));
    o.headerTimeout = std::chrono::seconds(Setting(settings, "header_timeout_seconds", 1, 3600));
    o.stream.readIdle = std::chrono::seconds(Setting(settings, "body_timeout_seconds", 1, 3600));
    o.stream.writeIdle = std::chrono::seconds(Setting(settings, "send_timeout_seconds", 1, 3600));
    o.busyReply = Dispatcher::MessageReply(kBusy);
    o.headTooLarge = Dispatcher::MessageReply("请求头太长，服务器无法处理！");
    // Logins and password changes wait for their hash in the front's line, not on a worker.
    Json refused = Json::object();
    refused["myresult"] = "2";  // the login dialog reads the text only after it
    refused["msg"] = kHashingBusy;
    const std::string prefix(kEndpointPrefix);
    // A logout checks no password.
    const auto logout = [](std::string_view body) {
        const Json j = Json::parse(body.begin(), body.end(), nullptr, false);
        return j.is_object() && MemberInteger(j, "loginstatus") == -1;
    };
    o.queued = {{prefix + qv::method::kLoginUser + "/", Dispatcher::ReplyText(refused), logout},
                {prefix + qv::method::kLoginPwd + "/", Dispatcher::MessageReply(kHashingBusy), {}}};
    o.linePlaces = checkPlaces;
    o.lineShare = checkShare;
    o.lineWait = std::chrono::seconds(Setting(settings, "login_wait_seconds", 0, 3600));
    // One session holds at most a quarter of the workers, and no more than half the cores: an
    // operator whose requests are slow (or many at once) leaves the rest of both to the others.
    // Its further requests wait as long as a request may run.
    o.sessionOf = [](std::string_view head) { return CookieValue(HeaderValue(head, "Cookie").value_or(""), kSessionCookie); };
    const size_t cores = UsableCores();
    o.sessionShare = std::max<size_t>(2, std::min(o.threads / 4, cores / 2));
    o.sessionWait = std::chrono::seconds(Setting(settings, "query_timeout_seconds", 1, 86400));
    o.sessionBusy = Dispatcher::MessageReply(kSessionBusy);
    o.lineNoticeHeader = qv::method::kQueueNoticeHeader;
    return o;
}

// Queued messages leave the machine only when a gateway is configured.
void ServerApp::Impl::startSmsSender() {
    const std::string url = store->settings().text("sms_gateway_url");
    if (url.empty()) return;
    SmsSenderOptions o;
    o.gatewayUrl = url;
    sms = std::make_unique<SmsSender>(*store, o, [this](const std::string& line) { log.info(line); });
    if (Status s = sms->start(); !s) {
        sms.reset();
        log.error(s.message());
        notices.push_back(s.message());
        return;
    }
    // The address may name an account in it: only the scheme and host are written.
    if (auto a = ParseGatewayAddress(url)) log.info("短信发送已启动，网关 " + a->scheme + "://" + a->host);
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
    {
        LogLimits limits;
        limits.maxBytes = static_cast<uint64_t>(Setting(m.store->settings(), "log_max_mb", 1, 1 << 20)) * 1024 * 1024;
        limits.keepFiles = static_cast<int>(Setting(m.store->settings(), "log_keep_files", 0, 1000));
        m.log.open(m.store->dataDir() / "server.log", limits);
    }
    m.sessions = std::make_unique<SessionManager>(m.store->system(), m.store->settings());
    if (Status s = m.sessions->load(); !s) return s;
    const Settings& settings = m.store->settings();
    m.throttle = std::make_unique<LoginThrottle>(static_cast<int>(settings.number("login_max_failures")),
                                                 std::chrono::seconds(Setting(settings, "login_lock_seconds", 1, 86400)),
                                                 std::chrono::seconds(Setting(settings, "login_lock_max_seconds", 1, 86400 * 30)));
    m.services = std::make_unique<Services>(Services{*m.store, *m.sessions, *m.throttle});
    m.dispatcher = std::make_unique<Dispatcher>(*m.services, m.registry);
    m.notices = m.store->notices();
    // A password check waits for its hash on a worker: at most twice the hashes at once hold
    // workers (one hashing, one ready for the next slot), so most workers always stay for the
    // others; the rest wait in the front's line, holding no worker.
    const int hashing = static_cast<int>(Setting(settings, "password_hash_parallel", 0, 64));
    const int threads = static_cast<int>(Setting(settings, "http_threads", 4, 1024));
    const int running = std::min(hashing > 0 ? hashing : DefaultPasswordHashingParallel(), threads / 2);
    const int reserved = std::max(2, threads / 8);
    const int share = std::max(2, running);
    SetPasswordHashingLimits(running, std::max(0, threads - reserved - running), share);
    m.checkPlaces = static_cast<size_t>(std::max(1, std::min(2 * running, threads - reserved)));
    m.checkShare = static_cast<size_t>(share);
    m.configure();

    m.front = std::make_unique<ConnectionFront>(
        m.frontOptions(options),
        [this](httplib::Stream& s, bool close, bool& closed) {
            const bool ok = impl_->http.serveOne(s, close, closed);
            // Request and answer are gone now: what they took goes back to the system.
            if (tLargeRequest) {
                tLargeRequest = false;
                ::malloc_trim(0);
            }
            return ok;
        },
        [this](const std::string& line) { impl_->log.info(line); });
    if (Status s = m.front->listen(); !s) {
        m.front.reset();
        if (options.port == 0) return Status::Error("无法监听地址：" + options.host + "（" + s.message() + "）");
        return Status::Error("无法监听地址：" + options.host + ":" + std::to_string(options.port) +
                             "（端口可能已被占用）");
    }
    m.port = m.front->port();
    m.log.info("服务器启动，监听 " + options.host + ":" + std::to_string(m.port) + "，数据文件夹 " +
               m.store->dataDir().string());
    m.front->start();
    m.startSmsSender();
    return Status::Ok();
}

int ServerApp::port() const { return impl_->port; }

const std::filesystem::path& ServerApp::dataDir() const { return impl_->store->dataDir(); }

std::vector<std::string> ServerApp::notices() const { return impl_->notices; }

void ServerApp::stop() {
    if (!impl_ || !impl_->front) return;
    impl_->sms.reset();
    impl_->front->stop();
    impl_->front.reset();
    impl_->log.info("服务器已停止");
}

}  // namespace qv::server
