// The lines of the text receipt: quantity in the general number form, the
// cycle's unit name only for a known cycle, amounts to two places.
#include <gtest/gtest.h>

#include "client/receipts/copy/BillText.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

// A line's cycle is an index into this list: 1 gives 月, 4 gives 吨 and 11 the last name, 其它. The
// order therefore matters, and 12 is the first index outside it.
const QStringList kUnits = {"天", "月", "季", "年", "吨", "度", "立方", "张", "个", "次", "平方", "其它"};

struct LineCase {
    const char* name;
    BillTextLine line;
    const char* expected;
};

TEST(BuildBillText, EachLineShowsItsQuantityUnitAndAmount) {
    // Each line holds name, quantity, cycle and amount. The double nearest to 1.005 lies slightly
    // below it, so plain rounding to two places would give 1.00; the expected 1.01 needs rounding
    // that allows for this.
    const LineCase cases[] = {
        {"months", {QStringLiteral("物业费"), 3, 1, 6}, "      #1、物业费 X 3月 ￥6.00;\r\n"},
        {"a fraction, half a fen up", {QStringLiteral("水费"), 2.5, 4, 1.005}, "      #1、水费 X 2.5吨 ￥1.01;\r\n"},
        {"the last unit", {QStringLiteral("杂费"), 1, 11, 0}, "      #1、杂费 X 1其它 ￥0.00;\r\n"},
        {"a cycle outside the names", {QStringLiteral("押金"), 1, 12, -20}, "      #1、押金 X 1 ￥-20.00;\r\n"},
        {"no cycle", {QStringLiteral("押金"), 1, -1, 20}, "      #1、押金 X 1 ￥20.00;\r\n"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = BuildBillText({}, {c.line}, kUnits);
        // The braces and line ends around the expected text prove that this line stands alone in
        // its block.
        EXPECT_TRUE(text.contains(QStringLiteral("{\r\n") + QString::fromUtf8(c.expected) + QStringLiteral("}\r\n")))
            << text.toStdString();
    }
}

TEST(BuildBillText, AmountOfTextReadsOnlyNumbers) {
    // Spaces around a number are ignored, and text that is no number counts as 0 instead of
    // failing.
    EXPECT_DOUBLE_EQ(AmountOfText(QStringLiteral(" 12.5 ")), 12.5);
    EXPECT_DOUBLE_EQ(AmountOfText(QStringLiteral("abc")), 0);
    EXPECT_DOUBLE_EQ(AmountOfText(QString()), 0);
}

}  // namespace
