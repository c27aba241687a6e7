#pragma once
// Number display formats as the column layouts write them: the digit
// placeholders "0" (a digit or zero) and "#" (a digit or nothing), the decimal
// point ".", a "," anywhere in the integer part for thousands separators,
// "E+"/"E-" exponents followed by "0"s, texts in single or double quotes and
// any other character as itself, in up to three sections
// "positive;negative;zero". A format without placeholders is shown as its
// text alone, which is how a summary shows the caption "合计".
#include <QString>
#include <optional>
#include <string>

namespace qv {

// Rounds half away from zero on the value's 15 significant digits, so 2.675
// shows as 2.68 with two decimals. An empty format gives the general number form.
QString FormatNumber(const QString& format, double value);
// Fixed decimals with thousands separators (the look of a currency column without a format).
QString FormatFixed(double value, int decimals, bool thousands = true);
// Whether the first section holds a digit placeholder (the value shows at all).
bool FormatShowsNumber(const QString& format);
// The Excel number format code with the same picture ("#,##0.00", "\"¥\"#,##0.00"),
// or nothing when the format shows no number.
std::optional<std::string> ExcelNumberFormat(const QString& format);

}  // namespace qv
