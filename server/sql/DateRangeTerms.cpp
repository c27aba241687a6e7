// The lists' date conditions, "datediff(day,billdate,getdate())=0" and the like, as ranges of
// the column: the function over every row becomes a range its index answers.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "server/sql/ExpressionParser.h"

namespace qv::sql {
namespace {

using Kind = Token::Kind;

bool IsPlainName(const Token& t) {
    return t.kind == Kind::Name || (t.kind == Kind::Word && !IsReservedWord(t.text));
}

bool IsComparison(const Token& t) {
    return t.isOp("=") || t.isOp("<>") || t.isOp("<") || t.isOp("<=") || t.isOp(">") || t.isOp(">=");
}

bool IsArithmetic(const Token& t) { return t.isOp("+") || t.isOp("-") || t.isOp("/") || t.kind == Kind::Star; }

// "a < b" read as "b > a".
std::string Mirrored(const std::string& op) {
    if (op == "<") return ">";
    if (op == ">") return "<";
    if (op == "<=") return ">=";
    if (op == ">=") return "<=";
    return op;
}

// A call datediff(unit, column, getdate()) or datediff(unit, getdate(), column) from token i.
struct Call {
    const char* unit = nullptr;
    std::size_t column = 0;  // the column's first token
    bool columnFirst = true;
    std::size_t end = 0;     // the token after ")"
};

// A whole number [+|-]digits from token i: its value and the token after it.
struct Whole {
    std::int64_t value = 0;
    std::size_t end = 0;
};

// Past every date of years 1 to 9999 in any unit: a count beyond it means the same as it.
constexpr std::int64_t kFarPeriods = 4000000;

}  // namespace

bool ExpressionParser::parseDateRange(Expr* out, bool* matched) {
    *matched = false;
    // Under "not" a row without a date would count: the range is false where the function is NULL.
    if (subqueryDepth_ > 0 || negated_ > 0 || !options_.isDate) return true;
    auto at = [this](std::size_t i) -> const Token& { return peek(i); };
    auto call = [&](std::size_t i, Call* c) {
        *c = Call{};
        if (!at(i).isWord("datediff") || at(i + 1).kind != Kind::LParen) return false;
        c->unit = DateUnitOf(at(i + 2));
        if (!c->unit || at(i + 3).kind != Kind::Comma) return false;
        auto getdate = [&](std::size_t j) {
            return at(j).isWord("getdate") && at(j + 1).kind == Kind::LParen && at(j + 2).kind == Kind::RParen;
        };
        auto column = [&](std::size_t j, std::size_t* after) {
            if (!IsPlainName(at(j)) || at(j + 1).kind == Kind::LParen) return false;
            if (at(j + 1).kind != Kind::Dot) {
                *after = j + 1;
                return true;
            }
            if (!IsPlainName(at(j + 2)) || at(j + 3).kind == Kind::LParen || at(j + 3).kind == Kind::Dot) return false;
            *after = j + 3;
            return true;
        };
        std::size_t j = i + 4, after = 0;
        if (getdate(j)) {
            c->columnFirst = false;
            c->column = j + 4;
            if (at(j + 3).kind != Kind::Comma || !column(j + 4, &after)) return false;
        } else {
            c->column = j;
            if (!column(j, &after) || at(after).kind != Kind::Comma || !getdate(after + 1)) return false;
            after += 4;
        }
        if (at(after).kind != Kind::RParen) return false;
        c->end = after + 1;
        return true;
    };
    auto whole = [&](std::size_t i, Whole* w) {
        const bool minus = at(i).isOp("-");
        if (minus || at(i).isOp("+")) ++i;
        SqlValue v;
        if (at(i).kind != Kind::Number || !NumberValue(at(i), &v) || !std::holds_alternative<std::int64_t>(v))
            return false;
        const std::int64_t n = std::min(std::get<std::int64_t>(v), kFarPeriods);
        w->value = minus ? -n : n;
        w->end = i + 1;
        return true;
    };
    // Either "call op number" or "number op call", and nothing of a sum or product after it.
    Call c;
    Whole n;
    std::string op;
    std::size_t end = 0;
    if (call(0, &c) && IsComparison(at(c.end)) && whole(c.end + 1, &n)) {
        op = at(c.end).text;
        end = n.end;
    } else if (whole(0, &n) && IsComparison(at(n.end)) && call(n.end + 1, &c)) {
        op = Mirrored(at(n.end).text);
        end = c.end;
    } else {
        return true;
    }
    if (IsArithmetic(at(end))) return true;
    const std::size_t start = pos_, columnsBefore = columns_.size();
    pos_ += c.column;
    ColumnRef ref;
    if (!ParseColumn(&ref)) return false;
    if (!options_.isDate(ref)) {
        pos_ = start;
        columns_.resize(columnsBefore);
        return true;
    }
    pos_ = start + end;
    // f the unit's period index, F today's: the column first counts F - f(column), getdate first
    // f(column) - F. Each comparison is f(column) in [F + lo, F + hi), written as the column
    // between the first days of those periods; a missing end is the edge of all dates.
    const std::int64_t v = n.value;
    std::optional<std::int64_t> lo, hi;
    bool outside = false;  // "<>": the column outside [lo, hi)
    if (c.columnFirst) {
        if (op == "=" || op == "<>") lo = -v, hi = -v + 1, outside = op == "<>";
        else if (op == "<") lo = -v + 1;
        else if (op == "<=") lo = -v;
        else if (op == ">") hi = -v;
        else hi = -v + 1;  // >=
    } else {
        if (op == "=" || op == "<>") lo = v, hi = v + 1, outside = op == "<>";
        else if (op == "<") hi = v;
        else if (op == "<=") hi = v + 1;
        else if (op == ">") lo = v + 1;
        else lo = v;  // >=
    }
    const std::string column = (ref.qualifier.empty() ? "" : SqlIdent(ref.qualifier) + ".") + SqlIdent(ref.name);
    const std::string unit = SqlLiteral(SqlValue(std::string(c.unit)));
    auto bound = [&](const std::optional<std::int64_t>& k, const char* edge) {
        return k ? "qv_datebound(" + unit + ", " + std::to_string(*k) + ")" : SqlLiteral(SqlValue(std::string(edge)));
    };
    auto range = [&](const std::string& from, const std::string& to) {
        return "(" + column + " >= " + from + " AND " + column + " < " + to + ")";
    };
    const std::string below = SqlLiteral(SqlValue(std::string(kDateBelowAll)));
    const std::string above = SqlLiteral(SqlValue(std::string(kDateAboveAll)));
    out->sql = outside ? "(" + range(below, bound(lo, kDateBelowAll)) + " OR " + range(bound(hi, kDateAboveAll), above) + ")"
                       : range(bound(lo, kDateBelowAll), bound(hi, kDateAboveAll));
    out->type = Type::Bool;
    *matched = true;
    return true;
}

}  // namespace qv::sql
