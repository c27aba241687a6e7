// Evaluation of report expressions with the built-in functions. Anything the
// expression cannot do (an unknown name, a division by zero, a text where a
// number is needed) throws EvalError; the text object then prints nothing.
#include <cmath>

#include "client/platform/report/Expression.h"
#include "client/platform/report/Formats.h"
#include "common/TextForms.h"

namespace qv::report {

namespace {

// Being noreturn, it lets value-returning functions end in a call to Fail.
[[noreturn]] void Fail(const QString& msg) { throw EvalError{msg}; }

// Null counts as 0, so empty fields do not break a sum; a value that does not convert to a number
// fails the whole expression.
double Number(const ExprValue& v) {
    if (v.isNull()) return 0;
    bool ok = false;
    const double d = v.toNumber(&ok);
    if (!ok) Fail(QStringLiteral("“%1”不是数字").arg(v.toText()));
    return d;
}

// Truth values take part in comparisons as numbers.
bool IsNumeric(const ExprValue& v) {
    return v.type == ExprValue::Type::Number || v.type == ExprValue::Type::Bool;
}

// -1, 0, 1 as the two values compare; numbers by value, dates by time, texts as texts.
int Compare(const ExprValue& a, const ExprValue& b) {
    using T = ExprValue::Type;
    if (a.isNull() && b.isNull()) return 0;
    if (a.type == T::Date && b.type == T::Date) return a.date < b.date ? -1 : a.date == b.date ? 0 : 1;
    // Null stands for 0 only opposite a number or truth value, so null is less than 5; opposite a
    // text it is compared as text.
    const bool aNum = IsNumeric(a) || (a.isNull() && IsNumeric(b));
    const bool bNum = IsNumeric(b) || (b.isNull() && IsNumeric(a));
    if (aNum || bNum) {
        bool okA = true, okB = true;
        const double x = a.isNull() ? 0 : a.toNumber(&okA);
        const double y = b.isNull() ? 0 : b.toNumber(&okB);
        // If one side does not convert, both are compared as texts instead of failing: "12"
        // against 5 compares 12 with 5, while "abc" against 5 compares texts. Two texts never get
        // here, so "10" sorts before "9".
        if (okA && okB) return x < y ? -1 : x > y ? 1 : 0;
    }
    const int c = QString::compare(a.toText(), b.toText(), Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Applies a binary operator to two values already worked out. The type tests run before the plain
// number path, because Number fails on a text such as "A".
ExprValue Arith(ExprOp op, const ExprValue& a, const ExprValue& b) {
    using T = ExprValue::Type;
    switch (op) {
    case ExprOp::Add:
        // One text operand is enough to join, so "1" + "2" gives "12", not 3.
        if (a.type == T::Text || b.type == T::Text) return ExprValue::Str(a.toText() + b.toText());
        // The number is in days: 1.5 adds 129600000 ms, or 36 hours. The result keeps the dateOnly
        // flag of the date.
        if (a.type == T::Date && b.type != T::Date)
            return ExprValue::When(DateTime{a.date.msecs + std::llround(Number(b) * 86400000.0)}, a.dateOnly);
        return ExprValue::Num(Number(a) + Number(b));
    case ExprOp::Sub:
        // The difference is in days with a fraction, so 12 hours apart gives 0.5.
        if (a.type == T::Date && b.type == T::Date)
            return ExprValue::Num(static_cast<double>(a.date.msecs - b.date.msecs) / 86400000.0);
        if (a.type == T::Date)
            return ExprValue::When(DateTime{a.date.msecs - std::llround(Number(b) * 86400000.0)}, a.dateOnly);
        return ExprValue::Num(Number(a) - Number(b));
    case ExprOp::Mul: return ExprValue::Num(Number(a) * Number(b));
    case ExprOp::Div: {
        const double d = Number(b);
        // A null divisor counts as 0 and fails here as well.
        if (d == 0) Fail(QStringLiteral("除数为零"));
        return ExprValue::Num(Number(a) / d);
    }
    case ExprOp::IntDiv:
    case ExprOp::Mod: {
        // Both operands lose their fraction first: 7.9 and 2.9 become 7 and 2, giving quotient 3
        // and remainder 1. A divisor of 0.5 becomes 0 and fails. The remainder takes the sign of
        // the left operand, so -7 and 3 give -1.
        const double x = std::trunc(Number(a)), y = std::trunc(Number(b));
        if (y == 0) Fail(QStringLiteral("除数为零"));
        return ExprValue::Num(op == ExprOp::IntDiv ? std::trunc(x / y) : std::fmod(x, y));
    }
    case ExprOp::Eq: return ExprValue::Truth(Compare(a, b) == 0);
    case ExprOp::Ne: return ExprValue::Truth(Compare(a, b) != 0);
    case ExprOp::Lt: return ExprValue::Truth(Compare(a, b) < 0);
    case ExprOp::Le: return ExprValue::Truth(Compare(a, b) <= 0);
    case ExprOp::Gt: return ExprValue::Truth(Compare(a, b) > 0);
    case ExprOp::Ge: return ExprValue::Truth(Compare(a, b) >= 0);
    case ExprOp::Xor: return ExprValue::Truth(a.toBool() != b.toBool());
    // And and Or are settled in Evaluate before this is called, so they have no case here.
    default: break;
    }
    Fail(QStringLiteral("不支持的运算"));
}

// Must run before a built-in reads its arguments, since they are indexed without a bounds check.
void NeedArgs(const ExprNode& call, size_t lo, size_t hi) {
    if (call.args.size() < lo || call.args.size() > hi)
        Fail(QStringLiteral("函数 %1 的参数个数不对").arg(call.name));
}

// Accepts a date, a text that parses as one, or a number of days, where 1.5 becomes 129600000 ms.
// Null fails, so callers that want an empty result test for null first.
DateTime AsDate(const ExprValue& v) {
    if (v.type == ExprValue::Type::Date) return v.date;
    if (v.type == ExprValue::Type::Text) {
        if (auto d = ParseDateTime(v.text.trimmed().toStdString())) return *d;
        Fail(QStringLiteral("“%1”不是日期").arg(v.text));
    }
    if (v.isNull()) Fail(QStringLiteral("日期为空"));
    return DateTime{std::llround(Number(v) * 86400000.0)};
}

// Round half away from zero at `decimals`, through the money text so that 2.675 gives 2.68.
double RoundTo(double x, int decimals) {
    // Two decimals build the pattern "0.00"; the formatted text is then read back as a number.
    const auto text = FormatNumberPattern(decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0'))
                                                       : QStringLiteral("0"),
                                          x);
    return text.toDouble();
}

// Returns false when the name is not a built-in, which lets Evaluate look further. Names are
// matched in upper case only, so the call must carry its name that way.
bool Builtin(const ExprNode& call, EvalContext& ctx, ExprValue& out) {
    const QString& n = call.name;
    // Evaluates on demand, so an argument that is not asked for is never run and cannot fail.
    auto arg = [&](size_t i) { return Evaluate(*call.args[i], ctx); };
    if (n == QLatin1String("IIF")) {
        NeedArgs(call, 3, 3);
        // Only the chosen branch is evaluated, so IIF(x = 0, 0, 10 / x) does not divide by zero
        // when x is 0.
        out = arg(0).toBool() ? arg(1) : arg(2);
        return true;
    }
    if (IsAggregateName(n)) {
        // The context receives the call node itself, with its arguments unevaluated, because the
        // result covers many rows rather than the current one.
        if (!ctx.aggregateValue(call, out)) Fail(QStringLiteral("%1 只能用在报表的文本中").arg(n));
        return true;
    }
    if (n == QLatin1String("FORMATFLOAT")) {
        NeedArgs(call, 2, 2);
        const ExprValue v = arg(1);
        // A null value is formatted as 0 here, unlike the date functions, which turn null into an
        // empty text.
        out = ExprValue::Str(FormatNumberPattern(arg(0).toText(), Number(v)));
        return true;
    }
    if (n == QLatin1String("FORMATDATETIME")) {
        NeedArgs(call, 2, 2);
        const ExprValue v = arg(1);
        out = v.isNull() ? ExprValue::Str(QString()) : ExprValue::Str(FormatDatePattern(arg(0).toText(), AsDate(v)));
        return true;
    }
    if (n == QLatin1String("DATETOSTR")) {
        NeedArgs(call, 1, 1);
        const ExprValue v = arg(0);
        out = v.isNull() ? ExprValue::Str(QString()) : ExprValue::Str(FormatDatePattern(QStringLiteral("yyyy-mm-dd"), AsDate(v)));
        return true;
    }
    if (n == QLatin1String("COPY")) {
        NeedArgs(call, 3, 3);
        const QString s = arg(0).toText();
        const qsizetype start = static_cast<qsizetype>(Number(arg(1)));
        const qsizetype len = static_cast<qsizetype>(Number(arg(2)));
        // Positions start at 1: COPY('abcdef', 2, 3) gives "bcd". A start below 1 gives an empty
        // text instead of being moved to 1, and a length past the end is cut short.
        out = ExprValue::Str(start < 1 || len <= 0 ? QString() : s.mid(start - 1, len));
        return true;
    }
    if (n == QLatin1String("LENGTH")) {
        NeedArgs(call, 1, 1);
        out = ExprValue::Num(static_cast<double>(arg(0).toText().size()));
        return true;
    }
    if (n == QLatin1String("TRIM") || n == QLatin1String("UPPERCASE") || n == QLatin1String("LOWERCASE")) {
        NeedArgs(call, 1, 1);
        const QString s = arg(0).toText();
        out = ExprValue::Str(n == QLatin1String("TRIM") ? s.trimmed() : n == QLatin1String("UPPERCASE") ? s.toUpper() : s.toLower());
        return true;
    }
    if (n == QLatin1String("FLOATTOSTR") || n == QLatin1String("INTTOSTR")) {
        NeedArgs(call, 1, 1);
        out = ExprValue::Str(ExprValue::Num(Number(arg(0))).toText());
        return true;
    }
    if (n == QLatin1String("STRTOFLOAT")) {
        NeedArgs(call, 1, 1);
        // Going through a text value makes Number do the parsing, so unreadable input fails with
        // the usual message.
        out = ExprValue::Num(Number(ExprValue::Str(arg(0).toText())));
        return true;
    }
    if (n == QLatin1String("ABS") || n == QLatin1String("INT") || n == QLatin1String("FRAC")) {
        NeedArgs(call, 1, 1);
        const double x = Number(arg(0));
        // INT cuts toward zero and FRAC keeps the sign: -2.5 gives -2 and -0.5.
        out = ExprValue::Num(n == QLatin1String("ABS") ? std::fabs(x) : n == QLatin1String("INT") ? std::trunc(x) : x - std::trunc(x));
        return true;
    }
    if (n == QLatin1String("ROUND")) {
        NeedArgs(call, 1, 2);
        const double x = Number(arg(0));
        const int d = call.args.size() > 1 ? static_cast<int>(Number(arg(1))) : 0;
        // Also bounds the length of the pattern RoundTo builds; with the argument left out, zero
        // decimals are used.
        if (d < 0 || d > 10) Fail(QStringLiteral("ROUND 的小数位数应在 0 到 10 之间"));
        out = ExprValue::Num(RoundTo(x, d));
        return true;
    }
    return false;
}

}  // namespace

// Walks the tree recursively and returns the node's value. Errors leave as EvalError from any
// depth, so a caller gets either a complete value or none.
ExprValue Evaluate(const ExprNode& node, EvalContext& ctx) {
    switch (node.kind) {
    case ExprNode::Kind::Literal: return node.value;
    case ExprNode::Kind::Field: {
        ExprValue v;
        // The context reports an unknown field by returning false; a known field may still hold
        // null.
        if (!ctx.fieldValue(node, v)) Fail(QStringLiteral("没有字段 %1.\"%2\"").arg(node.dataSet, node.field));
        return v;
    }
    case ExprNode::Kind::Variable: {
        ExprValue v;
        if (!ctx.variableValue(node.name, v)) Fail(QStringLiteral("没有变量 %1").arg(node.name));
        return v;
    }
    case ExprNode::Kind::Unary: {
        const ExprValue v = Evaluate(*node.args[0], ctx);
        if (node.op == ExprOp::Not) return ExprValue::Truth(!v.toBool());
        if (node.op == ExprOp::Neg) return ExprValue::Num(-Number(v));
        // Unary plus also converts, so it turns a numeric text into a number and fails on other
        // texts.
        return ExprValue::Num(Number(v));
    }
    case ExprNode::Kind::Binary: {
        if (node.op == ExprOp::And) {
            // The right side is skipped once the left decides, so a test on the left can guard a
            // division on the right. Or does the same below.
            if (!Evaluate(*node.args[0], ctx).toBool()) return ExprValue::Truth(false);
            return ExprValue::Truth(Evaluate(*node.args[1], ctx).toBool());
        }
        if (node.op == ExprOp::Or) {
            if (Evaluate(*node.args[0], ctx).toBool()) return ExprValue::Truth(true);
            return ExprValue::Truth(Evaluate(*node.args[1], ctx).toBool());
        }
        const ExprValue a = Evaluate(*node.args[0], ctx);
        const ExprValue b = Evaluate(*node.args[1], ctx);
        return Arith(node.op, a, b);
    }
    case ExprNode::Kind::Call: {
        ExprValue out;
        // Built-ins come first, so a user function with the same name is never reached.
        if (Builtin(node, ctx, out)) return out;
        if (node.args.empty() && ctx.variableValue(node.name, out)) return out;  // Date() as Date
        std::vector<ExprValue> args;
        args.reserve(node.args.size());
        // User functions get finished values, so every argument is evaluated, and one failing
        // argument fails the call.
        for (const auto& a : node.args) args.push_back(Evaluate(*a, ctx));
        if (!ctx.userFunction(node.name, args, out)) Fail(QStringLiteral("没有函数 %1").arg(node.name));
        return out;
    }
    }
    // Reached only for a node kind that has no case above.
    Fail(QStringLiteral("表达式无效"));
}

}  // namespace qv::report
