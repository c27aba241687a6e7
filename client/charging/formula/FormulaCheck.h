#pragma once
// Charge formulas as the operator writes them: the variables by their
// captions, numbers, + - * / and three kinds of brackets. The check decides
// whether the formula editor may accept a text; it shows nothing itself.
#include <QString>
#include <QStringView>
#include <array>

namespace qv {

// The variables, by the captions that stand for them in a formula, in the
// order in which values are put in their place (the receipt line puts the
// area, the floor, the quantity, the price and the tiered amount).
inline constexpr std::array<QStringView, 5> kFormulaVariableCaptions{u"面积", u"楼层", u"数量", u"单价", u"阶梯金额"};

// Every occurrence of each caption of kFormulaVariableCaptions replaced by
// the value of the same position, caption after caption in that order.
QString PutFormulaValues(const QString& formula, const std::array<QString, 5>& values);

struct FormulaCheckResult {
    bool ok = false;
    QString message;  // what to show when ok is false; empty when ok
};

// May the formula be accepted? Refused, with the message to show:
// - a character outside the Basic Multilingual Plane, named whole
//   ("您输入的收费公式含有非法字符【…】，请重新输入！");
// - once the variables are taken out, any character other than digits, ".",
//   + - * / and the brackets, the first one named
//   ("您输入的收费公式含有非法运算符【…】，请重新输入！");
// - a formula the evaluator cannot compute whatever the values: unbalanced
//   brackets, two operators in a row, an operator at an end, empty brackets,
//   a number with two points, two operands side by side ("面积单价",
//   "2(面积+1)") ("您输入的收费公式有误，请重新输入！").
// - a formula that divides by zero at every value the check tries ("面积/0",
//   "面积/(楼层-楼层)"): it would bill 0 whatever the line holds
//   ("您输入的收费公式除数为零，无意义，请重新输入！"). A divisor that is zero
//   at some values only is no reason to refuse.
// The text is checked as given (the editor trims it first).
FormulaCheckResult CheckFormulaText(const QString& text);

}  // namespace qv
