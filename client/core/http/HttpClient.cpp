/*
 * Sends requests over one libcurl handle per client and keeps the session cookie they share. post
 * and get both run through perform, which holds the client's lock, sets the handle up afresh for
 * each hop and blocks until libcurl is done. During a hop the callbacks fill a Transfer:
 * WriteHeader gathers cookies, WriteBody the body, and WatchIdle ends a hop that has gone quiet.
 * The cookie jar has a mutex of its own and takes nothing until SetSessionServer has named a host.
 * Transport failures come back as text in HttpResponse::error.
 */
#include "client/core/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace qv {

namespace {

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for a negative char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Returns a view into the caller's text, which must outlive it. Line ends are cut only at the
// back, where header lines carry them.
std::string_view TrimView(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Host (lower case) and port of a URL; false when it cannot be parsed.
bool UrlHostPort(const std::string& url, std::string& host, int& port) {
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = false;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* h = nullptr;
        char* p = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_PORT, &p, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            host = LowerAscii(h);
            port = std::atoi(p);
            ok = true;
        }
        curl_free(h);
        curl_free(p);
    }
    curl_url_cleanup(u);
    return ok;
}

// ---- the process-wide session cookie ----
struct CookieJar {
    // Guards the fields below; IsSessionOrigin expects its caller to hold it.
    std::mutex mutex;
    std::string host;  // lower case; empty: no server chosen
    int port = 0;
    // In order of first arrival, each name once, as AbsorbSetCookie replaces the value of a known
    // name.
    std::vector<std::pair<std::string, std::string>> cookies;
};

CookieJar& Jar() {
    static CookieJar jar;
    return jar;
}

// Compares exactly, so `host` must already be in lower case.
bool IsSessionOrigin(const CookieJar& jar, const std::string& host, int port) {
    return !jar.host.empty() && jar.host == host && jar.port == port;
}

// Takes one Set-Cookie value ("name=value; Path=/; Max-Age=0 …") from host:port.
void AbsorbSetCookie(const std::string& host, int port, std::string_view line) {
    // "sid=ab12; Path=/; Max-Age=0" splits into the pair "sid=ab12" and the attributes "path=/"
    // and "max-age=0"; the last one marks it expired, so sid is removed from the jar. Without a
    // semicolon the whole line is the pair.
    const size_t semi = line.find(';');
    std::string_view pair = TrimView(line.substr(0, semi));
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0) return;
    const std::string name(TrimView(pair.substr(0, eq)));
    const std::string value(TrimView(pair.substr(eq + 1)));
    bool expired = false;
    std::string_view attrs = semi == std::string_view::npos ? std::string_view{} : line.substr(semi + 1);
    while (!attrs.empty()) {
        const size_t next = attrs.find(';');
        const std::string attr = LowerAscii(TrimView(attrs.substr(0, next)));
        // Max-Age is the only attribute looked at; Path, Domain, Expires and the rest have no
        // effect.
        if (attr.rfind("max-age=", 0) == 0) {
            const std::string n = attr.substr(8);
            if (!n.empty() && (n[0] == '-' || std::atol(n.c_str()) <= 0)) expired = true;
        }
        if (next == std::string_view::npos) break;
        attrs.remove_prefix(next + 1);
    }
    CookieJar& jar = Jar();
    std::lock_guard lock(jar.mutex);
    // Checked under the lock, because SetSessionServer may have named another server while the
    // request was running.
    if (!IsSessionOrigin(jar, host, port)) return;
    auto it = std::find_if(jar.cookies.begin(), jar.cookies.end(), [&](const auto& c) { return c.first == name; });
    // An empty value deletes the cookie just as an expired one does.
    if (expired || value.empty()) {
        if (it != jar.cookies.end()) jar.cookies.erase(it);
        return;
    }
    if (it != jar.cookies.end())
        it->second = value;
    else
        jar.cookies.emplace_back(name, value);
}

using Clock = std::chrono::steady_clock;

// A length announced beyond this is not reserved ahead; the body then grows as it arrives.
constexpr uint64_t kMaxReserve = uint64_t{1} << 31;

// The state of one hop. It lives on perform's stack, and the callbacks reach it through their user
// pointer.
struct Transfer {
    std::string body;
    std::vector<std::string> setCookies;
    // The response time-out: how long the transfer may go without a byte
    // moving either way. A reply that keeps coming is never cut.
    std::chrono::milliseconds idleLimit{0};
    Clock::time_point lastMoved = Clock::now();
    curl_off_t sent = 0;
    curl_off_t received = 0;
    bool idleTimedOut = false;
    const InterimReplyHook* interim = nullptr;
};

