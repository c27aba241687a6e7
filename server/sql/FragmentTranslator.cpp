#include "server/sql/FragmentTranslator.h"

#include <algorithm>

#include "server/sql/ChineseCollation.h"
#include "server/sql/ExpressionParser.h"
#include "server/sql/FragmentLexer.h"

namespace qv::sql {
namespace {

using Kind = Token::Kind;

const ConditionOptions& NoOptions() {
    static const ConditionOptions options;
    return options;
}

bool IsPlainName(const Token& t) {
    return t.kind == Kind::Name || (t.kind == Kind::Word && !IsReservedWord(t.text));
}

// A plain name at p's position into *out; advances past it.
bool ReadPlainName(ExpressionParser& p, std::string* out) {
    if (!IsPlainName(p.peek())) return p.unexpected();
    *out = p.peek().text;
    p.advance();
    return true;
}

void Negate(SqlValue* v) {
    if (auto* i = std::get_if<std::int64_t>(v)) *i = -*i;
    else std::get<double>(*v) = -std::get<double>(*v);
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
        if (minus) Negate(&v);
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

// The column name of an insert or a SET item: plain, without alias, and not one that
// taken(name) says the list already has.
template <class Taken>
bool ParseOwnColumnName(ExpressionParser& p, Taken taken, std::string* name) {
    if (!IsPlainName(p.peek())) return p.unexpected();
    *name = p.peek().text;
    if (taken(*name)) return p.fail("字段“" + *name + "”重复");
    p.advance();
    if (p.peek().kind == Kind::Dot) return p.fail("字段名不能带别名");
    return true;
}

std::string ColumnSql(const ColumnRef& c) {
    return (c.qualifier.empty() ? "" : SqlIdent(c.qualifier) + ".") + SqlIdent(c.name);
}

bool IsBlankText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Items separated by commas up to the end of the fragment. item() parses one; on false the
// parser's error says why. Anything but a comma after an item is refused with separatorError,
// or as an unexpected token when that is null.
template <class Item>
bool ParseCommaSeparated(ExpressionParser& p, Item item, const char* separatorError = nullptr) {
    for (;;) {
        if (!item()) return false;
        if (p.atEnd()) return true;
        if (p.peek().kind != Kind::Comma) return separatorError ? p.fail(separatorError) : p.unexpected();
        p.advance();
    }
}

// Tokenizes text, runs parse(p, result) over it and stores the result when it succeeds; *out is
// left empty otherwise. Every refusal starts with prefix and gives the lexer's reason,
// emptyMessage for a text without tokens (when not null), or the parser's reason.
// A fragment longer than `limit` bytes is refused before it is looked at.
template <class Result, class Parse>
Status ParseFragment(std::string_view text, const std::string& prefix, const char* emptyMessage, Result* out,
                     Parse parse, const ConditionOptions& options = NoOptions(),
                     std::size_t limit = kMaxFragmentBytes) {
    *out = Result{};
    if (text.size() > limit)
        return Status::Error(prefix + "内容过长（不能超过" +
                             (limit % (1024 * 1024) == 0 ? std::to_string(limit / (1024 * 1024)) + "MB"
                                                          : std::to_string(limit / 1024) + "KB") +
                             "）");
    std::vector<Token> tokens;
    if (Status s = Tokenize(text, &tokens); !s) return Status::Error(prefix + s.message());
    ExpressionParser p(text, std::move(tokens), options);
    if (emptyMessage && p.atEnd()) return Status::Error(prefix + emptyMessage);
    Result result;
    if (!parse(p, result)) return Status::Error(prefix + p.error());
    *out = std::move(result);
    return Status::Ok();
}

// The value of a SET item: a literal, or the column itself plus or minus a number
// ("viewcnt=viewcnt+1", the one expression allowed).
bool ParseSetValue(ExpressionParser& p, SetItem* item) {
    const Token& v = p.peek();
    if (!IsPlainName(v) || v.isWord("null")) return ParseLiteralAt(p, &item->value);
    const std::string onlyCounter = "只允许常量或“" + item->column + "=" + item->column + "+数值”";
    if (v.text != item->column) return p.fail(onlyCounter);
    p.advance();
    if (!p.peek().isOp("+") && !p.peek().isOp("-")) return p.fail(onlyCounter);
    const bool minus = p.peek().isOp("-");
    p.advance();
    if (p.peek().kind != Kind::Number || !NumberValue(p.peek(), &item->value))
        return p.fail("“+”“-”之后应为数值");
    if (minus) Negate(&item->value);
    p.advance();
    item->increment = true;
    return true;
}

}  // namespace

Status ParseTableRef(std::string_view text, TableRef* out) {
    return ParseFragment(text, "表名无法识别：", "表名为空", out, [](ExpressionParser& p, TableRef& ref) {
        if (!ReadPlainName(p, &ref.table)) return false;
        if (p.peek().kind == Kind::Dot) return p.fail("表名不能带前缀");
        if (p.peek().isWord("as")) p.advance();
        if (!p.atEnd() && !ReadPlainName(p, &ref.alias)) return false;
        return p.atEnd() || p.unexpected();
    });
}

Status TranslateFieldList(std::string_view text, FieldList* out) {
    return ParseFragment(text, "字段列表无法识别：", "字段列表为空", out, [](ExpressionParser& p, FieldList& result) {
        if (p.peek().isWord("top")) {
            p.advance();
            const bool paren = p.peek().kind == Kind::LParen;
            if (paren) p.advance();
            SqlValue v;
            if (p.peek().kind != Kind::Number || !NumberValue(p.peek(), &v) ||
                !std::holds_alternative<std::int64_t>(v))
                return p.fail("“top”之后应为行数");
            result.limit = std::get<std::int64_t>(v);
            p.advance();
            if (paren && p.peek().kind != Kind::RParen) return p.fail("括号不配对");
            if (paren) p.advance();
        }
        if (p.peek().kind == Kind::Star) {
            p.advance();
            if (!p.atEnd()) return p.unexpected();
            result.star = true;
            result.selectList = "*";
            return true;
        }
        return ParseCommaSeparated(p, [&] {
            ColumnRef ref;
            if (!p.ParseColumn(&ref)) return false;
            const bool seen = std::any_of(result.columns.begin(), result.columns.end(),
                                          [&](const ColumnRef& c) { return c.name == ref.name; });
            if (!seen) {
                if (!result.selectList.empty()) result.selectList += ", ";
                result.selectList += ColumnSql(ref);
                result.columns.push_back(ref);
            }
            return true;
        });
    });
}

Status TranslateCondition(std::string_view text, const ConditionOptions& options, Condition* out) {
    return ParseFragment(
        text, "查询条件无法识别：", nullptr, out,
        [](ExpressionParser& p, Condition& result) {
            if (!p.ParseWholeCondition(&result.sql)) return false;
            result.columns = p.columns();
            result.subqueryTables = p.subqueryTables();
            return true;
        },
        options);
}

Status TranslateSort(std::string_view text, Sort* out, const SortOptions& options) {
    return ParseFragment(text, "排序无法识别：", nullptr, out, [&](ExpressionParser& p, Sort& result) {
        if (p.atEnd()) return true;  // no sort
        return ParseCommaSeparated(p, [&] {
            if (p.atEnd()) return p.fail("逗号之后缺少排序字段");
            SortItem item;
            if (!p.ParseColumn(&item.column)) return false;
            if (p.peek().isWord("asc")) {
                p.advance();
            } else if (p.peek().isWord("desc")) {
                item.descending = true;
                p.advance();
            }
            if (!result.sql.empty()) result.sql += ", ";
            result.sql += ColumnSql(item.column);
            if (options.isText && options.isText(item.column)) result.sql += std::string(" COLLATE ") + kChineseCollation;
            result.sql += item.descending ? " DESC" : " ASC";
            result.items.push_back(std::move(item));
            return true;
        });
    });
}

Status ParseColumnList(std::string_view text, std::vector<std::string>* out) {
    auto parse = [](ExpressionParser& p, std::vector<std::string>& names) {
        auto taken = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
        return ParseCommaSeparated(p, [&] {
            std::string name;
            if (!ParseOwnColumnName(p, taken, &name)) return false;
            names.push_back(std::move(name));
            return true;
        });
    };
    return ParseFragment(text, "字段名列表无法识别：", "字段名列表为空", out, parse);
}

Status ParseValueList(std::string_view text, bool allowEmpty, std::vector<SqlValue>* out) {
    if (IsBlankText(text)) {
        out->clear();
        return Status::Ok();
    }
    return ParseFragment(
        text, "数据值无法识别：", nullptr, out,
        [&](ExpressionParser& p, std::vector<SqlValue>& values) {
            auto value = [&] {
                if (p.peek().kind == Kind::Comma || p.atEnd()) {
                    if (!allowEmpty) return p.fail("缺少数值");
                    values.emplace_back(std::monostate{});
                    return true;
                }
                SqlValue v;
                if (!ParseLiteralAt(p, &v)) return false;
                values.push_back(std::move(v));
                return true;
            };
            return ParseCommaSeparated(p, value, "数值之间应以逗号分隔");
        },
        NoOptions(), kMaxDataFragmentBytes);
}

Status ParseLiteral(std::string_view text, SqlValue* out) {
    return ParseFragment(
        text, "数据值无法识别：", "数值为空", out,
        [](ExpressionParser& p, SqlValue& v) { return ParseLiteralAt(p, &v) && (p.atEnd() || p.unexpected()); },
        NoOptions(), kMaxDataFragmentBytes);
}

void AppendSetItem(SetItem item, SetList* list) {
    if (!list->sql.empty()) list->sql += ", ";
    const std::string col = SqlIdent(item.column);
    list->sql += item.increment ? col + " = " + col + " + ?" : col + " = ?";
    list->params.push_back(item.value);
    list->items.push_back(std::move(item));
}

Status ParseSetList(std::string_view text, SetList* out) {
    return ParseFragment(
        text, "更新内容无法识别：", "更新内容为空", out,
        [](ExpressionParser& p, SetList& result) {
            auto taken = [&](const std::string& name) {
                return std::any_of(result.items.begin(), result.items.end(),
                                   [&](const SetItem& s) { return s.column == name; });
            };
            auto setItem = [&] {
                SetItem item;
                if (!ParseOwnColumnName(p, taken, &item.column)) return false;
                if (!p.peek().isOp("=")) return p.fail("字段名之后应为“=”");
                p.advance();
                if (!ParseSetValue(p, &item)) return false;
                AppendSetItem(std::move(item), &result);
                return true;
            };
            return ParseCommaSeparated(p, setItem, "各项之间应以逗号分隔");
        },
        NoOptions(), kMaxDataFragmentBytes);
}

Status TranslateSelectList(std::string_view text, SelectList* out) {
    return ParseFragment(text, "统计列无法识别：", "统计列为空", out, [](ExpressionParser& p, SelectList& result) {
        const bool parsed = ParseCommaSeparated(p, [&] {
            SelectItem item;
            if (!p.ParseValueExpression(&item.sql)) return false;
            if (p.peek().isWord("as")) {
                p.advance();
                if (!ReadPlainName(p, &item.alias)) return false;
            }
            if (!result.sql.empty()) result.sql += ", ";
            result.sql += item.sql + (item.alias.empty() ? "" : " AS " + SqlIdent(item.alias));
            result.items.push_back(std::move(item));
            return true;
        });
        if (!parsed) return false;
        result.columns = p.columns();
        return true;
    });
}

Status TranslateGroupList(std::string_view text, GroupList* out) {
    return ParseFragment(text, "分组无法识别：", "分组为空", out, [](ExpressionParser& p, GroupList& result) {
        const bool parsed = ParseCommaSeparated(p, [&] {
            std::string sql;
            if (!p.ParseValueExpression(&sql)) return false;
            if (!result.sql.empty()) result.sql += ", ";
            result.sql += sql;
            result.items.push_back(std::move(sql));
            return true;
        });
        if (!parsed) return false;
        result.columns = p.columns();
        return true;
    });
}

}  // namespace qv::sql
