#pragma once
// The one rule for "this text is a number" wherever a typed text is written
// unquoted into a value list or SET list, or parsed as an amount: after
// trimming blanks, a plain decimal — an optional "-", one or more digits,
// optionally a point followed by one or more digits. "inf", "nan", exponents
// ("1e5"), hexadecimal ("0x10"), a "+" sign, thousands separators ("1,5"),
// ".5", "5." and the empty text are no numbers, nor are digits beyond what a
// double holds. Editors repair a text that fails it (usually to "0") before
// anything is sent; client/core/text/TextUtils.h has the QString forms.
#include <optional>
#include <string_view>

namespace qv {

bool IsPlainNumber(std::string_view text);
// The value of a text that passes IsPlainNumber; nothing otherwise.
std::optional<double> ParsePlainNumber(std::string_view text);

}  // namespace qv
