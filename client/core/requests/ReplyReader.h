#pragma once
// Reads the reply text of a request into its result object without a tree of the whole reply:
// the text is walked once by the pull reader, and only the result object's members are kept
// (a dataset's "datacontent" of a whole read is copied once, straight out of the text).
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qv {

// The element 0 of the reply's first member (which must be an array whose element 0 is an
// object); nothing when the text is not strict JSON or has another shape.
// With `bulkMember`: that member of the result, when it is a string without escapes, is given
// in *bulk as the part of replyText it spans (valid as long as replyText) and left out of the
// object; *bulk stays empty otherwise and the member is kept as any other.
std::optional<nlohmann::ordered_json> ReadResultObject(std::string_view replyText, const char* bulkMember = nullptr,
                                                       std::string_view* bulk = nullptr);

}  // namespace qv
