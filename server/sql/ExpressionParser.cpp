/*
 * Translates the tokens of a condition or value into SQLite text by recursive descent, one method
 * for each level of precedence, from parseOr() down to parsePrimary(), which goes back to
 * parseOr() inside parentheses. The output is built anew from the parsed pieces: names pass
 * through SqlIdent, and text and numbers through SqlLiteral. Every Expr carries its SQL and
 * whether it is a value or a condition, and the require methods check that where it matters. The
 * methods share the position, the depth counters and the list of columns. A false result travels
 * straight up, and the parser is not meant to go on after it.
 */
#include "server/sql/ExpressionParser.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qv::sql {
namespace {

// Limits the recursion through parentheses, "not", signs, function calls and exists, so that a
// long run of "(" ends in an error and not in an exhausted stack.
constexpr int kMaxDepth = 64;

// Grammar words: they mean something here, so a column must be bracketed to use them.
const std::set<std::string, std::less<>>& GrammarWords() {
    // The less<> comparison lets a string_view be looked up without building a string. The match
    // is exact, against lower-case entries.
    static const std::set<std::string, std::less<>> words = {
        "and", "or", "not", "is", "null", "like", "between", "exists", "select", "from",
        "where", "as", "asc", "desc", "top"};
    return words;
}

// Statement words that have no place in a fragment; named in the refusal.
const std::set<std::string, std::less<>>& ForbiddenWords() {
    // A word added here also stops being usable as an unbracketed column, table or alias, because
    // IsReservedWord() covers both sets.
    static const std::set<std::string, std::less<>> words = {
        "union", "all", "intersect", "except", "attach", "detach", "pragma", "insert", "update",
        "delete", "drop", "create", "alter", "replace", "into", "values", "set", "exec",
        "execute", "declare", "join", "on", "group", "order", "by", "having", "limit", "offset",
        "case", "when", "then", "else", "end", "cast", "collate", "escape", "glob", "regexp",
        "match", "in", "vacuum", "reindex", "analyze", "begin", "commit", "rollback", "savepoint",
        "release", "transaction", "with", "recursive", "returning", "distinct", "truncate",
        "grant", "revoke", "shutdown", "waitfor", "go", "use", "explain", "indexed", "raise"};
    return words;
}

// The operator of a sum or a product at a token, "" when it is none.
std::string AdditiveOperator(const Token& t) { return t.isOp("+") || t.isOp("-") ? t.text : ""; }
std::string MultiplicativeOperator(const Token& t) {
    // "*" has a token kind of its own, shared with "select *", so it is not found among the
    // operators.
    if (t.kind == Token::Kind::Star) return "*";
    return t.isOp("/") ? "/" : "";
}

}  // namespace

// Callers ask this for Word tokens only; a bracketed name such as [order] is a Name token and
// stays usable.
bool IsReservedWord(std::string_view word) {
    return GrammarWords().count(word) > 0 || ForbiddenWords().count(word) > 0;
}

// Whole numbers stay integers as long as they fit in 64 signed bits: 9223372036854775807 does,
// while 9223372036854775808 falls through and becomes a double. A token with a point or an
// exponent is a double even when its value is whole.
bool NumberValue(const Token& token, SqlValue* out) {
    const std::string& t = token.text;
    const char* b = t.data();
    const char* e = t.data() + t.size();
    if (t.find_first_of(".eE") == std::string::npos) {
        std::uint64_t u = 0;
        auto [p, ec] = std::from_chars(b, e, u);
        if (ec == std::errc() && p == e &&
            u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            *out = static_cast<std::int64_t>(u);
            return true;
        }
    }
    double d = 0;
    // from_chars does not depend on the locale, so the decimal sign is always a point. A number
    // too large for a double, such as 1e999, is refused.
    auto [p, ec] = std::from_chars(b, e, d);
    if (ec != std::errc() || p != e || !std::isfinite(d)) return false;
    *out = d;
    return true;
}

