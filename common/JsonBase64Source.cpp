#include "common/JsonBase64Source.h"

#include <algorithm>
#include <cstring>

#include "common/Base64.h"

namespace qv::json {

Base64Source::Base64Source(std::string_view text) : text_(text), buf_(kGroups * 3 + 4, '\0') {}

// A character cut by a block's end waits for the next block.
bool Base64Source::next(const char*& begin, const char*& end) {
    std::memmove(buf_.data(), buf_.data() + cut_, carry_);
    if (pos_ == text_.size()) {
        if (carry_) throw JsonSyntaxError{emitted_, "不是有效的 UTF-8 文本"};
        return false;
    }
    const size_t take = std::min(kGroups * 4, text_.size() - pos_);
    const auto n = Base64DecodeGroups(text_.substr(pos_, take), buf_.data() + carry_);
    // Padding is only allowed at the very end.
    if (!n || (pos_ + take < text_.size() && text_[pos_ + take - 1] == '=')) throw Base64Error{};
    pos_ += take;
    const size_t total = carry_ + *n;
    const size_t cut = pos_ == text_.size() ? total : wholeCharacters(total);
    if (!ValidUtf8(std::string_view(buf_.data(), cut)))
        throw JsonSyntaxError{emitted_, "不是有效的 UTF-8 文本"};
    begin = buf_.data();
    end = begin + cut;
    carry_ = total - cut;
    cut_ = cut;
    emitted_ += cut;
    return true;
}

// The length of buf_[0, n) without a last character that the block's end cut.
size_t Base64Source::wholeCharacters(size_t n) const {
    size_t i = n, back = 0;
    while (i > 0 && back < 4 && (static_cast<unsigned char>(buf_[i - 1]) & 0xC0) == 0x80) --i, ++back;
    if (i == 0 || back == 4) return n;  // not UTF-8 anyway: the check refuses it
    const auto lead = static_cast<unsigned char>(buf_[i - 1]);
    const size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    return i - 1 + len > n ? i - 1 : n;
}

}  // namespace qv::json
