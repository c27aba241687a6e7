/*
 * Tests the shape of the trimmed text before any conversion, so ParseFloat is never handed forms
 * such as 1e5; IsPlainNumber runs the same parse and drops the value.
 */
#include "common/text/NumberText.h"

#include "common/TextForms.h"

namespace qv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool HasPlainShape(std::string_view text) {
    const std::string_view s = Trim(text);
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    const size_t intStart = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == intStart) return false;
    if (i == s.size()) return true;
    if (s[i] != '.') return false;
    ++i;
    const size_t fracStart = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    // The point needs a digit after it and nothing may follow those digits: "5." and "1.2.3" both
    // fail here.
    return i > fracStart && i == s.size();
}

}  // namespace

bool IsPlainNumber(std::string_view text) { return ParsePlainNumber(text).has_value(); }

std::optional<double> ParsePlainNumber(std::string_view text) {
    if (!HasPlainShape(text)) return std::nullopt;
    return ParseFloat(text);  // nothing for digits beyond what a double holds
}

}  // namespace qv
