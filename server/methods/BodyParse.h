#pragma once
// A request body from its text into the value the methods read. Every string gets exactly the
// room it needs (its length is known from the text before it is read), so a body of one large
// member costs its text and one copy of it, never the doubling a growing buffer leaves behind.
#include <string_view>

#include "server/methods/MethodContext.h"

namespace qv::server {

// Strict JSON (RFC 8259, UTF-8); false when the text is not. A repeated member name keeps its
// first place and its last value; a whole number beyond the signed 64-bit range is read as a
// floating-point number (no member of this protocol carries one).
bool ParseBody(std::string_view text, Json* out);

}  // namespace qv::server