// libcurl takes any return value other than the size it passed as an error and ends the transfer.
size_t WriteBody(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->lastMoved = Clock::now();
    t->body.append(data, size * n);
    return size * n;
}

// libcurl calls it often while bytes move and about once a second while none do.
int WatchIdle(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto* t = static_cast<Transfer*>(user);
    const Clock::time_point now = Clock::now();
    // The counters are running totals, so any difference from the last call means that bytes have
    // moved.
    if (received != t->received || sent != t->sent) {
        t->received = received;
        t->sent = sent;
        t->lastMoved = now;
        return 0;
    }
    // With a limit of 30000 ms and the last byte at second 10, calls before second 40 return 0 and
    // the first one after it ends the transfer.
    if (now - t->lastMoved < t->idleLimit) return 0;
    t->idleTimedOut = true;
    return 1;  // ends the transfer
}

// Gets one header line per call, without a terminating zero, hence the view with an explicit
// length.
size_t WriteHeader(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->lastMoved = Clock::now();
    std::string_view line(data, size * n);
    // A status line starts the headers of a new reply (after "100 Continue").
    if (line.rfind("HTTP/", 0) == 0) {
        // Cookies of an interim reply are dropped; those of the final reply remain.
        t->setCookies.clear();
        const size_t space = line.find(' ');
        // From "HTTP/1.1 102 Processing" the number after the first space is read, and the hook is
        // called with 102. The hook pointer may lead to an empty function, so both are tested.
        int code = 0;
        if (space != std::string_view::npos && t->interim && *t->interim &&
            std::from_chars(line.data() + space + 1, line.data() + line.size(), code).ec == std::errc{} &&
            code > 100 && code < 200)
            (*t->interim)(code);
    }
    const size_t colon = line.find(':');
    // The blank line that ends the headers leaves here.
    if (colon == std::string_view::npos) return size * n;
    const std::string name = LowerAscii(line.substr(0, colon));
    if (name == "set-cookie") {
        t->setCookies.emplace_back(TrimView(line.substr(colon + 1)));
    } else if (name == "content-length") {
        // The body's room at once: a whole read's reply grown by doubling is copied many times.
        const std::string_view v = TrimView(line.substr(colon + 1));
        uint64_t length = 0;
        if (std::from_chars(v.data(), v.data() + v.size(), length).ec == std::errc{} && length <= kMaxReserve)
            t->body.reserve(static_cast<size_t>(length));
    }
    return size * n;
}

// Other 3xx codes, such as 304, count as ordinary replies.
bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// The host is lowered to match what UrlHostPort yields. The cookies go even when the same server
// is set again.
void SetSessionServer(const std::string& host, int port) {
    CookieJar& jar = Jar();
    std::lock_guard lock(jar.mutex);
    jar.host = LowerAscii(host);
    jar.port = port;
    jar.cookies.clear();
}

void ClearSessionCookie() {
    CookieJar& jar = Jar();
    std::lock_guard lock(jar.mutex);
    jar.cookies.clear();
}

std::string SessionCookieFor(const std::string& host, int port) {
    CookieJar& jar = Jar();
    std::lock_guard lock(jar.mutex);
    if (!IsSessionOrigin(jar, LowerAscii(host), port)) return {};
    std::string out;
    for (const auto& [name, value] : jar.cookies) {
        if (!out.empty()) out += "; ";
        out += name + "=" + value;
    }
    return out;
}

