#pragma once
// The functions a template may call, as the designer lists them, and the
// handler of the user functions "AmtToCN", "NumToCN" and "AmtToNum".
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

namespace qv::report {

struct FunctionInfo {
    QString name;         // as written in templates ("AmtToCN")
    QString declaration;  // "function AmtToCN(dAmt: Double): String;"
    QString category;     // the designer's group
    QString description;
};

// The three user functions with their declarations, categories and
// descriptions exactly as registered for the designer.
const std::vector<FunctionInfo>& UserFunctions();
// The built-in functions and variables of expressions (IIF, SUM, Page …).
const std::vector<FunctionInfo>& BuiltinFunctions();

// The one handler of the user functions: the name comes upper-cased and the
// parameters in order; an invalid QVariant means "no such function".
using UserFunctionHandler = std::function<QVariant(const QString& upperName, const QVariantList& params)>;

// "AMTTOCN": AmountInWords(param 1 as a number); "NUMTOCN": DigitToCapital(param 1
// as text); "AMTTONUM": AmountDigit(param 1 as an integer, param 2 as a number);
// anything else: an invalid QVariant.
QVariant DefaultUserFunction(const QString& upperName, const QVariantList& params);

}  // namespace qv::report
