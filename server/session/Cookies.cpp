/*
 * Finds one cookie's value in a request header and builds the Set-Cookie values that give and
 * remove the session cookie.
 */
#include "server/session/Cookies.h"

#include "common/TextForms.h"

namespace qv::server {

// The first item with the name wins, and the name must match in case. One pair of surrounding
// quotes is dropped: b="x" gives x.
std::string CookieValue(std::string_view header, std::string_view name) {
    size_t pos = 0;
    while (pos <= header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string_view::npos) end = header.size();
        std::string_view item = Trim(header.substr(pos, end - pos));
        size_t eq = item.find('=');
        if (eq != std::string_view::npos && Trim(item.substr(0, eq)) == name) {
            std::string_view v = Trim(item.substr(eq + 1));
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
        pos = end + 1;
    }
    return {};
}

std::string SessionCookie(const std::string& token) {
    return std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
}

// Name and path must stay those of SessionCookie, or the browser would keep the old cookie.
std::string ClearedSessionCookie() {
    return std::string(kSessionCookie) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0";
}

}  // namespace qv::server
