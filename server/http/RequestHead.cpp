/*
 * Parses a raw request head in place, without copying it. The header lookups share one line walker
 * and differ in the callback they hand it, while finding the head's end and the path are direct
 * searches. Returned views point into the caller's bytes, so they hold only while that buffer
 * stays unchanged.
 */
#include "server/http/RequestHead.h"

#include <cctype>

namespace qv::server {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<size_t> HeadEnd(std::string_view bytes) {
    const size_t at = bytes.find("\r\n\r\n");
    if (at == std::string_view::npos) return std::nullopt;
    return at + 4;
}

namespace {

// Calls `each` with every header's name and trimmed value in order, until it returns false.
template <class Each>
void ForEachHeader(std::string_view head, Each each) {
    // Text that starts with "\r\n" works too, as an empty request line; ServerApp passes a lone
    // Content-Length that way.
    size_t pos = head.find("\r\n");  // the request line carries no header
    while (pos != std::string_view::npos) {
        pos += 2;
        const size_t end = head.find("\r\n", pos);
        const std::string_view line = head.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // After the last line this is npos, which ends the loop.
        pos = end;
        const size_t colon = line.find(':');
        // Also skips the empty line that closes the head.
        if (colon == std::string_view::npos) continue;
        if (!each(line.substr(0, colon), TrimSpaces(line.substr(colon + 1)))) return;
    }
}

}  // namespace

AnnouncedBody ReadAnnouncedBody(std::string_view head) {
    AnnouncedBody out;
    bool lengthSeen = false;
    ForEachHeader(head, [&](std::string_view name, std::string_view value) {
        if (SameName(name, "Transfer-Encoding")) {
            out.chunked = true;
        } else if (SameName(name, "Content-Length") && !lengthSeen) {
            lengthSeen = true;
            uint64_t n = 0;
            // Nineteen digits always fit in 64 bits, twenty may not; a longer value is refused
            // even if it only has leading zeros.
            bool ok = !value.empty() && value.size() <= 19;
            for (char c : value) {
                if (c < '0' || c > '9') {
                    ok = false;
                    break;
                }
                n = n * 10 + static_cast<uint64_t>(c - '0');
            }
            if (ok) out.length = n;
            else out.badLength = true;
        }
        // Goes on after a match, since the other header may still follow; both chunked and length
        // can end up set.
        return true;
    });
    return out;
}

std::optional<std::string_view> HeaderValue(std::string_view head, std::string_view name) {
    std::optional<std::string_view> found;
    ForEachHeader(head, [&](std::string_view n, std::string_view value) {
        if (!SameName(n, name)) return true;
        found = value;
        return false;
    });
    return found;
}

std::string_view RequestPath(std::string_view head) {
    const std::string_view line = head.substr(0, head.find("\r\n"));
    const size_t start = line.find(' ');
    if (start == std::string_view::npos) return {};
    std::string_view target = line.substr(start + 1);
    target = target.substr(0, target.find(' '));
    // Without a '?' the search gives npos and the whole target stays: "POST /a/b?x=1 HTTP/1.1" and
    // "POST /a/b HTTP/1.1" both give "/a/b".
    return target.substr(0, target.find('?'));
}

}  // namespace qv::server
