#pragma once
// Recursive-descent parser of the client's expressions and conditions. It writes SQLite text
// as it goes, from the parse only: every operator is written with its own parentheses, so
// SQL Server's precedence survives in SQLite, and nothing of the input text is copied except
// checked names and re-written literals.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "server/sql/FragmentLexer.h"
#include "server/sql/FragmentTranslator.h"

namespace qv::sql {

// How deep "exists (select 1 from …)" may nest: the client's conditions use one level, and
// every further correlated level multiplies the rows a statement visits.
inline constexpr int kMaxSubqueryDepth = 1;

// Words that never name a column unless written in brackets: the grammar's own keywords and
// the statement words a fragment must not contain.
bool IsReservedWord(std::string_view word);
// A number token as a value: int64 when it has neither "." nor exponent and fits, else double.
// False when the value is not finite.
bool NumberValue(const Token& token, SqlValue* out);
// The datediff/dateadd unit a word names, in the form the qv_ functions take ("dd" → "day");
// nullptr when it names none.
const char* DateUnitOf(const Token& token);

class ExpressionParser {
public:
    ExpressionParser(std::string_view text, std::vector<Token> tokens, const ConditionOptions& options);

    // A whole condition up to End. On false, error() says why.
    bool ParseWholeCondition(std::string* sql);
    // One value expression (no boolean operators) at the current position.
    bool ParseValueExpression(std::string* sql);
    // A column reference [alias.]name at the current position (no function, no literal).
    bool ParseColumn(ColumnRef* ref);

    const Token& peek(std::size_t ahead = 0) const;
    void advance() { if (pos_ + 1 < tokens_.size()) ++pos_; }
    bool atEnd() const { return peek().kind == Token::Kind::End; }
    // Sets the error for the current token ("无法识别“x”…") unless one is set; returns false.
    bool unexpected();
    bool fail(const std::string& what, std::size_t at);
    bool fail(const std::string& what) { return fail(what, peek().pos); }
    const std::string& error() const { return error_; }
    const std::vector<ColumnRef>& columns() const { return columns_; }
    const std::vector<std::string>& subqueryTables() const { return subqueryTables_; }

private:
    enum class Type { Value, Bool };
    struct Expr {
        std::string sql;
        Type type = Type::Value;
    };
    using Parse = bool (ExpressionParser::*)(Expr*);
    bool parseOr(Expr* out);
    bool parseAnd(Expr* out);
    // operand (word operand)*: two or more operands must be conditions, written as one chain.
    bool parseChain(std::string_view word, const char* sqlWord, Parse operand, Expr* out);
    bool parseNot(Expr* out);
    bool parsePredicate(Expr* out);
    bool parseAdditive(Expr* out);
    bool parseMultiplicative(Expr* out);
    // operand (op operand)*, each step in its own parentheses; operatorOf names the op at a token.
    bool parseArithmetic(std::string (*operatorOf)(const Token&), Parse operand, Expr* out);
    bool parseUnary(Expr* out);
    bool parsePrimary(Expr* out);
    bool parseFunction(const std::string& name, std::size_t at, Expr* out);
    bool parseExists(Expr* out);
    // A date condition as a range of its column (DateRangeTerms.cpp); *matched false when the
    // predicate is not one, and then nothing is consumed.
    bool parseDateRange(Expr* out, bool* matched);
    bool parseArgs(std::vector<Expr>* args);
    bool requireValue(const Expr& e, std::size_t at);
    bool requireBool(const Expr& e, std::size_t at);
    bool expect(Token::Kind kind, const char* what);
    bool enter();
    void leave() { --depth_; }
    std::string describe(const Token& t) const;

    std::string_view text_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    const ConditionOptions& options_;
    int depth_ = 0;
    int subqueryDepth_ = 0;
    int negated_ = 0;  // "not"s around the current term
    std::string error_;
    std::vector<ColumnRef> columns_;
    std::vector<std::string> subqueryTables_;
};

}  // namespace qv::sql
