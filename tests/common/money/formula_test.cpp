/*
 * Pins EvalFormula, which takes an arithmetic text and returns either the result or a Chinese
 * error message, both as a string. Each test hands a table to Check, which compares the returned
 * text exactly, so number format and message wording are part of the contract.
 */
#include <gtest/gtest.h>

#include "common/money/Formula.h"

namespace {

struct Case {
    const char* formula;
    const char* result;
};

void Check(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) EXPECT_EQ(qv::EvalFormula(c->formula), c->result) << c->formula;
}

// Round, square and curly brackets are equal, and operators of one rank run from left to right:
// 8/4/2 is 1. Results carry at most 15 significant digits, which turns 0.1+0.2 into 0.3.
TEST(EvalFormula, Values) {
    const Case cases[] = {
        {"2+3*4", "14"},       {"(2+3)*4", "20"},     {"[2+3]*{4-1}", "15"},  {"10/4", "2.5"},
        {"1/3", "0.333333333333333"},                 {" 1 + 1 ", "2"},       {"3-2-1", "0"},
        {"8/4/2", "1"},        {"2-3*4", "-10"},      {"0.1+0.2", "0.3"},     {"1.5*(2-0.5)", "2.25"},
        {"120.5*1.2+30", "174.6"},                    {"((1+2)*(3+4))/7", "3"},
    };
    Check(std::begin(cases), std::end(cases));
}

// A minus after another operator belongs to the number behind it, and pairs cancel: 2*--3 is 6. A
// sign also counts as something to evaluate, so -05 becomes -5, while 05 without a sign keeps its
// zero in the next test.
TEST(EvalFormula, SignsApplyToTheNumberThatFollows) {
    const Case cases[] = {
        {"-5", "-5"},       {"+5", "5"},        {"-05", "-5"},      {"2+3*-1", "-1"},  {"2*-3*-4", "24"},
        {"100+-5+3", "98"}, {"1--2", "3"},      {"2*--3", "6"},     {"-(2+3)", "-5"},  {"(2-3)*4", "-4"},
        {"5-(2-3)", "6"},   {"-2*3", "-6"},     {"1-2*-3", "7"},    {"2/-4*3", "-1.5"},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST(EvalFormula, TextWithoutOperatorsComesBackAsItStands) {
    const Case cases[] = {{"7.50", "7.50"}, {"(7.50)", "7.50"}, {"05", "05"}, {"2)", "2)"}};
    Check(std::begin(cases), std::end(cases));
}

// The wording depends on the rest of the formula too: a trailing plus gives three different
// messages in 2+, 2+3+ and 2*3+. Blanks are allowed but a tab is an illegal character. A stray
// closing bracket fails only once there is an operator: 2)+1 is an error, whereas 2) alone comes
// back unchanged.
TEST(EvalFormula, ErrorTexts) {
    const Case cases[] = {
        {"", "公式错误，公式为空！"},
        {"   ", "公式错误，公式为空！"},
        {"()", "公式错误，公式为空！"},
        {"面积*2", "公式错误，公式含有非法运算符！"},
        {"a+1", "公式错误，公式含有非法运算符！"},
        {"1,000", "公式错误，公式含有非法运算符！"},
        {"2×3", "公式错误，公式含有非法运算符！"},
        {"1\t+1", "公式错误，公式含有非法运算符！"},
        {"((2+3)", "公式错误，没有配对的”)“！"},
        {"[1+2", "公式错误，没有配对的”)“！"},
        {"2*3+", "公式错误，尾字符是”+-*/”运算符！"},
        {"2*3/", "公式错误，尾字符是”+-*/”运算符！"},
        {"2+", "公式错误，尾字符是“+-”运算符！"},
        {"2-", "公式错误，尾字符是“+-”运算符！"},
        {"2+3+", "公式错误，尾字符是+-运算符！"},
        {"*2", "公式错误，首或尾字符是*/运算符！"},
        {"2*", "公式错误，首或尾字符是*/运算符！"},
        {"2+3*", "公式错误，首或尾字符是*/运算符！"},
        {"5/0", "公式错误，除数为零，无意义！"},
        {"(5/0)", "公式错误，除数为零，无意义！"},
        {"2)+1", "公式错误！"},
        {"2*+3", "公式错误！"},
        {"2+*3", "公式错误！"},
        {"1.2.3+1", "公式错误！"},
        {"-", "公式错误！"},
        {"5/0.0", "公式错误！"},     // a zero divisor not written "0"
        {"5/(2-2)", "公式错误，除数为零，无意义！"},  // the bracket is rewritten as "0" first
    };
    Check(std::begin(cases), std::end(cases));
}

}  // namespace