ExpressionParser::ExpressionParser(std::string_view text, std::vector<Token> tokens,
                                   const ConditionOptions& options)
    : text_(text), tokens_(std::move(tokens)), options_(options) {
    // peek() falls back on the last token, so there has to be at least one.
    if (tokens_.empty()) tokens_.push_back(Token{});
}

// Looking past the end repeats the last token, so parseDateRange() can look many tokens ahead
// without checking the length.
const Token& ExpressionParser::peek(std::size_t ahead) const {
    const std::size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
}

// Keeps the first error, which is the one nearest the cause; later calls on the way up do not
// replace it. It returns false so that callers can return it directly.
bool ExpressionParser::fail(const std::string& what, std::size_t at) {
    if (error_.empty()) error_ = what + PositionText(text_, at);
    return false;
}

// Quotes around text and brackets around names let a message tell 'a', [a] and a apart.
std::string ExpressionParser::describe(const Token& t) const {
    switch (t.kind) {
    case Token::Kind::Text: {
        std::string s = t.text.size() > 30 ? t.text.substr(0, 30) + "…" : t.text;
        return "'" + s + "'";
    }
    case Token::Kind::LParen: return "(";
    case Token::Kind::RParen: return ")";
    case Token::Kind::Comma: return ",";
    case Token::Kind::Dot: return ".";
    case Token::Kind::Star: return "*";
    case Token::Kind::Name: return "[" + t.text + "]";
    default: return t.text;
    }
}

// Reports the current token without consuming it, so it must be called before advancing past the
// one at fault. A misplaced grammar word such as "and" takes the general message; forbidden words
// get their own.
bool ExpressionParser::unexpected() {
    const Token& t = peek();
    switch (t.kind) {
    case Token::Kind::End: return fail("内容不完整");
    case Token::Kind::RParen: return fail("括号不配对");
    case Token::Kind::Word:
        if (ForbiddenWords().count(t.text)) return fail("不允许的关键字“" + t.text + "”");
        [[fallthrough]];
    default: return fail("无法识别“" + describe(t) + "”");
    }
}

bool ExpressionParser::expect(Token::Kind kind, const char* what) {
    if (peek().kind != kind) {
        // For these kinds the token found says more than the one wanted: abs(1 union) names
        // "union", while abs(1 2) reports that ")" was expected.
        if (peek().kind == Token::Kind::End || peek().kind == Token::Kind::RParen ||
            peek().kind == Token::Kind::Word)
            return unexpected();
        return fail(std::string("此处应为“") + what + "”");
    }
    advance();
    return true;
}

bool ExpressionParser::enter() {
    if (++depth_ > kMaxDepth) return fail("嵌套层次过多");
    return true;
}

// Callers pass the position where the expression began, because by now the parser stands behind
// it.
bool ExpressionParser::requireValue(const Expr& e, std::size_t at) {
    if (e.type == Type::Value) return true;
    return fail("此处需要数值、文字或字段，不能是条件", at);
}

bool ExpressionParser::requireBool(const Expr& e, std::size_t at) {
    if (e.type == Type::Bool) return true;
    // "name in (…)", "name collate …": name the word that stopped the parse.
    if (peek().kind == Token::Kind::Word && ForbiddenWords().count(peek().text)) return unexpected();
    return fail("此处需要条件（比较、like、is null、between 或 exists）", at);
}

bool ExpressionParser::ParseWholeCondition(std::string* sql) {
    // Parentheses must balance and never close below the fragment's own level, so that
    // "1=0) or (1=1" cannot reach outside the parentheses the server puts around it.
    std::vector<std::size_t> open;
    // Quoted text is a single token, so parentheses inside it are not counted. The stack keeps
    // positions in order to point at the innermost one left open.
    for (const Token& t : tokens_) {
        if (t.kind == Token::Kind::LParen) open.push_back(t.pos);
        if (t.kind == Token::Kind::RParen) {
            if (open.empty()) return fail("括号不配对：多出右括号", t.pos);
            open.pop_back();
        }
    }
    if (!open.empty()) return fail("括号不配对：缺少右括号", open.back());
    // An empty fragment gives empty SQL and not "()", so the caller has to treat it as no
    // condition.
    if (atEnd()) {
        sql->clear();
        return true;
    }
    const std::size_t start = peek().pos;
    Expr e;
    if (!parseOr(&e) || !requireBool(e, start)) return false;
    // parseOr() stops at the first token it cannot use; without this check the rest, as in "a = 1
    // b", would be dropped silently.
    if (!atEnd()) return unexpected();
    *sql = "(" + e.sql + ")";
    return true;
}

