#pragma once
// HttpClient: the synchronous HTTP client every window and shared helper owns
// (one libcurl easy handle each, reused so the connection stays open).
//
// One request runs at a time per client; a second caller waits for the first.
// Redirects are followed here rather than by libcurl, so that the session
// cookie is only ever put on a request to the application server.
//
// The session cookie is one value for the whole process: the login's reply
// sets it, every client sends it with each request to the application server's
// host and port (UseServer in Globals.h names them) and to no other address.
// Logout and a change of server clear it. Bodies are never logged.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qv {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
    bool ok = false;        // a reply arrived (whatever its status)
    long status = 0;        // HTTP status code of the last reply
    std::string body;       // bytes of the reply body
    std::string error;      // transport error text when !ok
    std::string finalUrl;   // address of the reply after redirects
};

// The connection time-out limits the connect; the response time-out limits
// the wait for the reply: how long a request may go without a byte arriving
// (or leaving), not how long the whole transfer may take.
inline constexpr int kConnectTimeoutMs = 5000;
inline constexpr int kResponseTimeoutMs = 30000;
// The receipt entry's and the data import's detail clients carry whole receipts or batches.
inline constexpr int kDetailResponseTimeoutMs = 180000;
// A login or password change may first wait its turn for the server's password check (up to
// the server's login_wait_seconds, 30 by default).
inline constexpr int kPasswordCheckResponseTimeoutMs = 90000;

// Told of each interim reply (a 1xx status but "100 Continue") while a request waits for its
// reply, on the requesting thread.
using InterimReplyHook = std::function<void(int status)>;

class HttpClient {
public:
    explicit HttpClient(int responseTimeoutMs = kResponseTimeoutMs, int connectTimeoutMs = kConnectTimeoutMs);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void setConnectTimeout(int ms);
    void setResponseTimeout(int ms);
    int connectTimeout() const { return connectTimeoutMs_; }
    int responseTimeout() const { return responseTimeoutMs_; }
    // Off for clients that talk to other services: they neither send nor take the session cookie.
    void setUseSessionCookie(bool on) { useSessionCookie_ = on; }
    // Set between requests only (an empty hook ends it).
    void setInterimReplyHook(InterimReplyHook hook) { interimHook_ = std::move(hook); }

    // POST of a JSON text (UTF-8) with the standard headers and any extra ones.
    HttpResponse post(const std::string& url, const std::string& body, const HttpHeaders& extra = {});
    HttpResponse get(const std::string& url);

    // Prepares libcurl for the process; safe to call more than once. Call it
    // before the first thread starts (the constructor calls it too).
    static void GlobalInit();

private:
    HttpResponse perform(const std::string& url, bool isPost, const std::string& body, const HttpHeaders& extra);

    std::mutex busy_;  // one request at a time per client
    void* curl_ = nullptr;
    int connectTimeoutMs_;
    int responseTimeoutMs_;
    bool useSessionCookie_ = true;
    InterimReplyHook interimHook_;
};

// The response time-out of `http` raised to at least `ms` for the requests of a scope.
class ResponseTimeoutAtLeast {
public:
    ResponseTimeoutAtLeast(HttpClient& http, int ms) : http_(http), before_(http.responseTimeout()) {
        if (ms > before_) http.setResponseTimeout(ms);
    }
    ~ResponseTimeoutAtLeast() { http_.setResponseTimeout(before_); }
    ResponseTimeoutAtLeast(const ResponseTimeoutAtLeast&) = delete;
    ResponseTimeoutAtLeast& operator=(const ResponseTimeoutAtLeast&) = delete;

private:
    HttpClient& http_;
    int before_;
};

// The application server the session cookie belongs to; clears the cookie.
void SetSessionServer(const std::string& host, int port);
// Forgets the session cookie (logout).
void ClearSessionCookie();
// "name=value; name2=value2" as it would be sent to host:port, empty when none applies.
std::string SessionCookieFor(const std::string& host, int port);

}  // namespace qv
