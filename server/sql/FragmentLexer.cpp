#include "server/sql/FragmentLexer.h"

namespace qv::sql {
namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// The whole UTF-8 character starting at pos, for messages.
std::string CharAt(std::string_view text, std::size_t pos) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (pos + n > text.size()) n = 1;
    return std::string(text.substr(pos, n));
}

}  // namespace

std::string PositionText(std::string_view text, std::size_t pos) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < pos && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++chars;
    return "（第" + std::to_string(chars + 1) + "个字符）";
}

Status Tokenize(std::string_view text, std::vector<Token>* tokens) {
    tokens->clear();
    auto fail = [&](std::size_t pos, const std::string& what) {
        tokens->clear();
        return Status::Error(what + PositionText(text, pos));
    };
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        // N'…' is a wide text literal; the prefix changes nothing in SQLite.
        if ((c == 'N' || c == 'n') && i + 1 < n && text[i + 1] == '\'') ++i;
        const char d = text[i];
        if (d == '\'') {
            std::string content;
            std::size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text[j] == '\'') {
                    if (j + 1 < n && text[j + 1] == '\'') {
                        content += '\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                if (text[j] == '\0') return fail(j, "文字中含有不允许的字符");
                content += text[j++];
            }
            if (!closed) return fail(t.pos, "引号不配对");
            t.kind = Token::Kind::Text;
            t.text = std::move(content);
            i = j;
        } else if (IsNameStart(d)) {
            std::size_t j = i;
            while (j < n && IsNameChar(text[j])) ++j;
            if (j - i > kMaxNameLength) return fail(i, "名称过长");
            t.kind = Token::Kind::Word;
            t.text = Lower(text.substr(i, j - i));
            i = j;
        } else if (d == '[') {
            std::size_t j = i + 1;
            if (j >= n || !IsNameStart(text[j])) return fail(i, "方括号中的名称无法识别");
            while (j < n && IsNameChar(text[j])) ++j;
            if (j >= n || text[j] != ']') return fail(i, "方括号中的名称无法识别");
            if (j - i - 1 > kMaxNameLength) return fail(i, "名称过长");
            t.kind = Token::Kind::Name;
            t.text = Lower(text.substr(i + 1, j - i - 1));
            i = j + 1;
        } else if (IsDigit(d) || (d == '.' && i + 1 < n && IsDigit(text[i + 1]))) {
            std::size_t j = i;
            while (j < n && IsDigit(text[j])) ++j;
            if (j < n && text[j] == '.') {
                ++j;
                while (j < n && IsDigit(text[j])) ++j;
            }
            if (j < n && (text[j] == 'e' || text[j] == 'E')) {
                std::size_t k = j + 1;
                if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
                if (k >= n || !IsDigit(text[k])) return fail(i, "数值无法识别");
                while (k < n && IsDigit(text[k])) ++k;
                j = k;
            }
            if (j < n && (IsNameChar(text[j]) || text[j] == '.')) return fail(i, "数值无法识别");
            t.kind = Token::Kind::Number;
            t.text = std::string(text.substr(i, j - i));
            i = j;
        } else {
            const char e = i + 1 < n ? text[i + 1] : '\0';
            switch (d) {
            case '(': t.kind = Token::Kind::LParen; ++i; break;
            case ')': t.kind = Token::Kind::RParen; ++i; break;
            case ',': t.kind = Token::Kind::Comma; ++i; break;
            case '.': t.kind = Token::Kind::Dot; ++i; break;
            case '*': t.kind = Token::Kind::Star; ++i; break;
            case '=': case '+': t.kind = Token::Kind::Op; t.text = std::string(1, d); ++i; break;
            case '-':
                if (e == '-') return fail(i, "不允许注释“--”");
                t.kind = Token::Kind::Op; t.text = "-"; ++i;
                break;
            case '/':
                if (e == '*') return fail(i, "不允许注释“/*”");
                t.kind = Token::Kind::Op; t.text = "/"; ++i;
                break;
            case '<':
                t.kind = Token::Kind::Op;
                if (e == '=' || e == '>') { t.text = std::string("<") + e; i += 2; }
                else { t.text = "<"; ++i; }
                break;
            case '>':
                t.kind = Token::Kind::Op;
                if (e == '=') { t.text = ">="; i += 2; }
                else { t.text = ">"; ++i; }
                break;
            case '!':
                if (e != '=') return fail(i, "不允许的字符“!”");
                t.kind = Token::Kind::Op; t.text = "<>"; i += 2;
                break;
            case ';': return fail(i, "不允许分号“;”");
            case '"': case '`': return fail(i, "不允许双引号或反引号");
            default:
                if (static_cast<unsigned char>(d) < 0x20) return fail(i, "含有不允许的控制字符");
                return fail(i, "不允许的字符“" + CharAt(text, i) + "”");
            }
        }
        tokens->push_back(std::move(t));
    }
    Token end;
    end.pos = n;
    tokens->push_back(end);
    return Status::Ok();
}

}  // namespace qv::sql
