#include "client/charging/formula/FormulaCheck.h"

#include <string>

#include "common/TextForms.h"
#include "common/money/Formula.h"

namespace qv {

namespace {

// The evaluator's answer to a division by zero; whether it comes depends on the values.
constexpr const char* kDivisionByZero = "公式错误，除数为零，无意义！";

// The values the check puts in place of every variable. The first is the one
// the character check works on; the others keep a formula that fails at 0.1
// only through its values (a zero divisor inside brackets, a result too small
// for the evaluator's number form, as in 面积*单价/10000). All hold a point,
// so "面积.5" stays a number with two points.
constexpr const char16_t* kProbeValues[] = {u"0.1", u"12.5", u"250.5"};

QString IllegalCharacterText(const QString& c) {
    return QStringLiteral("您输入的收费公式含有非法字符【") + c + QStringLiteral("】，请重新输入！");
}

QString IllegalOperatorText(QChar c) {
    return QStringLiteral("您输入的收费公式含有非法运算符【") + c + QStringLiteral("】，请重新输入！");
}

QString DivisionByZeroText() { return QStringLiteral("您输入的收费公式除数为零，无意义，请重新输入！"); }

QString WrongFormulaText() { return QStringLiteral("您输入的收费公式有误，请重新输入！"); }

bool IsFormulaCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || u == u'(' || u == u')' || u == u'*' || u == u'+' || u == u'-' ||
           u == u'.' || u == u'/' || u == u'[' || u == u']' || u == u'{' || u == u'}';
}

std::array<QString, 5> AllValues(const QString& value) { return {value, value, value, value, value}; }

// The evaluator joins operands that touch ("2(面积+1)" is 21.1 at 面积 0.1),
// which a value check cannot see. An operand is a variable or a run of digits
// and points; a closing bracket ends one. Expects only formula characters and
// variables.
bool HasTouchingOperands(const QString& formula) {
    bool afterOperand = false;  // the previous token was an operand or a closing bracket
    qsizetype i = 0;
    while (i < formula.size()) {
        qsizetype captionLength = 0;
        for (QStringView caption : kFormulaVariableCaptions) {
            if (QStringView(formula).sliced(i).startsWith(caption)) {
                captionLength = caption.size();
                break;
            }
        }
        const char16_t u = formula[i].unicode();
        const bool number = (u >= u'0' && u <= u'9') || u == u'.';
        if (captionLength > 0 || number) {
            if (afterOperand) return true;
            if (captionLength > 0) {
                i += captionLength;
            } else {
                while (i < formula.size() && ((formula[i] >= u'0' && formula[i] <= u'9') || formula[i] == u'.')) ++i;
            }
            afterOperand = true;
            continue;
        }
        const bool opening = u == u'(' || u == u'[' || u == u'{';
        const bool closing = u == u')' || u == u']' || u == u'}';
        if (opening && afterOperand) return true;
        afterOperand = closing;
        ++i;
    }
    return false;
}

enum class Evaluation { Number, AlwaysDividesByZero, Fails };

// Number when the evaluator computes a number at one of the probe values. A
// formula that divides by zero at every one of them would bill 0 whatever the
// line holds ("面积/0", "面积/(楼层-楼层)"), so it is told apart from the
// other failures.
Evaluation Evaluate(const QString& formula) {
    bool alwaysByZero = true;
    for (const char16_t* value : kProbeValues) {
        const QString probe = PutFormulaValues(formula, AllValues(QString::fromUtf16(value)));
        const std::string result = EvalFormula(probe.toStdString());
        // A text without operators comes back unchanged, so "0.10.1" (面积面积) is no error text
        // yet no number either.
        if (ParseFloat(result).has_value()) return Evaluation::Number;
        if (result != kDivisionByZero) alwaysByZero = false;
    }
    return alwaysByZero ? Evaluation::AlwaysDividesByZero : Evaluation::Fails;
}

FormulaCheckResult Refused(QString message) { return {false, std::move(message)}; }

FormulaCheckResult Check(const QString& text) {
    const QString replaced = PutFormulaValues(text, AllValues(QStringLiteral("0.1")));
    // Characters outside the Basic Multilingual Plane first, wherever they stand: named as the
    // whole pair (a lone half is named as it is).
    for (qsizetype i = 0; i < replaced.size(); ++i) {
        if (!replaced[i].isSurrogate()) continue;
        const bool pair = replaced[i].isHighSurrogate() && i + 1 < replaced.size() && replaced[i + 1].isLowSurrogate();
        return Refused(IllegalCharacterText(replaced.mid(i, pair ? 2 : 1)));
    }
    for (QChar c : replaced) {
        if (!IsFormulaCharacter(c)) return Refused(IllegalOperatorText(c));
    }
    if (HasTouchingOperands(text)) return Refused(WrongFormulaText());
    switch (Evaluate(text)) {
        case Evaluation::Number: return {true, QString()};
        case Evaluation::AlwaysDividesByZero: return Refused(DivisionByZeroText());
        case Evaluation::Fails: break;
    }
    return Refused(WrongFormulaText());
}

}  // namespace

QString PutFormulaValues(const QString& formula, const std::array<QString, 5>& values) {
    QString text = formula;
    for (size_t i = 0; i < kFormulaVariableCaptions.size(); ++i)
        text.replace(kFormulaVariableCaptions[i].toString(), values[i]);
    return text;
}

FormulaCheckResult CheckFormulaText(const QString& text) {
    try {
        return Check(text);
    } catch (...) {
        return Refused(WrongFormulaText());
    }
}

}  // namespace qv