void HttpClient::GlobalInit() {
    static std::once_flag once;
    // Constructors running at once on several threads wait here until the first has finished the
    // set-up.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpClient::HttpClient(int responseTimeoutMs, int connectTimeoutMs)
    : connectTimeoutMs_(connectTimeoutMs), responseTimeoutMs_(responseTimeoutMs) {
    GlobalInit();
    curl_ = curl_easy_init();
    if (!curl_) throw std::runtime_error("无法创建网络连接");
}

HttpClient::~HttpClient() {
    // Waits for a request still running on another thread before the handle is freed.
    std::lock_guard lock(busy_);
    curl_easy_cleanup(static_cast<CURL*>(curl_));
}

// Waits for a running request, so the new value applies from the next one. It must not be called
// from the interim hook, which runs while perform holds this non-recursive mutex; the same goes
// for setResponseTimeout.
void HttpClient::setConnectTimeout(int ms) {
    std::lock_guard lock(busy_);
    connectTimeoutMs_ = ms;
}

void HttpClient::setResponseTimeout(int ms) {
    std::lock_guard lock(busy_);
    responseTimeoutMs_ = ms;
}

HttpResponse HttpClient::post(const std::string& url, const std::string& body, const HttpHeaders& extra) {
    return perform(url, true, body, extra);
}

HttpResponse HttpClient::get(const std::string& url) { return perform(url, false, {}, {}); }

HttpResponse HttpClient::perform(const std::string& firstUrl, bool isPost, const std::string& body,
                                 const HttpHeaders& extra) {
    std::lock_guard lock(busy_);
    CURL* c = static_cast<CURL*>(curl_);
    HttpResponse result;
    std::string url = firstUrl;
    constexpr int kMaxRedirects = 10;
    // Hop 0 is the first request, so at most 11 requests go out.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        std::string host;
        int port = 0;
        if (!UrlHostPort(url, host, port)) {
            result.error = "地址无效";
            return result;
        }
        // Live connections, DNS and the handle's own cookies survive a reset.
        curl_easy_reset(c);
        // Fresh for each hop, so the body and cookies of a redirect do not mix with those of the
        // next reply.
        Transfer t;
        t.interim = &interimHook_;
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        // Keeps libcurl from using signals, which a program with several threads needs.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs_));
        // Not CURLOPT_TIMEOUT_MS: that would limit the whole transfer and cut a long reply still arriving.
        t.idleLimit = std::chrono::milliseconds(responseTimeoutMs_);
        // Counted from before the connect, so name lookup and connecting use up idle time too.
        t.lastMoved = Clock::now();
        // Without this libcurl would not call WatchIdle at all.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &WatchIdle);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &WriteHeader);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
        if (!useSessionCookie_) curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");  // the handle's own cookies
        if (isPost) {
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            // libcurl keeps only the pointer; `body` is the caller's and stays alive through every
            // hop. The explicit size lets it contain zero bytes.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        } else {
            curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        }
        // Each append copies its string, so temporaries will do, but the list itself must last
        // until curl_easy_perform has returned.
        curl_slist* headers = nullptr;
        headers = curl_slist_append(headers, "Accept: application/json;");
        headers = curl_slist_append(headers, "Accept-Charset: UTF-8");
        headers = curl_slist_append(headers, "Accept-Encoding: UTF-8");
        headers = curl_slist_append(headers, "Accept-Language: zh-CN");
        headers = curl_slist_append(headers, "Content-Type: application/json;UTF-8;");
        headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
        for (const auto& [name, value] : extra) headers = curl_slist_append(headers, (name + ": " + value).c_str());
        if (useSessionCookie_) {
            // Looked up for this hop's host and port, so a redirect to another address carries no
            // session cookie.
            const std::string cookie = SessionCookieFor(host, port);
            if (!cookie.empty()) headers = curl_slist_append(headers, ("Cookie: " + cookie).c_str());
        }
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        const CURLcode rc = curl_easy_perform(c);
        curl_slist_free_all(headers);
        if (rc != CURLE_OK) {
            result = HttpResponse{};
            // When WatchIdle ended the transfer, libcurl's own text would only speak of a
            // callback, so the flag selects a clearer one.
            result.error = t.idleTimedOut ? "等待服务器响应超时" : curl_easy_strerror(rc);
            return result;
        }
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        // Done before a redirect is followed, so a cookie set by the redirecting reply already
        // goes out with the next hop.
        if (useSessionCookie_)
            for (const std::string& line : t.setCookies) AbsorbSetCookie(host, port, line);
        char* location = nullptr;
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
        if (IsRedirect(status) && location && *location && hop < kMaxRedirects) {
            // Copied because the text belongs to the handle, which the next hop resets.
            url = location;
            // As browsers do: 301/302/303 continue as a GET without the body.
            if (status != 307 && status != 308) isPost = false;
            continue;
        }
        result.ok = true;
        result.status = status;
        result.body = std::move(t.body);
        result.finalUrl = url;
        return result;
    }
    result.error = "重定向次数过多";
    return result;
}

}  // namespace qv
