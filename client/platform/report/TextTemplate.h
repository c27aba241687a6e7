#pragma once
// A text object's text split into literal parts and [expressions], parsed
// once per prepare and expanded per band instance.
#include <QString>
#include <memory>
#include <vector>

#include "client/platform/report/Expression.h"
#include "client/platform/report/ReportModel.h"

namespace qv::report {

struct TextPart {
    QString literal;                // when expr is null
    std::unique_ptr<ExprNode> expr;
};

struct TextTemplate {
    std::vector<TextPart> parts;
    QString error;  // the first expression that does not parse; the object then prints nothing
    bool ok() const { return error.isEmpty(); }
    bool hasExpressions() const;
};

// Splits at "[" … "]" (brackets inside quotes or nested brackets belong to
// the expression; a "[" without its "]" is literal text).
TextTemplate CompileTemplate(const QString& text, bool allowExpressions);

// How the object shows the value of each expression.
struct ValueFormat {
    FormatKind kind = FormatKind::None;
    QString pattern;
    bool hideZeros = false;
};
QString FormatValue(const ExprValue& v, const ValueFormat& f);

// The text with every expression replaced by its formatted value; throws EvalError.
QString ExpandTemplate(const TextTemplate& t, EvalContext& ctx, const ValueFormat& f);

// An expression that may come with or without its brackets (group conditions,
// check boxes, bar codes).
std::unique_ptr<ExprNode> ParseBareExpression(const QString& text, QString& error);

}  // namespace qv::report
