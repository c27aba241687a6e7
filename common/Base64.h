#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qv {
// Standard alphabet with "=" padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Ignores CR and LF; anything else outside the alphabet, or bad padding, fails.
std::optional<std::string> Base64Decode(std::string_view text);
}  // namespace qv