// Stops after the expression and does not ask for the end of the text, because parseFunction()
// uses it for arguments in the middle of a call. The caller must check what follows.
bool ExpressionParser::ParseValueExpression(std::string* sql) {
    const std::size_t start = peek().pos;
    Expr e;
    if (!parseAdditive(&e) || !requireValue(e, start)) return false;
    *sql = e.sql;
    return true;
}

// "or" binds weakest, then "and", then "not". With the quoting of names left out, a=1 or b=2 and
// c=3 becomes ((a = 1) OR ((b = 2) AND (c = 3))).
bool ExpressionParser::parseOr(Expr* out) { return parseChain("or", " OR ", &ExpressionParser::parseAnd, out); }

bool ExpressionParser::parseAnd(Expr* out) { return parseChain("and", " AND ", &ExpressionParser::parseNot, out); }

bool ExpressionParser::parseChain(std::string_view word, const char* sqlWord, Parse operand, Expr* out) {
    std::size_t at = peek().pos;
    Expr first;
    if (!(this->*operand)(&first)) return false;
    // A lone operand passes through unchecked, even if it is a value: parsePrimary() reads every
    // parenthesis through parseOr(), so "(a + b) * 2" also comes this way.
    if (!peek().isWord(word)) {
        *out = std::move(first);
        return true;
    }
    if (!requireBool(first, at)) return false;
    std::string sql = "(" + first.sql;
    while (peek().isWord(word)) {
        advance();
        at = peek().pos;
        Expr next;
        if (!(this->*operand)(&next) || !requireBool(next, at)) return false;
        sql += sqlWord + next.sql;
    }
    out->sql = sql + ")";
    out->type = Type::Bool;
    return true;
}

bool ExpressionParser::parseNot(Expr* out) {
    if (!peek().isWord("not")) return parsePredicate(out);
    advance();
    if (!enter()) return false;
    const std::size_t at = peek().pos;
    Expr inner;
    // Stays raised for everything below, parentheses included, and keeps parseDateRange() from
    // rewriting there: its range is false where datediff would be NULL, and NOT would turn that
    // into true.
    ++negated_;
    if (!parseNot(&inner) || !requireBool(inner, at)) return false;
    --negated_;
    leave();
    out->sql = "(NOT " + inner.sql + ")";
    out->type = Type::Bool;
    return true;
}

