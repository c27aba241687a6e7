/*
 * Pins how amounts are rounded, written as numbers, split into the digit boxes of a form and
 * spelled out in Chinese capitals. These functions have to agree with each other: the words read
 * an amount as RoundAmount rounds it, and both follow the decimal text of a double, not its exact
 * binary value. The tables therefore crowd around halves of a fen and around the sizes where a
 * double can hardly tell one fen from the next. The last test repeats the number and word forms
 * under a locale with a decimal comma and expects no difference.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <limits>
#include <vector>

#include "common/TextForms.h"
#include "common/money/Amounts.h"
#include "tests/support/locale/NumericLocale.h"

namespace {

// The value is first read at 15 significant digits and only then rounded, half away from zero.
// That is why 2.675, whose double lies just below the half, gives 2.68. A result of zero loses its
// sign, and values that are not finite come out as words instead of digits.
TEST(FormatFixed, RoundsHalfAwayFromZeroOnFifteenDigits) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {1.005, 2, "1.01"},       // 1.00499999999999989… reads 1.00500000000000 at 15 digits
        {2.675, 2, "2.68"},       {-2.675, 2, "-2.68"},     {0.125, 2, "0.13"},
        {0, 2, "0.00"},           {-0.001, 2, "0.00"},      // no "-0.00"
        {0.005, 2, "0.01"},       {0.0049, 2, "0.00"},      {0.0001, 2, "0.00"},
        {0.05, 2, "0.05"},        {0.0995, 2, "0.10"},      {0.995, 2, "1.00"},
        {9.995, 2, "10.00"},      {1234.5, 2, "1234.50"},   {-3, 2, "-3.00"},
        {2.5, 0, "3"},            {-2.5, 0, "-3"},          {22.2, 1, "22.2"},
        {3, 1, "3.0"},            {1.0 / 3, 4, "0.3333"},   {1, 6, "1.000000"},
        {123456789012.345, 2, "123456789012.35"},
        {1e20, 2, "100000000000000000000.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::FormatFixed(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(qv::FormatFixed(std::numeric_limits<double>::quiet_NaN(), 2), "NAN");
    EXPECT_EQ(qv::FormatFixed(-std::numeric_limits<double>::infinity(), 2), "-INF");
}

// Mode 2 rounds to the fen and takes a value up when it misses the half by a tiny part of a fen:
// 1.004999999995 goes to 1.01, 1.00499999 to 1. Mode 0 leaves values of up to four decimals alone
// and brings longer ones to two, so 1.2345 stays and 1.23456 becomes 1.23.
TEST(RoundAmount, ByMode) {
    struct Case {
        int mode;
        double value;
        double rounded;
    } cases[] = {
        {2, 2.675, 2.68},     {2, -2.675, -2.68},  {2, 1.004999999995, 1.01},  // within the tolerance of a half
        {2, 1.00499999, 1.0}, {2, 0.004, 0.0},     {2, 12.5, 12.5},
        {0, 1.23456, 1.23},   {0, 1.2345, 1.2345}, {0, 1.0 / 3, 0.33},         {0, 2.5, 2.5},
        {0, 5, 5},            {0, -1.23456, -1.23}, {1, 0.1 + 0.2, 0.3},       // the noise of 0.1 + 0.2 goes
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(qv::RoundAmount(c.mode, c.value), c.rounded) << c.mode << " " << c.value;
    // Negative zero compares equal to zero, so the table above could not notice it; the sign bit
    // is checked on its own.
    EXPECT_FALSE(std::signbit(qv::RoundAmount(2, -0.004)));
    EXPECT_FALSE(std::signbit(qv::RoundAmount(2, -0.0)));
    EXPECT_EQ(qv::RoundAmount(2, 1e300), 1e300);  // no fen left to round, and no overflow
}

// Between 2^52 and 2^53 fen a product with 100 is no longer exact: the amount rounds as written.
TEST(RoundAmount, EveryAmountOfFifteenDigitsRoundsAsWritten) {
    struct Case {
        double value;
        const char* text;  // the rounded amount's shortest text
    } cases[] = {
        {45070239719499, "45070239719499"},       {-45070239719499, "-45070239719499"},
        {90020000000000.9, "90020000000000.9"},   {45035996273704.95, "45035996273704.95"},
        {45035996273704.25, "45035996273704.25"}, {99999999999999.9, "99999999999999.9"},
        {999999999999.995, "1000000000000"},      {12345678901234.5, "12345678901234.5"},
        {2.675, "2.68"},                          {1.005, "1.01"},
        {2729950.465, "2729950.47"},              {-2729950.465, "-2729950.47"},
        {1.004999999995, "1.01"},                 {1.00499999, "1"},
        {0.1 + 0.2, "0.3"},                       {0.000001, "0"},
    };
    for (const auto& c : cases) {
        char buf[64];
        const double r = qv::RoundAmount(2, c.value);
        // The shortest text that reads back as the same double shows a stray last bit as extra
        // digits. The buffer gets no terminating zero, so the string is built from the returned
        // end pointer.
        const auto end = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed).ptr;
        EXPECT_EQ(std::string(buf, end), c.text) << std::fixed << c.value;
    }
    // Every whole amount and every fen up to 15 significant digits rounds to itself.
    for (int64_t whole : {int64_t{45035996273705}, int64_t{45070239719499}, int64_t{89999999999999}, int64_t{999999999999999}}) {
        // Whole amounts of this size are exact in a double, so plain equality is the right check.
        // The first one lies just above 2^52 fen, which is 45035996273704.96.
        EXPECT_EQ(qv::RoundAmount(2, static_cast<double>(whole)), static_cast<double>(whole)) << whole;
        EXPECT_EQ(qv::RoundAmount(0, static_cast<double>(whole)), static_cast<double>(whole)) << whole;
    }
    EXPECT_EQ(qv::AmountInWords(45070239719499), "肆拾伍万亿零柒佰零贰亿叁仟玖佰柒拾壹万玖仟肆佰玖拾玖元整");
    EXPECT_EQ(qv::AmountInWords(90020000000000.9), "玖拾万亿零贰佰亿元玖角");
}

// Settings 0 to 6 are a fixed number of decimals with zeros filled in. A value outside that range
// is no error but means the general form with up to 15 significant digits.
TEST(FormatAmount, ByDecimalsSetting) {
    struct Case {
        int decimals;
        double value;
        const char* text;
    } cases[] = {
        {0, 2.5, "3"},         {1, 2.25, "2.3"},        {2, 1.005, "1.01"},   {3, 1.0005, "1.001"},
        {4, 2, "2.0000"},      {5, 1.0 / 3, "0.33333"}, {6, 1, "1.000000"},
        {-1, 1.0 / 3, "0.333333333333333"},             {-1, 2.5, "2.5"},
        {7, 2.5, "2.5"},       {-2, 12, "12"},          // any other setting: as computed
    };
    for (const auto& c : cases) EXPECT_EQ(qv::FormatAmount(c.value, c.decimals), c.text) << c.decimals;
}

// Position 0 is the fen, 1 the jiao, 2 the yuan, and each further one a power of ten more.
// Position 9 is the last and takes all that remains: 1234567890.5 has 4 at position 8 and 123 at
// position 9. A minus stands one place above the highest digit, so -3 has it at position 3, but it
// joins the digits in the last box. Zero still fills positions 0 to 2.
TEST(AmountDigit, Positions) {
    struct Case {
        double value;
        int position;
        const char* text;
    } cases[] = {
        {1234.56, 0, "6"},        {1234.56, 1, "5"},        {1234.56, 2, "4"},  {1234.56, 3, "3"},
        {1234.56, 4, "2"},        {1234.56, 5, "1"},        {1234.56, 6, ""},   {1234.56, 9, ""},
        {1234567890.5, 0, "0"},   {1234567890.5, 1, "5"},   {1234567890.5, 2, "0"},
        {1234567890.5, 8, "4"},   {1234567890.5, 9, "123"},  // all digits from 仟万 upward
        {-1234567890.5, 9, "-123"},
        {5, 3, ""},               {-3, 3, "-"},             {-3, 2, "3"},
        {0, 0, "0"},              {0, 2, "0"},              {0, 3, ""},
        {1234.56, 10, ""},        {1234.56, -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::AmountDigit(c.position, c.value), c.text) << c.value << " @" << c.position;
}

// This form has 14 boxes, 0 to 13, and puts the mark in the first empty one. The highest digit of
// 1234.56 is at position 5, so the mark is at 6.
TEST(AmountDigitColumn, PutsTheCurrencyMarkAboveTheHighestDigit) {
    const char* expected[] = {"6", "5", "4", "3", "2", "1", "￥", "", "", "", "", "", "", ""};
    for (int p = 0; p < 14; ++p) EXPECT_EQ(qv::AmountDigitColumn(p, 1234.56, "￥"), expected[p]) << p;

    // A minus takes the box above the digit and pushes the mark one further up: 5 at position 2,
    // the sign at 3, the mark at 4.
    EXPECT_EQ(qv::AmountDigitColumn(3, -5, ""), "-");
    EXPECT_EQ(qv::AmountDigitColumn(4, -5, ""), "");
    EXPECT_EQ(qv::AmountDigitColumn(4, -5, "$"), "$");
    // 15 integer digits: position 13 holds everything above 佰亿.
    EXPECT_EQ(qv::AmountDigitColumn(12, 123456789012345.0, ""), "5");
    EXPECT_EQ(qv::AmountDigitColumn(13, 123456789012345.0, ""), "1234");
    // When the last box is already in use, the mark shares it with the digits instead of being
    // lost.
    EXPECT_EQ(qv::AmountDigitColumn(13, 123456789012345.0, "￥"), "￥1234");
    EXPECT_EQ(qv::AmountDigitColumn(13, 12345678901.0, ""), "");
    EXPECT_EQ(qv::AmountDigitColumn(14, 1.0, ""), "");
}

// A single digit or a minus has its own character; everything else, the empty text and two digits
// included, falls back to 零.
TEST(DigitToCapital, Table) {
    const char* capitals[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
    for (int d = 0; d < 10; ++d) EXPECT_EQ(qv::DigitToCapital(std::string(1, static_cast<char>('0' + d))), capitals[d]);
    EXPECT_EQ(qv::DigitToCapital("-"), "负");
    for (const char* other : {"12", "", "a", " 1", "."}) EXPECT_EQ(qv::DigitToCapital(other), "零") << other;
}

// 整 closes only amounts without jiao and fen. 零 bridges a gap before a lower digit, as in 1.05 or
// 100500, but is not written when the next group starts with its thousands, as in 105000. Amounts
// that round to zero read 零元整 without 负. An amount too large to spell gives an empty text.
TEST(AmountInWords, Table) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "零元整"},
        {0.05, "伍分"},
        {0.5, "伍角"},
        {0.55, "伍角伍分"},
        {1.05, "壹元零伍分"},
        {10.05, "壹拾元零伍分"},
        {10.5, "壹拾元伍角"},
        {101, "壹佰零壹元整"},
        {1010, "壹仟零壹拾元整"},
        {100500, "壹拾万零伍佰元整"},
        {105000, "壹拾万伍仟元整"},
        {1234567.89, "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"},
        {100000000, "壹亿元整"},
        {100001000, "壹亿壹仟元整"},
        {100010000, "壹亿零壹万元整"},
        {1000000000000.0, "壹万亿元整"},
        {-12.5, "负壹拾贰元伍角"},
        {0.005, "壹分"},
        {0.004, "零元整"},
        {-0.004, "零元整"},
        // Every fen the column's double holds, also past 15 significant digits.
        {12345678901234.56, "壹拾贰万亿叁仟肆佰伍拾陆亿柒仟捌佰玖拾万壹仟贰佰叁拾肆元伍角陆分"},
        {-12345678901234.56, "负壹拾贰万亿叁仟肆佰伍拾陆亿柒仟捌佰玖拾万壹仟贰佰叁拾肆元伍角陆分"},
        // The largest amounts whose every fen a double still tells apart (spacing 1/128 fen).
        {45035996273704.95, "肆拾伍万亿零叁佰伍拾玖亿玖仟陆佰贰拾柒万叁仟柒佰零肆元玖角伍分"},
        {45035996273704.25, "肆拾伍万亿零叁佰伍拾玖亿玖仟陆佰贰拾柒万叁仟柒佰零肆元贰角伍分"},
        {45035996273704.01, "肆拾伍万亿零叁佰伍拾玖亿玖仟陆佰贰拾柒万叁仟柒佰零肆元零壹分"},
        {1.005, "壹元零壹分"},
        {2.675, "贰元陆角捌分"},
        {0.125, "壹角叁分"},
        {-0.125, "负壹角叁分"},
        {0.1 + 0.2, "叁角"},
        {99999999999999999.0, ""},   // the double is 10^17: 18 integer digits
        {100000000000000000.0, ""},  // 18 integer digits
        {1e40, ""},                  // longer than 30 characters
    };
    for (const auto& c : cases) EXPECT_EQ(qv::AmountInWords(c.value), c.text) << c.value;
    EXPECT_EQ(qv::AmountInWords(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ(qv::AmountInWords(std::numeric_limits<double>::infinity()), "");
}

// The upper limit is 2^53 fen, 90071992547409.92, which is still spelled out; the next step, and
// its negative, give an empty text. The round value 1e14 is already beyond it.
TEST(AmountInWords, ReadsTheAmountAsRoundAmountRoundsIt) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        // The double just below the half: RoundAmount's tolerance takes it up, and so do the words.
        {2729950.465, "贰佰柒拾贰万玖仟玖佰伍拾元肆角柒分"},
        {-2729950.465, "负贰佰柒拾贰万玖仟玖佰伍拾元肆角柒分"},
        {99999999999.995, "壹仟亿元整"},  // rounds up into a new digit
        // Past 7·10^13 a double is 1/64 yuan apart: the words read the shortest text, not the bits.
        {80000000000002.6, "捌拾万亿零贰元陆角"},
        {90071992547409.92, "玖拾万亿零柒佰壹拾玖亿玖仟贰佰伍拾肆万柒仟肆佰零玖元玖角贰分"},  // 2^53 fen
        {90071992547409.94, ""},  // past 2^53 fen
        {-90071992547409.94, ""},
        {1e14, ""},
        {10000000000000000.0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::AmountInWords(c.value), c.text) << std::fixed << c.value;
    // Rounding beforehand must not change the words, so callers may pass either the raw or the
    // rounded amount.
    for (const double v : {2729950.465, 99999999999.995, 80000000000002.6, 0.125, 1.005})
        EXPECT_EQ(qv::AmountInWords(v), qv::AmountInWords(qv::RoundAmount(2, v))) << std::fixed << v;
}

}  // namespace

// A desktop that writes 0,5 changes the C library's number conversions for the whole process;
// amounts are written and rounded as under C.
TEST(Amounts, AreTheSameUnderACommaDecimalLocale) {
    const double amounts[] = {12.5, 100.25, 0.055, 1.005, -2.675, 1.0 / 3, 123456789012.345, 99999999999.995};
    // One lambda produces the texts in both runs, so the lists match entry by entry. RoundAmount
    // returns a double and is written with 17 digits, enough to tell any two doubles apart.
    const auto forms = [&] {
        std::vector<std::string> out;
        for (const double v : amounts) {
            for (const int decimals : {0, 2, 4}) out.push_back(qv::FormatFixed(v, decimals));
            for (const int decimals : {-1, 2}) out.push_back(qv::FormatAmount(v, decimals));
            for (const int mode : {1, 2}) out.push_back(qv::FormatGeneral(qv::RoundAmount(mode, v), 17));
            out.push_back(qv::AmountInWords(v));
        }
        return out;
    };
    // Has to be taken before the next line switches the number format; the comma locale stays in
    // force from there on.
    const std::vector<std::string> inC = forms();
    const qv::test::CommaDecimalNumbers comma;
    // Without the locale in force the second run would merely repeat the first, and the comparison
    // would prove nothing.
    ASSERT_TRUE(comma.active()) << comma.missing();
    EXPECT_EQ(forms(), inC);
    // Fixed texts as well, since equality of the two runs alone would also hold if both were wrong
    // in the same way.
    EXPECT_EQ(qv::FormatFixed(1.5, 2), "1.50");
    EXPECT_EQ(qv::FormatAmount(0.055, 2), "0.06");
    EXPECT_EQ(qv::FormatGeneral(12.5), "12.5");
}
