// The formula check: which texts the formula editor accepts, and the message of each refusal.
#include <gtest/gtest.h>

#include <QStringList>

#include "client/charging/formula/FormulaCheck.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

// Checks which formula texts CheckFormulaText accepts, the exact message for each one it refuses,
// and how PutFormulaValues replaces variable names with numbers. Two helpers and two constants
// build the expected messages, and a table pairs each text with one of them or with an empty
// message for acceptance. A single loop runs the whole table. The second test fixes the order of
// the variable captions, on which the order of the values depends.
QString IllegalCharacter(const QString& c) {
    return QStringLiteral("您输入的收费公式含有非法字符【") + c + QStringLiteral("】，请重新输入！");
}
// Expected for a single-unit character outside the permitted set, such as a space or ×.
// Surrogates, paired or alone, are expected with the other helper's wording.
QString IllegalOperator(const QString& c) {
    return QStringLiteral("您输入的收费公式含有非法运算符【") + c + QStringLiteral("】，请重新输入！");
}
// Expected when every character is permitted but together they form no expression; the empty text
// gets it too.
const QString kWrong = QStringLiteral("您输入的收费公式有误，请重新输入！");
// Expected only when the divisor is zero whatever the variables are, not when some values happen
// to make it zero.
const QString kByZero = QStringLiteral("您输入的收费公式除数为零，无意义，请重新输入！");

struct Case {
    const char* why;
    QString text;
    QString message;  // empty: accepted
};

}  // namespace

// The rows also fix which refusal wins. In "x面积*𠀀" the x comes first, yet 𠀀 is reported, so
// characters outside the BMP are looked for in the whole text before other illegal ones.
TEST(CheckFormulaText, TableOfCases) {
    const QString ok;
    // Zero divisors need care: 楼层-0.1 is zero only at 0.1 and passes, while 楼层-楼层 is zero at every
    // value and is refused. 面积*单价/10000 with both at 0.1 gives 0.000001, a tiny result that must
    // not be taken for an error.
    const Case cases[] = {
        {"two variables multiplied", QStringLiteral("面积*单价"), ok},
        {"every variable", QStringLiteral("面积*楼层+数量*单价-阶梯金额"), ok},
        {"a variable alone", QStringLiteral("阶梯金额"), ok},
        {"a number alone", QStringLiteral("1.5"), ok},
        {"all three kinds of brackets", QStringLiteral("{[(面积+1)*2]}"), ok},
        {"signs before numbers", QStringLiteral("-面积+1*-2"), ok},
        {"a divisor that is zero only at some values", QStringLiteral("面积/(楼层-0.1)"), ok},
        {"a zero divisor inside brackets used further", QStringLiteral("(面积/(楼层-0.1))*2"), ok},
        {"a result too small to write as a plain number at 0.1", QStringLiteral("面积*单价/10000"), ok},
        {"a divisor zero at two of the values", QStringLiteral("10000/(面积-0.1)/(楼层-12.5)"), ok},

        {"a division by zero whatever the values", QStringLiteral("面积/0"), kByZero},
        {"a number divided by zero", QStringLiteral("1/0"), kByZero},
        {"a divisor that is always zero", QStringLiteral("面积/(楼层-楼层)"), kByZero},
        {"a product over a divisor that is always zero", QStringLiteral("数量*单价/(面积-面积)"), kByZero},

        {"the multiplication sign ×", QStringLiteral("面积×单价"), IllegalOperator(QStringLiteral("×"))},
        {"spaces around the operator", QStringLiteral("数量 * 单价"), IllegalOperator(QStringLiteral(" "))},
        {"a trailing space", QStringLiteral("面积*单价 "), IllegalOperator(QStringLiteral(" "))},
        {"a comma", QStringLiteral("面积,单价"), IllegalOperator(QStringLiteral(","))},
        {"a letter", QStringLiteral("面积*x"), IllegalOperator(QStringLiteral("x"))},
        {"a Chinese word that is no variable", QStringLiteral("面积*单"), IllegalOperator(QStringLiteral("单"))},
        {"a line break", QStringLiteral("面积\n*单价"), IllegalOperator(QStringLiteral("\n"))},
        {"the first illegal character is named", QStringLiteral("面积%单价#"), IllegalOperator(QStringLiteral("%"))},

        {"a character outside the BMP", QStringLiteral("面积*😀"), IllegalCharacter(QStringLiteral("😀"))},
        {"outside the BMP before a plain illegal one", QStringLiteral("x面积*𠀀"), IllegalCharacter(QStringLiteral("𠀀"))},
        {"a lone half of a pair", QStringLiteral("面积*") + QChar(0xD83D), IllegalCharacter(QString(QChar(0xD83D)))},

        {"an opening bracket not closed", QStringLiteral("(面积+1"), kWrong},
        {"a closing bracket not opened", QStringLiteral("面积+1)"), kWrong},
        {"a closing bracket too many at the end", QStringLiteral("(面积+1))"), kWrong},
        {"two operators in a row", QStringLiteral("面积**单价"), kWrong},
        {"plus then times", QStringLiteral("面积+*单价"), kWrong},
        {"an operator at the end", QStringLiteral("面积*单价+"), kWrong},
        {"times at the start", QStringLiteral("*面积"), kWrong},
        {"empty brackets", QStringLiteral("面积*()"), kWrong},
        {"a number with two points", QStringLiteral("面积.5"), kWrong},
        {"a point alone", QStringLiteral("."), kWrong},
        {"two variables side by side", QStringLiteral("面积单价"), kWrong},
        {"a number before a variable", QStringLiteral("2面积"), kWrong},
        {"a variable before a number", QStringLiteral("面积2"), kWrong},
        {"a number before a bracket", QStringLiteral("2(面积+1)"), kWrong},
        {"a bracket before a variable", QStringLiteral("(面积+1)单价"), kWrong},
        {"two brackets side by side", QStringLiteral("(面积)(单价)"), kWrong},
        {"nothing at all", QString(), kWrong},
    };
    for (const Case& c : cases) {
        const FormulaCheckResult r = CheckFormulaText(c.text);
        // Ties the flag to the message: a text is accepted exactly when no message is expected.
        // The case's description is printed on failure, since the loop goes on after a mismatch.
        EXPECT_EQ(r.ok, c.message.isEmpty()) << c.why;
        EXPECT_EQ(r.message, c.message) << c.why;
    }
}

