#pragma once
#include <string>
#include <string_view>

namespace qv::server {

// Name of the session cookie.
inline constexpr const char* kSessionCookie = "QVSESSION";

// The value of cookie `name` in a Cookie request header ("a=1; QVSESSION=…"); "" when absent.
std::string CookieValue(std::string_view header, std::string_view name);
// Set-Cookie values: the session (HttpOnly, the whole server path, no expiry: ends with the
// client run) and its removal.
std::string SessionCookie(const std::string& token);
std::string ClearedSessionCookie();

}  // namespace qv::server
