/*
 * Checks by length and single characters alone, without touching the disk, whether a text has the
 * form of a stored attachment name; ParseFetchName takes off at most one thumbnail prefix and
 * leaves the rest to IsAttachmentName, so both share one rule.
 */
#include "server/storage/attachments/AttachmentNames.h"

namespace qv::server {

namespace {
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsGuidInBraces(std::string_view s) {
    if (s.size() != 38 || s.front() != '{' || s.back() != '}') return false;
    for (size_t i = 1; i < 37; ++i) {
        // Position inside the GUID, not counting the brace: the first dash is s[9], which gives 8.
        const size_t at = i - 1;
        const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
        if (dash ? s[i] != '-' : !IsHex(s[i])) return false;
    }
    return true;
}
}  // namespace

bool IsAttachmentName(std::string_view name) {
    if (name.size() < 38 || !IsGuidInBraces(name.substr(0, 38))) return false;
    std::string_view rest = name.substr(38);
    if (rest.empty()) return true;
    if (rest.front() != '.') return false;
    rest.remove_prefix(1);
    if (rest.empty() || rest.size() > 20) return false;
    for (unsigned char c : rest)
        if (c < 0x20 || c == 0x7F || c == '.' || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

bool ParseFetchName(std::string_view text, FetchName* out) {
    std::string_view prefix;
    for (std::string_view p : {std::string_view(kLargeThumbPrefix), std::string_view(kSmallThumbPrefix)})
        if (text.substr(0, p.size()) == p) {
            prefix = p;
            text.remove_prefix(p.size());
            break;
        }
    // Tested after the prefix is gone, so "l_s_{...}" is refused: one prefix is taken off and
    // "s_{" does not start with a brace. On failure out keeps its old contents.
    if (!IsAttachmentName(text)) return false;
    out->stored = std::string(text);
    out->prefix = std::string(prefix);
    return true;
}

}  // namespace qv::server
