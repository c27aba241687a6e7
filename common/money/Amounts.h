#pragma once
// Money amounts: rounding, the fixed-decimal texts of receipts, the digit boxes
// of a printed receipt and the amount in Chinese capital words (大写金额).
// Every rounding and money text of the system goes through these functions.
#include <string>
#include <string_view>

namespace qv {

// The value as a fixed-decimal text ("0.00" style, no thousands separators):
// the value is taken to 15 significant digits and that decimal text is rounded
// half away from zero, so 1.005 gives "1.01". A value that rounds to zero has
// no sign. NaN and infinities give "NAN", "INF", "-INF".
std::string FormatFixed(double value, int decimals);

// Mode 2: two decimals. Any other mode: as many decimals as the shortest text
// of the amount shows when that is 1 to 4, else 2. The amount is rounded as its
// shortest decimal text writes it, so every amount of up to 15 significant digits
// rounds as written (45070239719499 stays whole). Halves, and values within
// 0.000000001 of a half, round away from zero.
double RoundAmount(int mode, double amount);

// A computed amount by the account set's decimals setting: 0 to 6 decimals, or
// the general number form for -1 and any other value.
std::string FormatAmount(double amount, int amountDecimals);

// One digit box of an amount: position 0 分, 1 角, 2 元, 3 拾 … 8 佰万, and at
// 9 all higher characters (a minus sign included). Empty above the amount's
// highest digit and for positions outside 0 to 9.
std::string AmountDigit(int position, double amount);

// The 14 digit columns 0 分 … 13 仟亿 stored with receipts, with the currency
// mark put in front of the digits so it lands just above the highest digit.
// Position 13 holds all characters above 佰亿.
std::string AmountDigitColumn(int position, double amount, std::string_view amountUnit);

// "0" to "9" give 零 to 玖, "-" gives 负; anything else gives 零.
std::string DigitToCapital(std::string_view digit);

// The amount in capital words ("壹佰零壹元整") of the amount as RoundAmount(2, …) rounds it, read
// from the shortest decimal text of that rounded value, so words, amount and digit columns agree
// (2729950.465 gives …肆角柒分, 99999999999.995 gives 壹仟亿元整). Empty past 2^53 fen, where a
// double holds no single fen, and for an amount that cannot be written (NaN, …).
std::string AmountInWords(double amount);

}  // namespace qv
