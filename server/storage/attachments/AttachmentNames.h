#pragma once
// The names attachments are stored under. A client chooses the stored name of a new attachment
// ("{GUID}" + extension); every name that arrives is checked against this form before any path
// is made of it, so nothing a client sends can name another file.
#include <string>
#include <string_view>

namespace qv::server {

// "{" + a GUID of 36 characters (hexadecimal digits and dashes at 8, 13, 18 and 23) + "}",
// optionally followed by "." and an extension of 1 to 20 bytes without ".", "/", "\", ":" or
// control characters.
bool IsAttachmentName(std::string_view name);

// A name "AA_GetFile/" may ask for: an attachment name, or one with "l_" or "s_" in front.
struct FetchName {
    std::string stored;  // the attachment's stored name
    std::string prefix;  // "", "l_" or "s_"
};
bool ParseFetchName(std::string_view text, FetchName* out);

// Prefixes of the two smaller pictures made of each stored picture.
inline constexpr const char* kLargeThumbPrefix = "l_";
inline constexpr const char* kSmallThumbPrefix = "s_";

}  // namespace qv::server
