#pragma once
// Just enough of a request head, read before a worker is given to the connection: where the
// head ends and what body it announces.
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv::server {

// Offset just past the blank line that ends the head ("\r\n\r\n"); nothing while incomplete.
std::optional<size_t> HeadEnd(std::string_view bytes);

struct AnnouncedBody {
    bool chunked = false;                 // any Transfer-Encoding
    std::optional<uint64_t> length;       // Content-Length when it is a plain number
    bool badLength = false;               // a Content-Length that is not one
};

// The body the complete head `head` announces (the first Content-Length counts).
AnnouncedBody ReadAnnouncedBody(std::string_view head);

// The value of the first header `name` (any case), trimmed; nothing when the head has none.
std::optional<std::string_view> HeaderValue(std::string_view head, std::string_view name);

// The path the request line names, without its query ("" when the line has none).
std::string_view RequestPath(std::string_view head);

}  // namespace qv::server
