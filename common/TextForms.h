#pragma once
// Text forms of values shared by grids, SQL fragments, messages and the dataset
// stream. They never depend on the process locale: "." is always the decimal
// separator and dates are always "yyyy-mm-dd".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/DateTime.h"

namespace qv {

// The general number form: shortest decimal text with at most 15 significant
// digits; fixed notation for 0.00001 <= |x| < 1e15, otherwise exponent
// notation ("1E20", "1E-6", "-2.5E-7"). Zero is "0"; NaN "NAN"; infinities "INF"/"-INF".
std::string FormatGeneral(double value);
// Same with a chosen number of significant digits (1..17).
std::string FormatGeneral(double value, int precision);
// Shortest text that reads back to exactly the same double (used by the dataset stream).
std::string FormatRoundTrip(double value);
std::string FormatInt(int64_t value);

// The decimal digits of a finite, nonzero |value| and the power of ten of the first one:
// |value| = d.ddd... x 10^exponent. `significant` (1..17) rounds to that many digits, trailing
// zeros kept, as printf's %e would; 0 gives the fewest digits that read back as the same double.
// Every number text of the program starts here, so none of them follows the process locale.
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
    bool negative = false;
};
DecimalDigits DigitsOf(double value, int significant);

// Strict parsers: the whole text must be the number (surrounding blanks allowed).
std::optional<int64_t> ParseInt(std::string_view text);
std::optional<double> ParseFloat(std::string_view text);

std::string FormatDate(const DateTime& dt);      // yyyy-mm-dd
std::string FormatTime(const DateTime& dt);      // hh:mm:ss
std::string FormatDateTime(const DateTime& dt);  // yyyy-mm-dd hh:mm:ss
// Accepts "yyyy-mm-dd", "yyyy-mm-dd hh:mm[:ss[.zzz]]" and "yyyy-mm-ddThh:mm:ss"; also
// "yyyy/mm/dd". Returns nothing for anything else or an impossible date.
std::optional<DateTime> ParseDateTime(std::string_view text);
std::optional<DateTime> ParseTime(std::string_view text);  // hh:mm[:ss[.zzz]]

// Booleans as the dataset stream and the server's text columns carry them.
inline const char* FormatBool(bool b) { return b ? "True" : "False"; }
// "True"/"False", "true"/"false", "1"/"0", "-1"; nothing for other text.
std::optional<bool> ParseBool(std::string_view text);

std::string_view Trim(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);  // ASCII letters only
std::string ToLowerAscii(std::string_view s);

}  // namespace qv
