#pragma once
// Report expressions: the text between "[" and "]" in a text object, a group
// condition, a check box's condition, a bar code's value.
//
//   frxDBDataset1."billcode"   <frxDBDataset2."amt">     data set fields
//   1 + 2 * 3   'text' + "text"   a = b   a <> b   a < b   a and b   not a
//   IIF(cond, a, b)   FormatFloat('0.00', x)   SUM(<frxDBDataset2."amt">, DetailData1)
//   COUNT(DetailData1)   Page   TotalPages   Line   Date   AmtToCN(x)
//
// Function and variable names are compared upper-cased. An expression is only
// data: there are no assignments, loops or calls outside the function list.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "client/platform/report/ExprValue.h"

namespace qv::report {

enum class ExprOp { Add, Sub, Mul, Div, IntDiv, Mod, Eq, Ne, Lt, Le, Gt, Ge, And, Or, Xor, Neg, Plus, Not };

struct ExprNode {
    enum class Kind { Literal, Field, Variable, Unary, Binary, Call };
    Kind kind = Kind::Literal;
    ExprValue value;         // Literal
    QString dataSet, field;  // Field
    QString name;            // Variable and Call: upper-cased
    ExprOp op = ExprOp::Add;  // Unary and Binary
    std::vector<std::unique_ptr<ExprNode>> args;
    int site = -1;  // aggregate calls: the index the report builder gave it
    // Field: the data set and column last resolved (the evaluator's cache).
    mutable const void* cacheKey = nullptr;
    mutable int cacheIndex = -1;
};

inline constexpr int kMaxExpressionLength = 4000;
inline constexpr int kMaxExpressionDepth = 64;

// Parses one expression. On an error `error` says what is wrong (in Chinese)
// and the result is null.
std::unique_ptr<ExprNode> ParseExpression(const QString& text, QString& error);

// Calls fn on the node and every node below it, parents first.
void VisitNodes(const ExprNode& node, const std::function<void(const ExprNode&)>& fn);
void VisitNodesMutable(ExprNode& node, const std::function<void(ExprNode&)>& fn);

bool IsAggregateName(const QString& upperName);  // SUM, COUNT, AVG, MIN, MAX

// What an expression reads from its surroundings.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    // False when the data set or the field does not exist.
    virtual bool fieldValue(const ExprNode& field, ExprValue& out) = 0;
    // Page, TotalPages, Line, Date …; false for an unknown name.
    virtual bool variableValue(const QString& upperName, ExprValue& out) = 0;
    // SUM and its kin, by the call's site; false when the call has no site.
    virtual bool aggregateValue(const ExprNode& call, ExprValue& out) = 0;
    // Functions outside the built-in list (the user functions); false when unknown.
    virtual bool userFunction(const QString& upperName, const std::vector<ExprValue>& args, ExprValue& out) = 0;
};

// Why an evaluation gave no value (unknown field or function, division by zero …).
struct EvalError {
    QString message;
};

// Evaluates the expression; throws EvalError.
ExprValue Evaluate(const ExprNode& node, EvalContext& ctx);

}  // namespace qv::report
