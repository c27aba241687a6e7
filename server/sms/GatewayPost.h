#pragma once
// One queued message posted to the text-message gateway: an HTTP(S) POST of a
// form with the account, the password, the mobile number and the text. The
// form is this server's own; a real gateway needs an adapter of its own.
#include <chrono>
#include <optional>
#include <string>

namespace qv::server {

// "http://host[:port][/path]" or "https://…" split up; nothing for anything else.
struct GatewayAddress {
    std::string scheme;   // "http" or "https"
    std::string host;
    int port = 0;
    std::string path;     // "/" at least, with the query when there is one
};
std::optional<GatewayAddress> ParseGatewayAddress(const std::string& url);

struct GatewayMessage {
    std::string account;
    std::string password;
    std::string mobile;
    std::string content;
};

// The form body: account=…&password=…&mobile=…&content=… (UTF-8, percent-encoded).
std::string GatewayFormBody(const GatewayMessage& m);

enum class GatewayResult { Sent, Refused, NoAnswer };
// Posts the message; Sent for a 2xx answer, Refused for any other status,
// NoAnswer when no answer came within the time-out (connection included).
GatewayResult PostToGateway(const GatewayAddress& to, const GatewayMessage& m, std::chrono::seconds timeout);

}  // namespace qv::server
