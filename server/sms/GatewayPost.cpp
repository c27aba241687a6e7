/*
 * Splits a gateway's address into scheme, host, port and path, and posts one message there as a
 * form. PostToGateway takes the parts that ParseGatewayAddress gives and the body from
 * GatewayFormBody, and reduces the outcome to three results. It waits for the answer and has no
 * retry of its own.
 */
#include "server/sms/GatewayPost.h"

#include <httplib.h>

#include <cctype>

namespace qv::server {

// After the scheme, gw:8443/send?x=1 gives host gw, port 8443 and path /send?x=1, while gw?x=1
// gives the scheme's usual port and path /?x=1. The scheme must be in lower case, and user data
// before an @ is refused.
std::optional<GatewayAddress> ParseGatewayAddress(const std::string& url) {
    GatewayAddress a;
    std::string rest;
    for (const char* scheme : {"http", "https"}) {
        const std::string prefix = std::string(scheme) + "://";
        if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0) {
            a.scheme = scheme;
            rest = url.substr(prefix.size());
        }
    }
    if (a.scheme.empty()) return std::nullopt;
    const size_t slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    a.path = slash == std::string::npos ? "/" : rest.substr(slash);
    if (a.path[0] == '?') a.path = "/" + a.path;
    if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
    a.port = a.scheme == "https" ? 443 : 80;
    // An IPv6 address stands in brackets; a port follows the closing one.
    const size_t close = authority[0] == '[' ? authority.find(']') : std::string::npos;
    if (authority[0] == '[' && close == std::string::npos) return std::nullopt;
    // In [::1] the last colon lies inside the brackets and is no port separator; in [::1]:8080 it
    // follows them.
    const size_t colon = authority.rfind(':');
    if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
        const std::string port = authority.substr(colon + 1);
        // Five digits at most keep std::stoi within range; 99999 gets through here and is refused
        // by the range test.
        if (port.empty() || port.size() > 5) return std::nullopt;
        for (char c : port)
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        a.port = std::stoi(port);
        if (a.port < 1 || a.port > 65535) return std::nullopt;
        authority = authority.substr(0, colon);
    }
    for (char c : authority)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '\\') return std::nullopt;
    // Tested again because cutting off the port can leave nothing, as with :8080.
    if (authority.empty()) return std::nullopt;
    a.host = authority;
    return a;
}

namespace {

// Works byte by byte, so a UTF-8 character becomes several escapes: 区 gives %E5%8C%BA. A space
// becomes %20, not a plus sign. The unsigned type keeps the index into `hex` from going negative.
std::string FormEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string GatewayFormBody(const GatewayMessage& m) {
    return "account=" + FormEncode(m.account) + "&password=" + FormEncode(m.password) + "&mobile=" +
           FormEncode(m.mobile) + "&content=" + FormEncode(m.content);
}

// The timeout applies to connecting, reading and writing separately, so the whole call can take
// longer than it.
GatewayResult PostToGateway(const GatewayAddress& to, const GatewayMessage& m, std::chrono::seconds timeout) {
    const std::string base = to.scheme + "://" + to.host + ":" + std::to_string(to.port);
    httplib::Client client(base);
    client.set_connection_timeout(timeout);
    client.set_read_timeout(timeout);
    client.set_write_timeout(timeout);
    client.set_keep_alive(false);
    // The gateway's address is the setting's, never one a redirect names.
    client.set_follow_location(false);
    auto res = client.Post(to.path, GatewayFormBody(m), "application/x-www-form-urlencoded; charset=UTF-8");
    // No answer does not prove that nothing was sent: the gateway may have taken the message
    // before the read timed out.
    if (!res) return GatewayResult::NoAnswer;
    // Judged by the HTTP status alone, without reading the body; a redirect counts as refused.
    return res->status >= 200 && res->status < 300 ? GatewayResult::Sent : GatewayResult::Refused;
}

}  // namespace qv::server