// Reads one test: exists, a date range, a comparison, is null, like or between. When no test
// follows the left side, that side is handed up as it is, and the caller decides whether a plain
// value will do.
bool ExpressionParser::parsePredicate(Expr* out) {
    if (peek().isWord("exists")) return parseExists(out);
    bool range = false;
    // Must come before parseAdditive(), which would consume datediff as an ordinary function call.
    // Without a match the position and the column list are as before, and the usual path reads the
    // same tokens.
    if (!parseDateRange(out, &range)) return false;
    if (range) return true;
    const std::size_t at = peek().pos;
    Expr left;
    if (!parseAdditive(&left)) return false;
    const Token& t = peek();
    static const std::set<std::string, std::less<>> comparisons = {"=", "<>", "<", "<=", ">", ">="};
    // Takes one comparison and does not loop, so in "a = b = c" the second "=" is left over and
    // refused further up.
    if (t.kind == Token::Kind::Op && comparisons.count(t.text)) {
        const std::string op = t.text;
        advance();
        const std::size_t rat = peek().pos;
        Expr right;
        if (!requireValue(left, at) || !parseAdditive(&right) || !requireValue(right, rat)) return false;
        out->sql = "(" + left.sql + " " + op + " " + right.sql + ")";
        out->type = Type::Bool;
        return true;
    }
    if (t.isWord("is")) {
        advance();
        bool negated = false;
        if (peek().isWord("not")) {
            negated = true;
            advance();
        }
        if (!peek().isWord("null")) return fail("“is”之后应为“null”或“not null”");
        advance();
        if (!requireValue(left, at)) return false;
        out->sql = "(" + left.sql + (negated ? " IS NOT NULL)" : " IS NULL)");
        out->type = Type::Bool;
        return true;
    }
    bool negated = false;
    // "not" is consumed only when like or between follows; otherwise it stays in place and is
    // refused further up.
    if (t.isWord("not") && (peek(1).isWord("like") || peek(1).isWord("between"))) {
        negated = true;
        advance();
    }
    if (peek().isWord("like")) {
        advance();
        const std::size_t pat = peek().pos;
        Expr pattern;
        if (!requireValue(left, at) || !parseAdditive(&pattern) || !requireValue(pattern, pat))
            return false;
        if (peek().isWord("escape")) return fail("不支持“escape”");
        out->sql = "(" + left.sql + (negated ? " NOT LIKE " : " LIKE ") + pattern.sql + ")";
        out->type = Type::Bool;
        return true;
    }
    if (peek().isWord("between")) {
        advance();
        std::size_t lat = peek().pos;
        Expr low, high;
        if (!requireValue(left, at) || !parseAdditive(&low) || !requireValue(low, lat)) return false;
        // This "and" belongs to between. The low bound is read by parseAdditive(), which stops
        // before it, and it is consumed here before parseAnd() can see it; in "a between 1 and 5
        // and b = 2" the second "and" joins the conditions.
        if (!peek().isWord("and")) return fail("“between”之后应为“… and …”");
        advance();
        lat = peek().pos;
        if (!parseAdditive(&high) || !requireValue(high, lat)) return false;
        out->sql = "(" + left.sql + (negated ? " NOT BETWEEN " : " BETWEEN ") + low.sql + " AND " +
                   high.sql + ")";
        out->type = Type::Bool;
        return true;
    }
    *out = std::move(left);
    return true;
}

bool ExpressionParser::parseAdditive(Expr* out) {
    return parseArithmetic(AdditiveOperator, &ExpressionParser::parseMultiplicative, out);
}

bool ExpressionParser::parseMultiplicative(Expr* out) {
    return parseArithmetic(MultiplicativeOperator, &ExpressionParser::parseUnary, out);
}

// Folds to the left with explicit parentheses, so a - b - c becomes ((a - b) - c). Products are
// the operands of sums, which makes 1 + 2 * 3 into (1 + (2 * 3)). The operands must be values only
// once an operator is found, so a condition in parentheses can still pass through.
bool ExpressionParser::parseArithmetic(std::string (*operatorOf)(const Token&), Parse operand, Expr* out) {
    std::size_t at = peek().pos;
    Expr left;
    if (!(this->*operand)(&left)) return false;
    for (std::string op = operatorOf(peek()); !op.empty(); op = operatorOf(peek())) {
        advance();
        const std::size_t rat = peek().pos;
        Expr right;
        if (!requireValue(left, at) || !(this->*operand)(&right) || !requireValue(right, rat)) return false;
        left.sql = "(" + left.sql + " " + op + " " + right.sql + ")";
    }
    *out = std::move(left);
    return true;
}

bool ExpressionParser::parseUnary(Expr* out) {
    if (!peek().isOp("-") && !peek().isOp("+")) return parsePrimary(out);
    const bool minus = peek().isOp("-");
    advance();
    if (!enter()) return false;
    const std::size_t at = peek().pos;
    Expr inner;
    if (!parseUnary(&inner) || !requireValue(inner, at)) return false;
    leave();
    // The parentheses keep two minus signs apart: "- -a" becomes (-(-a)), whereas "--" would start
    // a comment in SQLite. A plus sign is dropped.
    out->sql = minus ? "(-" + inner.sql + ")" : inner.sql;
    out->type = Type::Value;
    return true;
}

