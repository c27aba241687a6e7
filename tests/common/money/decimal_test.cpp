/*
 * Pins the exact decimal type used for money: reading and writing texts, conversion from and to
 * double, exact sums, rounding, and the receipt totals built on them. Results are mostly compared
 * as texts, because a comparison of doubles would hide the last digits these tests are about. The
 * amount tests tie the type to the 15 significant digits at which a stored amount is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/TextForms.h"
#include "common/money/Decimal.h"
#include "common/money/ReceiptSums.h"

using qv::Decimal;

namespace {

// A text that does not parse is reported as a failure and replaced by zero, so the calling test
// runs on instead of dereferencing an empty optional.
Decimal D(const char* text) {
    const auto d = Decimal::Parse(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal());
}

// Reading accepts blanks around the number, a plus sign, a missing digit on one side of the point
// and an exponent; writing drops needless zeros and the sign of zero. Large powers switch notation
// between 1E19, written out in full, and 1E20. Exponents far out, such as 1e100001, are refused,
// although 1E400 is still read.
TEST(Decimal, ReadsDecimalTextsAndWritesTheShortest) {
    struct Case {
        const char* in;
        const char* text;
    } cases[] = {
        {"0", "0"},          {"-0", "0"},         {"0.000", "0"},          {"12", "12"},
        {"-12.50", "-12.5"}, {" 7 ", "7"},        {"+5", "5"},             {".5", "0.5"},
        {"5.", "5"},         {"007.10", "7.1"},   {"1E19", "10000000000000000000"}, {"1E20", "1E20"},
        {"1e21", "1E21"},    {"-2.5E-7", "-0.00000025"}, {"1.5e-8", "1.5E-8"},
        {"123456789012.345", "123456789012.345"}, {"1000000000000.000001", "1000000000000.000001"},
        {"0.1234567890123456789", "0.1234567890123456789"}, {"12E-2", "0.12"},
    };
    for (const auto& c : cases) EXPECT_EQ(D(c.in).text(), c.text) << c.in;
    for (const char* bad : {"", " ", "-", "+", ".", "1.2.3", "1e", "1e+", "abc", "1,5", "0x10", "inf", "nan",
                            "1 2", "--1", "1e100001", "5e-300000"})
        EXPECT_FALSE(Decimal::Parse(bad).has_value()) << bad;
}

TEST(Decimal, StoredAmountsAreTheirFifteenDigitText) {
    const double cases[] = {150.7, -100.25, 0.1, 1.115, 99999999999.995, 45070239719499, 1e-6, 2.5e-7,
                            1e20, 123456789012345.0, -0.0, 733682.342, 1.0 / 3};
    for (double v : cases) {
        const auto d = Decimal::OfAmount(v);
        // Fatal, because the next check dereferences the optional.
        ASSERT_TRUE(d) << v;
        // The same digits as the general number form, in whatever notation.
        EXPECT_EQ(*d, D(qv::FormatGeneral(v).c_str())) << v;
    }
    EXPECT_EQ(Decimal::OfAmount(1.0 / 3)->text(), "0.333333333333333");
    EXPECT_FALSE(Decimal::OfAmount(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(Decimal::OfAmount(-std::numeric_limits<double>::infinity()));
}

// A figure sent as text is what its amount column gives back: 15 significant digits of the
// nearest double. Whether a value comes back as itself.
TEST(Decimal, TextsAsAnAmountColumnKeepsThem) {
    const struct {
        const char* typed;
        const char* kept;  // nullptr: no number
        bool fits;         // the typed value itself comes back
    } cases[] = {
        {"939231.4549999999", "939231.455", false},
        {"0.0049999999899999999", "0.00499999999", false},
        {"123456789012345", "123456789012345", true},
        {"1234567890123456", "1234567890123460", false},
        {"99999999999999.91", "99999999999999.9", false},
        {"-12.345", "-12.345", true},
        {" 0.10 ", "0.1", true},
        {"1e-5", "0.00001", true},
        {"abc", nullptr, false},
        {"1e400", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto kept = Decimal::OfAmountText(c.typed);
        ASSERT_EQ(kept.has_value(), c.kept != nullptr);
        if (!kept) continue;
        EXPECT_EQ(kept->text(), c.kept);
        // What the column keeps must itself fit, or a second pass through the column would change
        // the figure again.
        EXPECT_TRUE(kept->fitsAmount());
        EXPECT_EQ(D(c.typed).fitsAmount(), c.fits);
    }
    EXPECT_FALSE(D("1E400").fitsAmount());
}

TEST(Decimal, AddsAndSubtractsExactly) {
    EXPECT_EQ((D("0.1") + D("0.2") - D("0.3")).text(), "0");
    EXPECT_EQ((D("150.70") + D("-100.25") + D("-50.45")).text(), "0");
    EXPECT_EQ((D("1.115") - D("1.13")).text(), "-0.015");
    EXPECT_EQ((D("1.9") + D("99999999999.995")).text(), "100000000001.895");
    // Far apart: every digit is kept.
    EXPECT_EQ((D("1E30") + D("1E-30") - D("1E30")).text(), "1E-30");
    // The length counts "1.", 300 digits and "E300": 2 + 300 + 4 = 306.
    EXPECT_EQ((D("1E300") + D("1")).text().size(), 306u);  // "1.000…0001E300"
    EXPECT_EQ((-D("2.5")).text(), "-2.5");
    EXPECT_TRUE(D("3.10") == D("3.1"));
    EXPECT_TRUE(D("-0.01") < D("0"));
    // The two values differ by 1E-13, while doubles of this size lie about 1.5E-5 apart, so a
    // comparison by way of double would call them equal.
    EXPECT_TRUE(D("100000000001.895") > D("100000000001.8949999999999"));
    // The constructor takes the digits and a power of ten: -12345 with -2 is -123.45. Zero digits
    // give plain zero whatever the power.
    EXPECT_EQ(Decimal(-12345, -2).text(), "-123.45");
    EXPECT_EQ(Decimal(0, 7).text(), "0");
}

// The tolerance is relative to the last kept place and includes its limit. At two decimals it is
// 1E-11: 0.00499999999 is exactly that far below 0.005 and rounds up, while 0.004999999989 is
// 1.1E-11 below and goes to 0. It works on the size of the number, so negative values mirror
// positive ones.
TEST(Decimal, RoundsHalfAwayFromZeroWithinABillionthOfTheLastPlace) {
    struct Case {
        const char* in;
        int decimals;
        const char* out;
    } cases[] = {
        {"737646.665", 2, "737646.67"},   {"-737646.665", 2, "-737646.67"}, {"2324031.055", 2, "2324031.06"},
        {"100000000001.895", 2, "100000000001.9"}, {"-0.015", 2, "-0.02"}, {"0.004", 2, "0"},
        {"-0.004", 2, "0"},               {"0.0049999999", 2, "0"},
        {"0.00499999999", 2, "0.01"},     // within 1e-9 of a fen of the half
        {"0.004999999989", 2, "0"},       {"-0.00499999999", 2, "-0.01"},
        {"9.995", 2, "10"},               {"99999999999.995", 2, "100000000000"},
        {"12.3", 2, "12.3"},              {"2.5", 0, "3"},                  {"-2.5", 0, "-3"},
        {"1.23456", 4, "1.2346"},         {"1E-30", 2, "0"},                {"123", 2, "123"},
    };
    for (const auto& c : cases) EXPECT_EQ(D(c.in).rounded(c.decimals).text(), c.out) << c.in;
}

TEST(Decimal, ToDoubleIsTheNearestDouble) {
    for (const char* t : {"0.1", "-35.368", "737646.665", "1E21", "1.5E-8", "123456789012345", "0.1234567890123456789"}) {
        const double expected = qv::ParseFloat(t).value();
        EXPECT_EQ(D(t).toDouble(), expected) << t;
    }
    // Values outside the range of double end in a signed infinity or in zero, not in an error.
    EXPECT_EQ(D("1E400").toDouble(), HUGE_VAL);
    EXPECT_EQ(D("-1E400").toDouble(), -HUGE_VAL);
    EXPECT_EQ(D("1E-400").toDouble(), 0.0);
    EXPECT_EQ(D("0").toDouble(), 0.0);
}

// The amount due is rounded once, from the unrounded sum. 1.9 + 99999999999.995 is
// 100000000001.895; less 0.005 and less -0.001 it is 100000000001.891, so 100000000001.89.
// Starting from the rounded total 100000000001.9 would give 100000000001.896 and end one fen
// higher.
TEST(ReceiptSums, ItemsExactTotalsToTheFen) {
    qv::ReceiptSumsInput in;
    in.lines = {D("1.9")};
    in.arrearsPaid = D("99999999999.995");
    in.lateFee = D("0");
    in.prepaidUsed = D("0.005");
    in.discount = D("-0.001");
    const qv::ReceiptSums s = qv::ComputeReceiptSums(in);
    EXPECT_EQ(s.items.text(), "1.9");
    EXPECT_EQ(s.total.text(), "100000000001.9");      // 100000000001.895
    EXPECT_EQ(s.due.text(), "100000000001.89");       // 100000000001.891
}

}  // namespace
