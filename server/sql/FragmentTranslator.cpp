#include "FragmentTranslator.h"

#include <algorithm>

#include "ExpressionParser.h"
#include "FragmentLexer.h"

namespace qv::sql {
namespace {

using Kind = Token::Kind;

const ConditionOptions& NoOptions() {
    static const ConditionOptions options;
    return options;
}

// Tokenizes text; on error sets *status to prefix + the lexer's reason.
bool Lex(std::string_view text, const char* prefix, std::vector<Token>* tokens, Status* status) {
    std::string error;
    if (Tokenize(text, tokens, &error)) return true;
    *status = Status::Error(prefix + error);
    return false;
}

bool IsPlainName(const Token& t) {
    return t.kind == Kind::Name || (t.kind == Kind::Word && !IsReservedWord(t.text));
}

// A literal at p's position: [+|-]number, 'text', N'text', null. Advances past it.
bool ParseLiteralAt(ExpressionParser& p, SqlValue* out) {
    const Token& t = p.peek();
    if (t.kind == Kind::Op && (t.text == "-" || t.text == "+")) {
        const bool minus = t.text == "-";
        p.advance();
        if (p.peek().kind != Kind::Number) return p.fail("符号之后应为数值");
        SqlValue v;
        if (!NumberValue(p.peek(), &v)) return p.fail("数值超出范围");
        if (minus) {
            if (auto* i = std::get_if<std::int64_t>(&v)) *i = -*i;
            else std::get<double>(v) = -std::get<double>(v);
        }
        *out = v;
        p.advance();
        return true;
    }
    if (t.kind == Kind::Number) {
        if (!NumberValue(t, out)) return p.fail("数值超出范围");
        p.advance();
        return true;
    }
    if (t.kind == Kind::Text) {
        *out = t.text;
        p.advance();
        return true;
    }
    if (t.isWord("null")) {
        *out = std::monostate{};
        p.advance();
        return true;
    }
    if (t.kind == Kind::Word || t.kind == Kind::Name)
        return p.fail("值必须是常量，文字要用单引号括起来：“" + t.text + "”");
    return p.unexpected();
}

std::string ColumnSql(const ColumnRef& c) {
    return (c.qualifier.empty() ? "" : SqlIdent(c.qualifier) + ".") + SqlIdent(c.name);
}

bool IsBlankText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

Status ParseTableRef(std::string_view text, TableRef* out) {
    *out = {};
    const char* prefix = "表名无法识别：";
    Status status;
    std::vector<Token> tokens;
    if (!Lex(text, prefix, &tokens, &status)) return status;
    ExpressionParser p(text, std::move(tokens), NoOptions());
    if (p.atEnd()) return Status::Error(std::string(prefix) + "表名为空");
    TableRef ref;
    if (!IsPlainName(p.peek())) {
        p.unexpected();
        return Status::Error(prefix + p.error());
    }
    ref.table = p.peek().text;
    p.advance();
    if (p.peek().kind == Kind::Dot) {
        p.fail("表名不能带前缀");
        return Status::Error(prefix + p.error());
    }
    if (p.peek().isWord("as")) p.advance();
    if (!p.atEnd()) {
        if (!IsPlainName(p.peek())) {
            p.unexpected();
            return Status::Error(prefix + p.error());
        }
        ref.alias = p.peek().text;
        p.advance();
    }
    if (!p.atEnd()) {
        p.unexpected();
        return Status::Error(prefix + p.error());
    }
    *out = std::move(ref);
    return Status::Ok();
}

Status TranslateFieldList(std::string_view text, FieldList* out) {
    *out = {};
    const std::string prefix = "字段列表无法识别：";
    Status status;
    std::vector<Token> tokens;
    if (!Lex(text, prefix.c_str(), &tokens, &status)) return status;
    ExpressionParser p(text, std::move(tokens), NoOptions());
    auto error = [&] { return Status::Error(prefix + p.error()); };
    if (p.atEnd()) return Status::Error(prefix + "字段列表为空");
    FieldList result;
    if (p.peek().isWord("top")) {
        p.advance();
        const bool paren = p.peek().kind == Kind::LParen;
        if (paren) p.advance();
        SqlValue v;
        if (p.peek().kind != Kind::Number || !NumberValue(p.peek(), &v) ||
            !std::holds_alternative<std::int64_t>(v)) {
            p.fail("“top”之后应为行数");
            return error();
        }
        result.limit = std::get<std::int64_t>(v);
        p.advance();
        if (paren && p.peek().kind != Kind::RParen) {
            p.fail("括号不配对");
            return error();
        }
        if (paren) p.advance();
    }
    if (p.peek().kind == Kind::Star) {
        p.advance();
        if (!p.atEnd()) {
            p.unexpected();
            return error();
        }
        result.star = true;
        result.selectList = "*";
        *out = std::move(result);
        return Status::Ok();
    }
    for (;;) {
        ColumnRef ref;
        if (!p.ParseColumn(&ref)) return error();
        const bool seen = std::any_of(result.columns.begin(), result.columns.end(),
                                      [&](const ColumnRef& c) { return c.name == ref.name; });
        if (!seen) {
            if (!result.selectList.empty()) result.selectList += ", ";
            result.selectList += ColumnSql(ref);
            result.columns.push_back(ref);
        }
        if (p.atEnd()) break;
        if (p.peek().kind != Kind::Comma) {
            p.unexpected();
            return error();
        }
        p.advance();
    }
    *out = std::move(result);
    return Status::Ok();
}

Status TranslateCondition(std::string_view text, const ConditionOptions& options, Condition* out) {
    *out = {};
    const char* prefix = "查询条件无法识别：";
    Status status;
    std::vector<Token> tokens;
    if (!Lex(text, prefix, &tokens, &status)) return status;
    ExpressionParser p(text, std::move(tokens), options);
    Condition result;
    if (!p.ParseWholeCondition(&result.sql)) return Status::Error(prefix + p.error());
    result.columns = p.columns();
    result.subqueryTables = p.subqueryTables();
    *out = std::move(result);
    return Status::Ok();
}

Status TranslateSort(std::string_view text, Sort* out) {
    *out = {};
    const std::string prefix = "排序无法识别：";
    Status status;
    std::vector<Token> tokens;
    if (!Lex(text, prefix.c_str(), &tokens, &status)) return status;
    ExpressionParser p(text, std::move(tokens), NoOptions());
    Sort result;
    while (!p.atEnd()) {
        SortItem item;
        if (!p.ParseColumn(&item.column)) return Status::Error(prefix + p.error());
        if (p.peek().isWord("asc")) {
            p.advance();
        } else if (p.peek().isWord("desc")) {
            item.descending = true;
            p.advance();
        }
        if (!result.sql.empty()) result.sql += ", ";
        result.sql += ColumnSql(item.column) + (item.descending ? " DESC" : " ASC");
        result.items.push_back(std::move(item));
        if (p.atEnd()) break;
        if (p.peek().kind != Kind::Comma) {
            p.unexpected();
            return Status::Error(prefix + p.error());
        }
        p.advance();
        if (p.atEnd()) {
            p.fail("逗号之后缺少排序字段");
            return Status::Error(prefix + p.error());
        }
    }
    *out = std::move(result);
    return Status::Ok();
}

Status ParseColumnList(std::string_view text, std::vector<std::string>* out) {
    out->clear();
    const std::string prefix = "字段名列表无法识别：";
    Status status;
    std::vector<Token> tokens;
    if (!Lex(text, prefix.c_str(), &tokens, &status)) return status;
    ExpressionParser p(text, std::move(tokens), NoOptions());
    if (p.atEnd()) return Status::Error(prefix + "字段名列表为空");
    std::vector<std::string> names;
    for (;;) {
        if (!IsPlainName(p.peek())) {
            p.unexpected();
            return Status::Error(prefix + p.error());
        }
        const std::string name = p.peek().text;
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            p.fail("字段“" + name + "”重复");
            return Status::Error(prefix + p.error());
        }
        names.push_back(name);
        p.advance();
        if (p.peek().kind == Kind::Dot) {
            p.fail("字段名不能带别名");
            return Status::Error(prefix + p.error());
        }
        if (p.atEnd()) break;
        if (p.peek().kind != Kind::Comma) {
            p.unexpected();
            return Status::Error(prefix + p.error());
        }
        p.advance();
    }
    *out = std::move(names);
    return Status::Ok();
}

Status ParseValueList(std::string_view text, bool allowEmpty, std::vector<SqlValue>* out) {
    out->clear();
    const std::string prefix = "数据值无法识别：";
    if (IsBlankText(text)) return Status::Ok();
    Status status;
    std::vector<Token> tokens;
    if (!Lex(text, prefix.c_str(), &tokens, &status)) return status;
    ExpressionParser p(text, std::move(tokens), NoOptions());
    std::vector<SqlValue> values;
    for (;;) {
        if (p.peek().kind == Kind::Comma || p.atEnd()) {
            if (!allowEmpty) {
                p.fail("缺少数值");
                return Status::Error(prefix + p.error());
            }
            values.emplace_back(std::monostate{});
        } else {
            SqlValue v;
            if (!ParseLiteralAt(p, &v)) return Status::Error(prefix + p.error());
            values.push_back(std::move(v));
        }
        if (p.atEnd()) break;
        if (p.peek().kind != Kind::Comma) {
            p.fail("数值之间应以逗号分隔");
            return Status::Error(prefix + p.error());
        }
        p.advance();
    }
    *out = std::move(values);
    return Status::Ok();
}

Status ParseLiteral(std::string_view text, SqlValue* out) {
    *out = std::monostate{};
    const std::string prefix = "数据值无法识别：";
    Status status;
    std::vector<Token> tokens;
    if (!Lex(text, prefix.c_str(), &tokens, &status)) return status;
    ExpressionParser p(text, std::move(tokens), NoOptions());
    if (p.atEnd()) return Status::Error(prefix + "数值为空");
    SqlValue v;
    if (!ParseLiteralAt(p, &v)) return Status::Error(prefix + p.error());
    if (!p.atEnd()) {
        p.unexpected();
        return Status::Error(prefix + p.error());
    }
    *out = std::move(v);
    return Status::Ok();
}

Status ParseSetList(std::string_view text, SetList* out) {
    *out = {};
    const std::string prefix = "更新内容无法识别：";
    Status status;
    std::vector<Token> tokens;
    if (!Lex(text, prefix.c_str(), &tokens, &status)) return status;
    ExpressionParser p(text, std::move(tokens), NoOptions());
    auto error = [&] { return Status::Error(prefix + p.error()); };
    if (p.atEnd()) return Status::Error(prefix + "更新内容为空");
    SetList result;
    for (;;) {
        if (!IsPlainName(p.peek())) {
            p.unexpected();
            return error();
        }
        SetItem item;
        item.column = p.peek().text;
        for (const SetItem& s : result.items)
            if (s.column == item.column) {
                p.fail("字段“" + item.column + "”重复");
                return error();
            }
        p.advance();
        if (p.peek().kind == Kind::Dot) {
            p.fail("字段名不能带别名");
            return error();
        }
        if (!p.peek().isOp("=")) {
            p.fail("字段名之后应为“=”");
            return error();
        }
        p.advance();
        const Token& v = p.peek();
        if (IsPlainName(v) && !v.isWord("null")) {
            // The one expression: the column itself plus or minus a number ("viewcnt=viewcnt+1").
            if (v.text != item.column) {
                p.fail("只允许常量或“" + item.column + "=" + item.column + "+数值”");
                return error();
            }
            p.advance();
            if (!p.peek().isOp("+") && !p.peek().isOp("-")) {
                p.fail("只允许常量或“" + item.column + "=" + item.column + "+数值”");
                return error();
            }
            const bool minus = p.peek().isOp("-");
            p.advance();
            if (p.peek().kind != Kind::Number || !NumberValue(p.peek(), &item.value)) {
                p.fail("“+”“-”之后应为数值");
                return error();
            }
            if (minus) {
                if (auto* i = std::get_if<std::int64_t>(&item.value)) *i = -*i;
                else std::get<double>(item.value) = -std::get<double>(item.value);
            }
            p.advance();
            item.increment = true;
        } else if (!ParseLiteralAt(p, &item.value)) {
            return error();
        }
        if (!result.sql.empty()) result.sql += ", ";
        const std::string col = SqlIdent(item.column);
        result.sql += item.increment ? col + " = " + col + " + ?" : col + " = ?";
        result.params.push_back(item.value);
        result.items.push_back(std::move(item));
        if (p.atEnd()) break;
        if (p.peek().kind != Kind::Comma) {
            p.fail("各项之间应以逗号分隔");
            return error();
        }
        p.advance();
    }
    *out = std::move(result);
    return Status::Ok();
}

Status TranslateSelectList(std::string_view text, SelectList* out) {
    *out = {};
    const std::string prefix = "统计列无法识别：";
    Status status;
    std::vector<Token> tokens;
    if (!Lex(text, prefix.c_str(), &tokens, &status)) return status;
    ExpressionParser p(text, std::move(tokens), NoOptions());
    if (p.atEnd()) return Status::Error(prefix + "统计列为空");
    SelectList result;
    for (;;) {
        SelectItem item;
        if (!p.ParseValueExpression(&item.sql)) return Status::Error(prefix + p.error());
        if (p.peek().isWord("as")) {
            p.advance();
            if (!IsPlainName(p.peek())) {
                p.unexpected();
                return Status::Error(prefix + p.error());
            }
            item.alias = p.peek().text;
            p.advance();
        }
        if (!result.sql.empty()) result.sql += ", ";
        result.sql += item.sql + (item.alias.empty() ? "" : " AS " + SqlIdent(item.alias));
        result.items.push_back(std::move(item));
        if (p.atEnd()) break;
        if (p.peek().kind != Kind::Comma) {
            p.unexpected();
            return Status::Error(prefix + p.error());
        }
        p.advance();
    }
    result.columns = p.columns();
    *out = std::move(result);
    return Status::Ok();
}

Status TranslateGroupList(std::string_view text, GroupList* out) {
    *out = {};
    const std::string prefix = "分组无法识别：";
    Status status;
    std::vector<Token> tokens;
    if (!Lex(text, prefix.c_str(), &tokens, &status)) return status;
    ExpressionParser p(text, std::move(tokens), NoOptions());
    if (p.atEnd()) return Status::Error(prefix + "分组为空");
    GroupList result;
    for (;;) {
        std::string sql;
        if (!p.ParseValueExpression(&sql)) return Status::Error(prefix + p.error());
        if (!result.sql.empty()) result.sql += ", ";
        result.sql += sql;
        result.items.push_back(std::move(sql));
        if (p.atEnd()) break;
        if (p.peek().kind != Kind::Comma) {
            p.unexpected();
            return Status::Error(prefix + p.error());
        }
        p.advance();
    }
    result.columns = p.columns();
    *out = std::move(result);
    return Status::Ok();
}

}  // namespace qv::sql
