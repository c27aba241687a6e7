/*
 * Splits a text into literals and bracketed expressions, and later joins it again with the values
 * filled in. CompileTemplate parses once and keeps the parts in reading order; ExpandTemplate can
 * then run for many rows, evaluating each expression in the given context and passing it through
 * FormatValue. A parse error is stored in the template and surfaces as an exception on expansion.
 */
#include "client/platform/report/TextTemplate.h"

#include "client/platform/report/Formats.h"

namespace qv::report {

namespace {

// Index of the "]" closing the "[" at `open`, or -1.
qsizetype MatchingBracket(const QString& s, qsizetype open) {
    // For "[a[1]]" the depth goes 1, 2, 1, 0 and the result is index 5. Within quotes brackets do
    // not count, and a quote ends only at the same character.
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) quote = c;
        else if (c == QLatin1Char('[')) ++depth;
        else if (c == QLatin1Char(']') && --depth == 0) return i;
    }
    return -1;
}

}  // namespace

bool TextTemplate::hasExpressions() const {
    for (const auto& p : parts)
        if (p.expr) return true;
    return false;
}

TextTemplate CompileTemplate(const QString& text, bool allowExpressions) {
    TextTemplate t;
    // With expressions off, brackets are ordinary text and the whole string is one part.
    if (!allowExpressions) {
        t.parts.push_back({text, nullptr});
        return t;
    }
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != QLatin1Char('[')) {
            literal += text[i++];
            continue;
        }
        const qsizetype close = MatchingBracket(text, i);
        if (close < 0) {
            // Without a closing bracket the rest is literal, including any later "[".
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty()) t.parts.push_back({literal, nullptr});
        literal.clear();
        QString error;
        auto node = ParseExpression(text.mid(i + 1, close - i - 1), error);
        // Keeps the first error. The part is added even when its node is null, and would then read
        // as an empty literal, so ok() has to be checked before expanding.
        if (!node && t.error.isEmpty()) t.error = error;
        t.parts.push_back({QString(), std::move(node)});
        i = close + 1;
    }
    if (!literal.isEmpty()) t.parts.push_back({literal, nullptr});
    return t;
}

QString FormatValue(const ExprValue& v, const ValueFormat& f) {
    if (v.type == ExprValue::Type::Number) {
        // Comes before the pattern, so a hidden zero gives an empty text whatever the format.
        if (f.hideZeros && v.number == 0) return QString();
        if (f.kind == FormatKind::Number && !f.pattern.isEmpty()) return FormatNumberPattern(f.pattern, v.number);
    } else if (v.type == ExprValue::Type::Date && f.kind == FormatKind::Date && !f.pattern.isEmpty()) {
        return FormatDatePattern(f.pattern, v.date);
    }
    return v.toText();
}

QString ExpandTemplate(const TextTemplate& t, EvalContext& ctx, const ValueFormat& f) {
    if (!t.ok()) throw EvalError{t.error};
    QString out;
    for (const auto& p : t.parts) {
        if (p.expr) out += FormatValue(Evaluate(*p.expr, ctx), f);
        else out += p.literal;
    }
    return out;
}

std::unique_ptr<ExprNode> ParseBareExpression(const QString& text, QString& error) {
    QString s = text.trimmed();
    // Strips the brackets only if the first one closes at the very end. In "[a]+[b]" it closes at
    // index 2 of 7 characters, so the text stays whole.
    if (s.startsWith(QLatin1Char('[')) && MatchingBracket(s, 0) == s.size() - 1) s = s.mid(1, s.size() - 2);
    return ParseExpression(s, error);
}

}  // namespace qv::report
