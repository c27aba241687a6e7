#pragma once
// Small text jobs of the client windows, with QString at the widget boundary.
// The pure text, money and formula functions live in common/util (Pinyin.h,
// Amounts.h, Formula.h, SqlQuote.h, DateHelpers.h); the overloads here only
// convert.
#include <QString>
#include <optional>

namespace qv {

class MemTable;

// Every single quote doubled: user text inside the SQL fragments sent to the server.
QString QuoteSql(const QString& text);
// The pinyin-initials mnemonic code of a name ("东方3号楼" -> "DF3HL").
QString MakeNameCode(const QString& name);
// The number rule of common/text/NumberText.h: a trimmed plain decimal
// ("-12.50"), never "inf", "nan", "1e5", "0x10", "+5" or "1,5".
bool IsPlainNumber(const QString& text);
std::optional<double> ParsePlainNumber(const QString& text);
// The charge formula's value, the text as it stands, or an error text "公式错误…".
QString EvalFormula(const QString& formula);

// At most `count` characters from the 1-based `index`; an index below 1 counts
// as 1, and the result never runs past the end.
QString SubStr(const QString& text, int index, int count);

// Sets the read-only flag of every field (false right after a load, so the rows
// can be edited locally).
void SetFieldsReadOnly(MemTable& table, bool readOnly);

// A new GUID in registry form: braces and upper-case hex, 38 characters.
QString NewGuidString();

// The 11-digit mobile number in the text (spaces removed, prefix 13, 15, 16,
// 17, 18 or 19, anything after the 11th character dropped), or an empty text.
QString CheckMobileNo(const QString& text);

// The birth date "yyyy-mm-dd" of a 15- or 18-character identity-card number,
// or an empty text when the number holds no valid date.
QString BirthdayFromIdCard(const QString& idCard);

// One decimal, rounded half away from zero: 22.2 -> "22.2", 3 -> "3.0".
QString FormatOneDecimal(double value);

// The text percent-encoded as UTF-8 for a URL. Besides what may not stand in a
// path, "&", "=", "+", "?" and "#" are encoded too, because the caller puts
// the result into a query string.
QString UrlPathEncode(const QString& text);

}  // namespace qv
