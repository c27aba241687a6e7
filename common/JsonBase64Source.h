#pragma once
// The JSON text inside a Base64 "datacontent", decoded a block at a time as
// the pull reader asks for it, so the decoded text never exists whole.
#include <string>
#include <string_view>

#include "common/JsonPull.h"

namespace qv::json {

// Thrown when the text is not Base64 (found as the blocks are decoded).
struct Base64Error {};

class Base64Source final : public Source {
public:
    // `text`: no line breaks, a multiple of four characters long.
    explicit Base64Source(std::string_view text);
    bool next(const char*& begin, const char*& end) override;

    static constexpr size_t kGroups = 32 * 1024;  // 128 KB of Base64, 96 KB of text, at a time

private:
    size_t wholeCharacters(size_t n) const;

    std::string_view text_;
    std::string buf_;
    size_t pos_ = 0, carry_ = 0, cut_ = 0, emitted_ = 0;
};

}  // namespace qv::json
