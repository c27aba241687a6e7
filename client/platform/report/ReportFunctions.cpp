/*
 * Supplies the catalogue of functions and variables for template expressions and computes the
 * three user functions. The two lists hold display text alone and have no link to the code that
 * calculates, so a new user function needs both a list entry and a branch in the dispatcher. The
 * dispatcher keeps no state: it converts loosely typed parameters and hands them to the money
 * routines.
 */
#include "client/platform/report/ReportFunctions.h"

#include "common/money/Amounts.h"

namespace qv::report {

// Built on the first call and kept until the program ends, so callers may hold the reference. C++
// guards the set-up of a local static, so two threads calling first at once still build one list.
const std::vector<FunctionInfo>& UserFunctions() {
    // The parameter order of a declaration has to match the positions DefaultUserFunction reads:
    // for AmtToNum, iFlag is parameter 0 and dMoney parameter 1.
    static const std::vector<FunctionInfo> list = {
        {QStringLiteral("AmtToCN"), QStringLiteral("function AmtToCN(dAmt: Double): String;"),
         QStringLiteral("小写金额转大写"), QStringLiteral("小写金额转大写的函数")},
        {QStringLiteral("NumToCN"), QStringLiteral("function NumToCN(sTmp: String): String;"),
         QStringLiteral("数字转大写"), QStringLiteral("数字转大写的函数")},
        {QStringLiteral("AmtToNum"), QStringLiteral("function AmtToNum(iFlag: Integer,dMoney: Double): String;"),
         QStringLiteral("金额转数字"), QStringLiteral("金额转数字的函数")},
    };
    return list;
}

const std::vector<FunctionInfo>& BuiltinFunctions() {
    static const QString logic = QStringLiteral("逻辑"), total = QStringLiteral("统计"), format = QStringLiteral("格式"),
                         text = QStringLiteral("文本"), math = QStringLiteral("数学"), vars = QStringLiteral("系统变量");
    // A variable's declaration is its bare name, without parentheses. By these descriptions, the
    // first page of a bill appended after two pages is Page 1 but Page# 3.
    static const std::vector<FunctionInfo> list = {
        {QStringLiteral("IIF"), QStringLiteral("IIF(条件, 值1, 值2)"), logic, QStringLiteral("条件成立取值1，否则取值2")},
        {QStringLiteral("SUM"), QStringLiteral("SUM(表达式, 数据带)"), total, QStringLiteral("数据带各行表达式之和")},
        {QStringLiteral("COUNT"), QStringLiteral("COUNT(数据带)"), total, QStringLiteral("数据带的行数")},
        {QStringLiteral("AVG"), QStringLiteral("AVG(表达式, 数据带)"), total, QStringLiteral("数据带各行表达式的平均值")},
        {QStringLiteral("MIN"), QStringLiteral("MIN(表达式, 数据带)"), total, QStringLiteral("数据带各行表达式的最小值")},
        {QStringLiteral("MAX"), QStringLiteral("MAX(表达式, 数据带)"), total, QStringLiteral("数据带各行表达式的最大值")},
        {QStringLiteral("FormatFloat"), QStringLiteral("FormatFloat('0.00', 数值)"), format,
         QStringLiteral("按格式显示数值")},
        {QStringLiteral("FormatDateTime"), QStringLiteral("FormatDateTime('yyyy-mm-dd', 日期)"), format,
         QStringLiteral("按格式显示日期时间")},
        {QStringLiteral("DateToStr"), QStringLiteral("DateToStr(日期)"), format, QStringLiteral("日期显示为 yyyy-mm-dd")},
        {QStringLiteral("FloatToStr"), QStringLiteral("FloatToStr(数值)"), format, QStringLiteral("数值显示为文本")},
        {QStringLiteral("StrToFloat"), QStringLiteral("StrToFloat(文本)"), format, QStringLiteral("文本转为数值")},
        {QStringLiteral("Copy"), QStringLiteral("Copy(文本, 起始位置, 长度)"), text, QStringLiteral("取文本的一部分")},
        {QStringLiteral("Length"), QStringLiteral("Length(文本)"), text, QStringLiteral("文本的字符数")},
        {QStringLiteral("Trim"), QStringLiteral("Trim(文本)"), text, QStringLiteral("去掉首尾空白")},
        {QStringLiteral("UpperCase"), QStringLiteral("UpperCase(文本)"), text, QStringLiteral("转为大写字母")},
        {QStringLiteral("LowerCase"), QStringLiteral("LowerCase(文本)"), text, QStringLiteral("转为小写字母")},
        {QStringLiteral("Abs"), QStringLiteral("Abs(数值)"), math, QStringLiteral("绝对值")},
        {QStringLiteral("Round"), QStringLiteral("Round(数值, 小数位数)"), math, QStringLiteral("四舍五入")},
        {QStringLiteral("Int"), QStringLiteral("Int(数值)"), math, QStringLiteral("整数部分")},
        {QStringLiteral("Frac"), QStringLiteral("Frac(数值)"), math, QStringLiteral("小数部分")},
        {QStringLiteral("Page"), QStringLiteral("Page"), vars, QStringLiteral("当前页码（本次准备内）")},
        {QStringLiteral("Page#"), QStringLiteral("Page#"), vars, QStringLiteral("当前页码（整个报表）")},
        {QStringLiteral("TotalPages"), QStringLiteral("TotalPages"), vars, QStringLiteral("总页数（本次准备内）")},
        {QStringLiteral("Line"), QStringLiteral("Line"), vars, QStringLiteral("数据带内的行号")},
        {QStringLiteral("Line#"), QStringLiteral("Line#"), vars, QStringLiteral("数据带在整个报表中的行号")},
        {QStringLiteral("Date"), QStringLiteral("Date"), vars, QStringLiteral("今天的日期")},
        {QStringLiteral("Time"), QStringLiteral("Time"), vars, QStringLiteral("现在的时间")},
    };
    return list;
}

QVariant DefaultUserFunction(const QString& upperName, const QVariantList& params) {
    // A missing parameter becomes an invalid QVariant, which converts to 0 or to empty text, so a
    // call with too few parameters still reaches its money routine. Extra parameters are ignored.
    auto param = [&](int i) { return i < params.size() ? params.at(i) : QVariant(); };
    // The comparison is exact: "AmtToCN" as listed matches no branch, so the caller must
    // upper-case the name first.
    if (upperName == QLatin1String("AMTTOCN"))
        return QString::fromStdString(AmountInWords(param(0).toDouble()));
    // toStdString and fromStdString both use UTF-8, so the routine must take and return UTF-8 for
    // Chinese text to survive.
    if (upperName == QLatin1String("NUMTOCN"))
        return QString::fromStdString(DigitToCapital(param(0).toString().toStdString()));
    if (upperName == QLatin1String("AMTTONUM"))
        return QString::fromStdString(AmountDigit(param(0).toInt(), param(1).toDouble()));
    return QVariant();
}

}  // namespace qv::report
