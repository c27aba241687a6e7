#pragma once
// Our own: the file contents travel in CR LF lines of 76 characters and the decoder must
// refuse anything else, which the libraries at hand do not do together.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {
// Standard alphabet with "=" padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
// The same broken into lines of 76 characters separated by CR LF (no break after the last
// line): the form file contents travel in.
std::string Base64EncodeLines(std::string_view bytes);
// Appends the encoding of `bytes` to `out`.
void Base64Append(std::string& out, std::string_view bytes);
// Ignores CR and LF; anything else outside the alphabet, or bad padding, fails.
std::optional<std::string> Base64Decode(std::string_view text);
// The same where the text stands: `text` becomes the bytes (keeping its room), so a large
// file is never held twice. False, with `text` spoilt, when it is not Base64.
bool Base64DecodeInPlace(std::string& text);
// Decodes whole groups of four characters (no line breaks; "=" padding only in
// the last group) into `out`, which has room for text.size() / 4 * 3 bytes.
// Returns how many bytes it wrote, or nothing when the text is not Base64.
std::optional<size_t> Base64DecodeGroups(std::string_view text, char* out);
}  // namespace qv
