// The number rule: which typed texts may go unquoted into a value list.
#include <gtest/gtest.h>

#include "common/text/NumberText.h"

namespace {

TEST(NumberText, PlainDecimalsOnly) {
    struct Case {
        const char* text;
        bool number;
        double value;
    } cases[] = {
        {"0", true, 0},
        {"100", true, 100},
        {"-5", true, -5},
        {"12.50", true, 12.5},
        {"-0.01", true, -0.01},
        {"007", true, 7},
        {"  3.5 ", true, 3.5},  // blanks around are trimmed
        {"\t42\r\n", true, 42},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {".5", false, 0},
        {"5.", false, 0},
        {"-.5", false, 0},
        {"+5", false, 0},
        {"--5", false, 0},
        {"1e5", false, 0},
        {"1E-3", false, 0},
        {"inf", false, 0},
        {"-inf", false, 0},
        {"nan", false, 0},
        {"NaN", false, 0},
        {"0x10", false, 0},
        {"1,5", false, 0},
        {"1,000", false, 0},
        {"1 000", false, 0},
        {"1.2.3", false, 0},
        {"12abc", false, 0},
        {"1;drop table ss_sale", false, 0},
        {"１２", false, 0},        // full-width digits
        {"\xE3\x80\x80" "5", false, 0},  // an ideographic space is no blank
        {"1.5", true, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qv::IsPlainNumber(c.text), c.number);
        const auto v = qv::ParsePlainNumber(c.text);
        ASSERT_EQ(v.has_value(), c.number);
        if (v) {
            EXPECT_DOUBLE_EQ(*v, c.value);
        }
    }
}

// Digits beyond what a double holds are no number: the text could not be
// read back as the amount it claims.
TEST(NumberText, TooManyDigitsIsNoNumber) {
    const std::string huge = "1" + std::string(400, '0');
    EXPECT_FALSE(qv::IsPlainNumber(huge));
    EXPECT_FALSE(qv::ParsePlainNumber(huge).has_value());
    EXPECT_TRUE(qv::IsPlainNumber("123456789012345.25"));
}

}  // namespace