bool ExpressionParser::parsePrimary(Expr* out) {
    const Token& t = peek();
    out->type = Type::Value;
    switch (t.kind) {
    case Token::Kind::Number: {
        SqlValue v;
        if (!NumberValue(t, &v)) return fail("数值超出范围");
        out->sql = SqlLiteral(v);
        advance();
        return true;
    }
    case Token::Kind::Text:
        out->sql = SqlLiteral(SqlValue(t.text));
        advance();
        return true;
    case Token::Kind::LParen: {
        advance();
        if (!enter()) return false;
        Expr inner;
        if (!parseOr(&inner) || !expect(Token::Kind::RParen, ")")) return false;
        leave();
        out->sql = "(" + inner.sql + ")";
        // The type comes from inside, so (a = 1) remains a condition and (a + 1) a value.
        out->type = inner.type;
        return true;
    }
    case Token::Kind::Word:
        // Has to be tested before the column path, where "null" is a reserved word and would be
        // refused.
        if (t.text == "null") {
            out->sql = "NULL";
            advance();
            return true;
        }
        // An unbracketed word before "(" is always taken as a function, reserved or not, so an
        // unknown one is reported by parseFunction(). A bracketed name is never a function.
        if (peek(1).kind == Token::Kind::LParen) {
            const std::string name = t.text;
            const std::size_t at = t.pos;
            advance();
            return parseFunction(name, at, out);
        }
        [[fallthrough]];
    case Token::Kind::Name: {
        ColumnRef ref;
        if (!ParseColumn(&ref)) return false;
        out->sql = (ref.qualifier.empty() ? "" : SqlIdent(ref.qualifier) + ".") + SqlIdent(ref.name);
        return true;
    }
    default:
        return unexpected();
    }
}

// Reads "name" or "qualifier.name" and fills ref with the names as the tokens hold them; quoting
// is left to the caller. Also used by parseDateRange(), which moves the position to the column
// first.
bool ExpressionParser::ParseColumn(ColumnRef* ref) {
    auto name = [&](std::string* out) {
        const Token& t = peek();
        if (t.kind == Token::Kind::Name || (t.kind == Token::Kind::Word && !IsReservedWord(t.text))) {
            *out = t.text;
            advance();
            return true;
        }
        if (t.kind == Token::Kind::Word && GrammarWords().count(t.text))
            return fail("此处不能使用“" + t.text + "”");
        return unexpected();
    };
    std::string first;
    if (!name(&first)) return false;
    if (peek().kind != Token::Kind::Dot) {
        // Outside a sub-query a bare name gets the caller's default qualifier. Inside one it stays
        // bare, since that qualifier would tie it to the outer query.
        ref->qualifier = subqueryDepth_ == 0 ? options_.defaultQualifier : std::string();
        ref->name = first;
    } else {
        advance();
        std::string second;
        if (!name(&second)) return false;
        if (peek().kind == Token::Kind::Dot) return fail("名称最多为“别名.字段”两段");
        ref->qualifier = first;
        ref->name = second;
    }
    // Lists every column accepted, repeats and those in sub-queries included. Code that goes back
    // and reads the same tokens again must cut the list to its old length, as parseDateRange()
    // does.
    columns_.push_back(*ref);
    return true;
}

bool ExpressionParser::parseArgs(std::vector<Expr>* args) {
    // At "(": value expressions separated by "," up to ")".
    if (!expect(Token::Kind::LParen, "(")) return false;
    // An empty list is accepted here; the number of arguments is the caller's to check.
    if (peek().kind == Token::Kind::RParen) {
        advance();
        return true;
    }
    for (;;) {
        const std::size_t at = peek().pos;
        Expr e;
        // Reading with parseOr() and then asking for a value lets abs(a = 1) be reported as a
        // condition in the wrong place and not as a missing ")". After a comma another argument
        // must follow, so abs(1,) fails here.
        if (!parseOr(&e) || !requireValue(e, at)) return false;
        args->push_back(std::move(e));
        if (peek().kind == Token::Kind::Comma) {
            advance();
            continue;
        }
        return expect(Token::Kind::RParen, ")");
    }
}

}  // namespace qv::sql
