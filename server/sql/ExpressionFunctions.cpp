// The dialect's functions and the exists sub-query, written out as their SQLite forms.
#include <cstdint>

#include "server/sql/ExpressionParser.h"

#include "common/TextForms.h"
#include "server/sql/SqlAuthorizer.h"

namespace qv::sql {
namespace {

// One accepted spelling of a date unit and the name the qv_ functions are given for it, so that
// "dd" and "d" both arrive there as 'day'.
struct Unit {
    const char* word;
    const char* canonical;
};
constexpr Unit kUnits[] = {{"day", "day"},     {"dd", "day"},     {"d", "day"},
                           {"week", "week"},   {"wk", "week"},    {"ww", "week"},
                           {"month", "month"}, {"mm", "month"},   {"m", "month"},
                           {"year", "year"},   {"yy", "year"},    {"yyyy", "year"}};

// The argument limits are inclusive; the arguments are passed on in the order they were written,
// so a function whose arguments must be rearranged or wrapped needs its own branch in
// parseFunction().
struct PlainFunction {
    const char* name;
    int minArgs;
    int maxArgs;
    const char* sqlName;
};
// SQL Server functions with a direct SQLite counterpart.
constexpr PlainFunction kPlainFunctions[] = {
    {"isnull", 2, 2, "ifnull"},  {"coalesce", 2, 16, "coalesce"}, {"upper", 1, 1, "upper"},
    {"lower", 1, 1, "lower"},    {"ltrim", 1, 1, "ltrim"},        {"rtrim", 1, 1, "rtrim"},
    {"abs", 1, 1, "abs"},        {"round", 1, 2, "round"},        {"substring", 3, 3, "substr"},
    {"getdate", 0, 0, "qv_getdate"}};

// The style numbers accepted when convert names one; any other is refused while parsing and does
// not reach qv_convert.
constexpr int kConvertStyles[] = {0, 8, 20, 21, 23, 108, 112, 120, 121};

}  // namespace

// The comparison is exact and the table is in lower case. The result points into the static table,
// so callers may keep it; a bracketed name is not a Word and gives null.
const char* DateUnitOf(const Token& token) {
    if (token.kind != Token::Kind::Word) return nullptr;
    for (const Unit& k : kUnits)
        if (token.text == k.word) return k.canonical;
    return nullptr;
}

// Expects the position at "(", the name already consumed; at is the name's own position, for
// errors about the call as a whole. The failing paths skip leave(), because a failure ends the
// whole parse and the depth is not used again.
bool ExpressionParser::parseFunction(const std::string& name, std::size_t at, Expr* out) {
    if (!enter()) return false;
    out->type = Type::Value;
    if (name == "datediff" || name == "dateadd") {
        advance();  // "("
        const Token& u = peek();
        const char* unit = DateUnitOf(u);
        if (!unit) return fail("不支持的日期单位“" + describe(u) + "”");
        advance();
        if (!expect(Token::Kind::Comma, ",")) return false;
        std::string args[2];
        for (int k = 0; k < 2; ++k) {
            if (!ParseValueExpression(&args[k])) return false;
            if (!expect(k == 0 ? Token::Kind::Comma : Token::Kind::RParen, k == 0 ? "," : ")"))
                return false;
        }
        // The unit comes from the table and not from the input text, so it can stand between
        // quotes as it is. For example, datediff(dd, getdate(), null) becomes qv_datediff('day',
        // qv_getdate(), NULL).
        out->sql = "qv_" + name + "('" + unit + "', " + args[0] + ", " + args[1] + ")";
        leave();
        return true;
    }
    if (name == "convert") {
        advance();  // "("
        const Token& type = peek();
        if (!(type.isWord("nvarchar") || type.isWord("varchar") || type.isWord("nchar") ||
              type.isWord("char")))
            return fail("convert 只支持转换为 nvarchar/varchar");
        advance();
        std::int64_t length = 30;  // the dialect's length when none is given
        if (peek().kind == Token::Kind::LParen) {
            advance();
            // NumberValue() gives a double for anything with a point or an exponent, so
            // varchar(10.0) is refused here just like varchar(0) or varchar(4001).
            SqlValue v;
            if (peek().kind != Token::Kind::Number || !NumberValue(peek(), &v) ||
                !std::holds_alternative<std::int64_t>(v) || std::get<std::int64_t>(v) < 1 ||
                std::get<std::int64_t>(v) > 4000)
                return fail("convert 的长度应为 1 到 4000 的整数");
            length = std::get<std::int64_t>(v);
            advance();
            if (!expect(Token::Kind::RParen, ")")) return false;
        }
        if (!expect(Token::Kind::Comma, ",")) return false;
        std::string value;
        if (!ParseValueExpression(&value)) return false;
        std::int64_t style = 0;
        if (peek().kind == Token::Kind::Comma) {
            advance();
            SqlValue v;
            if (peek().kind != Token::Kind::Number || !NumberValue(peek(), &v) ||
                !std::holds_alternative<std::int64_t>(v))
                return fail("convert 的格式应为整数");
            style = std::get<std::int64_t>(v);
            bool known = false;
            for (int s : kConvertStyles) known = known || s == style;
            if (!known) return fail("不支持的日期格式“" + peek().text + "”");
            advance();
        }
        if (!expect(Token::Kind::RParen, ")")) return false;
        // The order changes from length, value, style to value, style, length, and the type's name
        // is dropped: convert(varchar(10), getdate(), 120) becomes qv_convert(qv_getdate(), 120,
        // 10). Without a third argument the style is 0.
        out->sql = "qv_convert(" + value + ", " + std::to_string(style) + ", " +
                   std::to_string(length) + ")";
        leave();
        return true;
    }
    // Kept out of the table because it needs two nested calls: len('ab  ') counts 2.
    if (name == "len") {
        std::vector<Expr> args;
        if (!parseArgs(&args)) return false;
        if (args.size() != 1) return fail("函数“len”的参数个数不对", at);
        // The dialect's len ignores trailing blanks.
        out->sql = "length(rtrim(" + args[0].sql + "))";
        leave();
        return true;
    }
    for (const PlainFunction& f : kPlainFunctions) {
        if (name != f.name) continue;
        std::vector<Expr> args;
        if (!parseArgs(&args)) return false;
        const int n = static_cast<int>(args.size());
        // The arguments are parsed before they are counted, so an error inside one of them is
        // reported ahead of a wrong number of arguments.
        if (n < f.minArgs || n > f.maxArgs) return fail("函数“" + name + "”的参数个数不对", at);
        std::string sql = std::string(f.sqlName) + "(";
        for (int k = 0; k < n; ++k) sql += (k ? ", " : "") + args[k].sql;
        out->sql = sql + ")";
        leave();
        return true;
    }
    return fail("未知的函数“" + name + "”", at);
}

// Accepts one fixed shape, (select 1 or * from table [alias] [where condition]), and writes it
// anew, always with SELECT 1. The table must be in the caller's list, and the condition goes
// through the same parser as the outer one.
bool ExpressionParser::parseExists(Expr* out) {
    if (subqueryDepth_ >= kMaxSubqueryDepth) return fail("子查询之中不能再有子查询（exists）");
    advance();  // "exists"
    if (!enter()) return false;
    if (!expect(Token::Kind::LParen, "(")) return false;
    if (!peek().isWord("select")) return fail("exists 之后应为“(select 1 from …”");
    advance();
    if (!(peek().kind == Token::Kind::Star ||
          (peek().kind == Token::Kind::Number && peek().text == "1")))
        return fail("子查询只能是“select 1 from …”");
    advance();
    if (!peek().isWord("from")) return fail("子查询只能是“select 1 from …”");
    advance();
    const Token& table = peek();
    if (!(table.kind == Token::Kind::Name ||
          (table.kind == Token::Kind::Word && !IsReservedWord(table.text))))
        return unexpected();
    const std::string tableName = table.text;
    if (!options_.subqueryTables.count(tableName))
        return fail("子查询不能读取“" + tableName + "”", table.pos);
    advance();
    if (peek().kind == Token::Kind::Dot) return fail("表名不能带前缀");
    std::string alias;
    if (peek().isWord("as")) advance();
    if (peek().kind == Token::Kind::Name ||
        (peek().kind == Token::Kind::Word && !IsReservedWord(peek().text))) {
        alias = peek().text;
        advance();
    }
    std::string where;
    if (peek().isWord("where")) {
        advance();
        // While this is raised, ParseColumn() leaves bare names without the default qualifier, so
        // that SQLite looks them up in the sub-query's table first, and parseDateRange() does not
        // rewrite anything.
        ++subqueryDepth_;
        const std::size_t cat = peek().pos;
        Expr cond;
        if (!parseOr(&cond) || !requireBool(cond, cat)) return false;
        --subqueryDepth_;
        where = " WHERE " + cond.sql;
    }
    if (!expect(Token::Kind::RParen, ")")) return false;
    // Added once for each exists, so a table used in two sub-queries is listed twice.
    subqueryTables_.push_back(tableName);
    // The request may see only some rows of the table (an operator kept to his area): those
    // rows take the table's place, under the name the condition gives it.
    std::string from = SqlIdent(tableName) + (alias.empty() ? "" : " " + SqlIdent(alias));
    // The row source must answer to the alias, or to the table's name when there is none, or the
    // qualified columns in the condition would no longer resolve. An empty source leaves the table
    // itself in place.
    if (const auto& gate = CurrentReadGate())
        if (std::string source = gate->sourceOf(ToLowerAscii(tableName)); !source.empty())
            from = "(" + source + ") " + SqlIdent(alias.empty() ? tableName : alias);
    out->sql = "EXISTS (SELECT 1 FROM " + from + where + ")";
    out->type = Type::Bool;
    leave();
    return true;
}

}  // namespace qv::sql