TEST(FormulaVariables, CaptionsAndTheOrderValuesArePut) {
    // Stops the test on a wrong count, before the loop uses the same index on both lists.
    ASSERT_EQ(kFormulaVariableCaptions.size(), 5u);
    const QStringList captions{QStringLiteral("面积"), QStringLiteral("楼层"), QStringLiteral("数量"),
                               QStringLiteral("单价"), QStringLiteral("阶梯金额")};
    for (size_t i = 0; i < kFormulaVariableCaptions.size(); ++i)
        EXPECT_EQ(kFormulaVariableCaptions[i].toString(), captions[int(i)]);

    // Values go by caption position: 85.5 for 面积, 3 for 楼层, 2 for 数量, 1.2 for 单价 and 40 for 阶梯金额.
    // All five differ, so a swapped pair would show.
    const std::array<QString, 5> values{QStringLiteral("85.5"), QStringLiteral("3"), QStringLiteral("2"),
                                        QStringLiteral("1.2"), QStringLiteral("40")};
    // The formula names the variables out of caption order and uses 面积 twice; both places become
    // 85.5. The result is still text and nothing is calculated.
    EXPECT_EQ(PutFormulaValues(QStringLiteral("阶梯金额+面积*单价-楼层/数量+面积"), values),
              QStringLiteral("40+85.5*1.2-3/2+85.5"));
    // Without a variable the text comes back unchanged, digits included.
    EXPECT_EQ(PutFormulaValues(QStringLiteral("1+2"), values), QStringLiteral("1+2"));
}
