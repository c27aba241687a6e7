/*
 * Fixes the text forms of numbers, dates and booleans, and what the strict parsers accept.
 * FormatGeneral gives a short text of up to 15 digits by default, which may lose precision, while
 * the text of FormatRoundTrip must parse back to the same double. The parsers return an empty
 * optional for text they refuse. One test repeats the number conversions under a locale with a
 * decimal comma and expects identical results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/TextForms.h"
#include "tests/support/locale/NumericLocale.h"

using namespace qv;

// Numbers are rounded to 15 significant digits and lose trailing zeros, so 0.1 + 0.2 gives 0.3.
// The cases mark where the exponent form begins: 999999999999999 is still written out, but 1e15
// becomes 1E15; 0.00001 is written out, but 1e-6 becomes 1E-6. Negative zero loses its sign.
TEST(TextForms, GeneralNumberForm) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-12.5, "-12.5"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        {1.005, "1.005"},
        {100.0, "100"},
        {123456789012345.0, "123456789012345"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {1.5e20, "1.5E20"},
        {0.00001, "0.00001"},
        {0.000012345, "0.000012345"},
        {1e-6, "1E-6"},
        {-2.5e-7, "-2.5E-7"},
        {3.14159265358979, "3.14159265358979"},
        {12345.678, "12345.678"},
        {0.07, "0.07"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.value), c.text) << c.value;
}

// A desktop that writes 0,5 changes the C library's number conversions for the whole process
// (Qt sets them from the environment); the text forms stay those of the data.
TEST(TextForms, NumberTextsAreTheSameUnderACommaDecimalLocale) {
    const double values[] = {12.5, -1.5, 0.055, 1.0 / 3, 1e-6, -2.5e-7, 123456789.125, 1e20, 0.1 + 0.2, 100.25};
    const char* texts[] = {"12.5", "-0.25", "1E-6", "3.14159265358979", "1e300"};
    // Collects the conversions in one list, so that the same run can be made under both locales
    // and compared as a whole.
    const auto forms = [&] {
        std::vector<std::string> out;
        for (const double v : values) {
            out.push_back(FormatGeneral(v));
            out.push_back(FormatGeneral(v, 17));
            out.push_back(FormatGeneral(v, 3));
            out.push_back(FormatRoundTrip(v));
            for (const int significant : {0, 1, 15}) {
                const DecimalDigits d = DigitsOf(v, significant);
                out.push_back((d.negative ? "-" : "") + d.digits + "e" + std::to_string(d.exponent));
            }
        }
        // A text that fails to parse becomes -1, which none of the inputs is, so a failure under
        // one locale shows up as a difference between the lists.
        for (const char* t : texts) out.push_back(FormatRoundTrip(ParseFloat(t).value_or(-1)));
        return out;
    };
    // Has to be taken before the comma locale is switched on below, or the list would be compared
    // with its own kind.
    const std::vector<std::string> inC = forms();
    EXPECT_EQ(FormatGeneral(12.5), "12.5");
    // The digits 55 are padded to the 15 asked for; the zeros before them are not part of the
    // digits.
    EXPECT_EQ(DigitsOf(0.055, 15).digits, "550000000000000");

    const qv::test::CommaDecimalNumbers comma;
    // Without an active comma locale the comparison below would pass and prove nothing.
    ASSERT_TRUE(comma.active()) << comma.missing();
    EXPECT_EQ(forms(), inC);
    EXPECT_EQ(FormatGeneral(12.5), "12.5");
    EXPECT_EQ(ParseFloat("12.5"), 12.5);
    // The C library's strtod would take this text under the comma locale; ParseFloat must not.
    EXPECT_FALSE(ParseFloat("12,5").has_value());
}

TEST(TextForms, RoundTripFormReadsBackExactly) {
    // 1/3 needs more than 15 digits to read back exactly. The last two values are the extremes:
    // the smallest non-zero magnitude of a double, with a minus sign, and the largest finite one.
    for (double v : {1.0 / 3.0, 0.1, 1e-300, 123456789.123456789, -5e-324, 1.7976931348623157e308}) {
        auto back = ParseFloat(FormatRoundTrip(v));
        ASSERT_TRUE(back.has_value()) << FormatRoundTrip(v);
        EXPECT_EQ(*back, v);
    }
}

TEST(TextForms, StrictNumberParsing) {
    EXPECT_EQ(ParseInt(" 42 ").value(), 42);
    EXPECT_EQ(ParseInt("-7").value(), -7);
    EXPECT_EQ(ParseInt("+7").value(), 7);
    // Spaces are accepted around a number but not inside it. The last text is above the 64-bit
    // limit of 9223372036854775807 and is refused, not clamped.
    for (const char* bad : {"", "4.2", "12a", "a12", "1 2", "99999999999999999999"}) EXPECT_FALSE(ParseInt(bad)) << bad;
    EXPECT_EQ(ParseFloat("1E-6").value(), 1e-6);
    EXPECT_EQ(ParseFloat("-0.5").value(), -0.5);
    for (const char* bad : {"", "1,5", "abc", "1e", "nan", "inf"}) EXPECT_FALSE(ParseFloat(bad)) << bad;
}

TEST(TextForms, DateAndDateTimeForms) {
    auto dt = DateTime::fromParts(2021, 6, 26, 9, 5, 7);
    EXPECT_EQ(FormatDate(dt), "2021-06-26");
    EXPECT_EQ(FormatTime(dt), "09:05:07");
    EXPECT_EQ(FormatDateTime(dt), "2021-06-26 09:05:07");
    EXPECT_EQ(FormatDate(DateTime::fromParts(1899, 12, 30)), "1899-12-30");

    // "back" is compared only for accepted texts. A missing time reads as midnight and missing
    // seconds as zero, so 2021-06-26T09:05 gives 09:05:00.
    struct Case {
        const char* text;
        bool ok;
        const char* back;
    } cases[] = {
        {"2021-06-26", true, "2021-06-26 00:00:00"},
        {"2021-06-26 09:05:07", true, "2021-06-26 09:05:07"},
        {"2021-06-26T09:05", true, "2021-06-26 09:05:00"},
        {"2021/06/26", true, "2021-06-26 00:00:00"},
        {"2024-02-29", true, "2024-02-29 00:00:00"},
        {"2023-02-29", false, ""},
        {"2021-13-01", false, ""},
        {"2021-06-26 24:00:00", false, ""},
        {"21-06-26", false, ""},
        {"2021-06-26x", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        auto p = ParseDateTime(c.text);
        EXPECT_EQ(p.has_value(), c.ok) << c.text;
        // The EXPECT above does not stop the test, so the optional is checked again before it is
        // dereferenced.
        if (p && c.ok) {
            EXPECT_EQ(FormatDateTime(*p), c.back) << c.text;
        }
    }
}

TEST(TextForms, CalendarArithmetic) {
    // A day that the target month lacks moves back to that month's last day: 31 January plus one
    // month is 29 February in 2024 and 28 February in 2023.
    EXPECT_EQ(DateTime::fromParts(2024, 1, 31).addMonths(1), DateTime::fromParts(2024, 2, 29));
    EXPECT_EQ(DateTime::fromParts(2023, 1, 31).addMonths(1), DateTime::fromParts(2023, 2, 28));
    EXPECT_EQ(DateTime::fromParts(2024, 2, 29).addYears(1), DateTime::fromParts(2025, 2, 28));
    EXPECT_EQ(DateTime::fromParts(2021, 3, 15).addMonths(-3), DateTime::fromParts(2020, 12, 15));
    EXPECT_EQ(DateTime::fromParts(2026, 12, 15).dayOfWeek(), 2);  // Tuesday
    // One hour before 1970, where a count from that date is negative and division that rounds
    // toward zero would land on the wrong day.
    EXPECT_EQ(DateTime::fromParts(1969, 12, 31, 23, 0, 0).day(), 31);
    EXPECT_EQ(DateTime::fromParts(1969, 12, 31, 23, 0, 0).hour(), 23);
}

TEST(TextForms, Booleans) {
    // FormatBool returns a C string, so EXPECT_STREQ compares the characters; EXPECT_EQ would
    // compare the pointers.
    EXPECT_STREQ(FormatBool(true), "True");
    EXPECT_STREQ(FormatBool(false), "False");
    EXPECT_TRUE(ParseBool("-1").value());
    EXPECT_FALSE(ParseBool("false").value());
    // An unknown word gives no value at all, which callers can tell apart from false.
    EXPECT_FALSE(ParseBool("yes").has_value());
}
