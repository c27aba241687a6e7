// The parser of report expressions: a hand-written recursive descent over the
// characters, with the usual precedence (or < and < not < comparison <
// + - < * / div mod < unary), so "a > 0 and b > 0" means what it says.
#include "client/platform/report/Expression.h"

namespace qv::report {

namespace {

enum class Tok { End, Number, String, Ident, Op, LParen, RParen, Comma, Dot, Error };

// A default token is already End, so advance() can reset tok_ and simply return when the text runs
// out.
struct Token {
    Tok type = Tok::End;
    QString text;  // identifier, string contents or operator
    double number = 0;
    bool doubleQuoted = false;
};

bool IsIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// The extra "#" is legal only after the first character, so "Page#" is one identifier while a
// leading "#" is an unknown character.
bool IsIdentPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#'); }

// Parses with one token of lookahead. tok_ is the current token and pos_ is the position just
// after it; each grammar method starts with tok_ on the first token of its construct and on
// success leaves it on the first token behind. Errors do not throw: the first one is latched in
// error_, after which the loops stop and callers return null or a tree that is thrown away.
class Parser {
public:
    explicit Parser(const QString& s) : s_(s) { advance(); }

    std::unique_ptr<ExprNode> parseAll(QString& error) {
        auto node = parseOr();
        // Without this check "a b" would pass as the variable A, because the grammar stops at the
        // first token it cannot use.
        if (node && tok_.type != Tok::End) fail(QStringLiteral("表达式在“%1”处有多余内容").arg(tok_.text));
        // The error decides, not the node: for "1 +" the sum is built with a null right side, and
        // this is where such a broken tree is dropped.
        if (!error_.isEmpty()) {
            error = error_;
            return nullptr;
        }
        return node;
    }

private:
    // ---- lexer ----
    void skipBlanks() {
        while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_;
    }

    // Replaces tok_ with the next token. Blanks separate tokens and are otherwise lost, and at the
    // end of the text repeated calls keep giving End.
    void advance() {
        skipBlanks();
        tok_ = Token{};
        if (pos_ >= s_.size()) return;
        const QChar c = s_[pos_];
        // A dot starts a number only when a digit follows, so ".5" is 0.5 and the dot in D.amt is
        // a token of its own. As a result "a.5" reads as a name followed by a number and is
        // rejected as extra content.
        if (c.isDigit() || (c == QLatin1Char('.') && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit())) {
            lexNumber();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            lexString(c);
        } else if (IsIdentStart(c)) {
            const qsizetype start = pos_;
            while (pos_ < s_.size() && IsIdentPart(s_[pos_])) ++pos_;
            tok_.type = Tok::Ident;
            tok_.text = s_.mid(start, pos_ - start);
        } else if (c == QLatin1Char('(')) {
            ++pos_;
            tok_.type = Tok::LParen;
            tok_.text = QStringLiteral("(");
        } else if (c == QLatin1Char(')')) {
            ++pos_;
            tok_.type = Tok::RParen;
            tok_.text = QStringLiteral(")");
        } else if (c == QLatin1Char(',')) {
            ++pos_;
            tok_.type = Tok::Comma;
            tok_.text = QStringLiteral(",");
        } else if (c == QLatin1Char('.')) {
            ++pos_;
            tok_.type = Tok::Dot;
            tok_.text = QStringLiteral(".");
        } else {
            // The two-character operators must come first, since the first match wins: otherwise
            // "<=" would be split into "<" and "=".
            static const char* const ops[] = {"<>", "<=", ">=", "==", "!=", "+", "-", "*", "/", "=", "<", ">"};
            for (const char* op : ops) {
                const QLatin1String o(op);
                if (QStringView(s_).mid(pos_).startsWith(o)) {
                    pos_ += o.size();
                    tok_.type = Tok::Op;
                    tok_.text = o;
                    return;
                }
            }
            tok_.type = Tok::Error;
            tok_.text = QString(c);
            fail(QStringLiteral("表达式含有不认识的字符“%1”").arg(c));
        }
    }

    void lexNumber() {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && s_[pos_].isDigit()) ++pos_;
        // The dot is taken only with a digit behind it; in "1." the number ends at 1 and the dot
        // becomes the next token.
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('.') && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit()) {
            ++pos_;
            while (pos_ < s_.size() && s_[pos_].isDigit()) ++pos_;
        }
        if (pos_ < s_.size() && (s_[pos_] == QLatin1Char('e') || s_[pos_] == QLatin1Char('E'))) {
            // The exponent is tried on a copy of the position and accepted only once a digit is
            // found. "2e+3" gives 2000, but in "2e" the number stays 2 and the "e" is left for the
            // next token.
            qsizetype p = pos_ + 1;
            if (p < s_.size() && (s_[p] == QLatin1Char('+') || s_[p] == QLatin1Char('-'))) ++p;
            if (p < s_.size() && s_[p].isDigit()) {
                pos_ = p;
                while (pos_ < s_.size() && s_[pos_].isDigit()) ++pos_;
            }
        }
        tok_.type = Tok::Number;
        tok_.text = s_.mid(start, pos_ - start);
        tok_.number = tok_.text.toDouble();
    }

    // Reads from the opening quote to its partner. The other kind of quote is ordinary text
    // inside, and 'it''s' gives it's.
    void lexString(QChar quote) {
        ++pos_;
        QString out;
        while (true) {
            if (pos_ >= s_.size()) {
                fail(QStringLiteral("表达式中的字符串没有结束引号"));
                tok_.type = Tok::Error;
                return;
            }
            const QChar c = s_[pos_++];
            if (c == quote) {
                if (pos_ < s_.size() && s_[pos_] == quote) {  // a doubled quote stands for itself
                    out += c;
                    ++pos_;
                    continue;
                }
                break;
            }
            out += c;
        }
        tok_.type = Tok::String;
        tok_.text = out;
        tok_.doubleQuoted = quote == QLatin1Char('"');
    }

    // ---- grammar ----
    void fail(const QString& msg) {
        // Keeps the first message, because later ones are usually consequences of it.
        if (error_.isEmpty()) error_ = msg;
    }
    bool failed() const { return !error_.isEmpty(); }
    bool isOp(const char* op) const { return tok_.type == Tok::Op && tok_.text == QLatin1String(op); }
    bool isWord(const char* w) const {
        return tok_.type == Tok::Ident && tok_.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    // Bounds the recursion of the parser. The guards sit in parseOr, parseNot and parseUnary, the
    // methods through which nesting re-enters, so a pair of parentheses costs three steps: 20
    // pairs around a number reach 63 and pass, 21 would reach 66 and fail. A chain like 1+1+1 adds
    // nothing, as the guards of one operand end before the next begins. The guard only records the
    // error, so its user must test failed() right after creating it.
    struct DepthGuard {
        Parser& p;
        explicit DepthGuard(Parser& parser) : p(parser) {
            if (++p.depth_ > kMaxExpressionDepth) p.fail(QStringLiteral("表达式嵌套过深"));
        }
        ~DepthGuard() { --p.depth_; }
    };

    // Takes over both operands; args[0] is the left one and args[1] the right one, an order that
    // matters for subtraction, division and the comparisons.
    static std::unique_ptr<ExprNode> Binary(ExprOp op, std::unique_ptr<ExprNode> l, std::unique_ptr<ExprNode> r) {
        auto n = std::make_unique<ExprNode>();
        n->kind = ExprNode::Kind::Binary;
        n->op = op;
        n->args.push_back(std::move(l));
        n->args.push_back(std::move(r));
        return n;
    }

    // Entry point for a complete expression, also used for parentheses and call arguments. "or"
    // and "xor" share one level and group to the left, so a or b xor c is (a or b) xor c.
    std::unique_ptr<ExprNode> parseOr() {
        DepthGuard g(*this);
        if (failed()) return nullptr;
        auto left = parseAnd();
        while (!failed() && (isWord("or") || isWord("xor"))) {
            const ExprOp op = isWord("or") ? ExprOp::Or : ExprOp::Xor;
            advance();
            left = Binary(op, std::move(left), parseAnd());
        }
        return failed() ? nullptr : std::move(left);
    }

    std::unique_ptr<ExprNode> parseAnd() {
        auto left = parseNot();
        while (!failed() && isWord("and")) {
            advance();
            left = Binary(ExprOp::And, std::move(left), parseNot());
        }
        // May be a partial tree after an error; parseOr tests failed() and discards it.
        return left;
    }

    // Sits above the comparisons, so "not a = b" means not (a = b). Recursing into itself allows
    // "not not a".
    std::unique_ptr<ExprNode> parseNot() {
        DepthGuard g(*this);
        if (failed()) return nullptr;
        if (isWord("not")) {
            advance();
            auto n = std::make_unique<ExprNode>();
            n->kind = ExprNode::Kind::Unary;
            n->op = ExprOp::Not;
            n->args.push_back(parseNot());
            return n;
        }
        return parseComparison();
    }

    // Takes at most one comparison. In "a < b < c" the second "<" is left over and ends up as an
    // error instead of comparing a truth value with c.
    std::unique_ptr<ExprNode> parseComparison() {
        auto left = parseAdditive();
        if (failed() || tok_.type != Tok::Op) return left;
        ExprOp op;
        if (isOp("=") || isOp("==")) op = ExprOp::Eq;
        else if (isOp("<>") || isOp("!=")) op = ExprOp::Ne;
        else if (isOp("<")) op = ExprOp::Lt;
        else if (isOp("<=")) op = ExprOp::Le;
        else if (isOp(">")) op = ExprOp::Gt;
        else if (isOp(">=")) op = ExprOp::Ge;
        else return left;
        advance();
        return Binary(op, std::move(left), parseAdditive());
    }

    // Looping and wrapping the tree so far as the left operand makes 10 - 3 - 2 equal (10 - 3) -
    // 2, that is 5; recursion on the right would give 9.
    std::unique_ptr<ExprNode> parseAdditive() {
        auto left = parseMultiplicative();
        while (!failed() && (isOp("+") || isOp("-"))) {
            const ExprOp op = isOp("+") ? ExprOp::Add : ExprOp::Sub;
            advance();
            left = Binary(op, std::move(left), parseMultiplicative());
        }
        return left;
    }

    std::unique_ptr<ExprNode> parseMultiplicative() {
        auto left = parseUnary();
        while (!failed() && (isOp("*") || isOp("/") || isWord("div") || isWord("mod"))) {
            const ExprOp op = isOp("*") ? ExprOp::Mul : isOp("/") ? ExprOp::Div : isWord("div") ? ExprOp::IntDiv : ExprOp::Mod;
            advance();
            left = Binary(op, std::move(left), parseUnary());
        }
        return left;
    }

    // Binds tighter than multiplication, so "-a * b" is (-a) * b. Since the operands of "*" are
    // read here too, "2 * -3" needs no parentheses.
    std::unique_ptr<ExprNode> parseUnary() {
        DepthGuard g(*this);
        if (failed()) return nullptr;
        if (isOp("-") || isOp("+")) {
            const ExprOp op = isOp("-") ? ExprOp::Neg : ExprOp::Plus;
            advance();
            auto n = std::make_unique<ExprNode>();
            n->kind = ExprNode::Kind::Unary;
            n->op = op;
            n->args.push_back(parseUnary());
            return n;
        }
        return parsePrimary();
    }

    std::unique_ptr<ExprNode> parsePrimary() {
        if (failed()) return nullptr;
        // A new node is a Literal by default, which is why the number and string cases set just
        // the value.
        auto n = std::make_unique<ExprNode>();
        switch (tok_.type) {
        case Tok::Number:
            n->value = ExprValue::Num(tok_.number);
            advance();
            return n;
        case Tok::String:
            n->value = ExprValue::Str(tok_.text);
            advance();
            return n;
        case Tok::LParen: {
            advance();
            auto inner = parseOr();
            // Parentheses leave no node behind; the shape of the tree carries the grouping. If the
            // inner expression failed, expect() stays silent and the earlier message survives.
            expect(Tok::RParen, "）");
            return inner;
        }
        case Tok::Op:
            // Where an operand is due, "<" can only open a bracketed name; as a comparison it is
            // consumed by parseComparison. So in "a < <b>" the first is the operator and the
            // second starts the name.
            if (isOp("<")) return parseAngle();
            break;
        case Tok::Ident: return parseNamed();
        default: break;
        }
        fail(tok_.type == Tok::End ? QStringLiteral("表达式不完整") : QStringLiteral("表达式在“%1”处有错误").arg(tok_.text));
        return nullptr;
    }

    void expect(Tok t, const char* what) {
        if (failed()) return;
        if (tok_.type != t) {
            fail(QStringLiteral("表达式缺少“%1”").arg(QString::fromUtf8(what)));
            return;
        }
        advance();
    }

    // <frxDBDataset1."field">, <Page#>: the angle-bracketed form of a name.
    // The lexer stands after "<"; the name is read up to the matching ">".
    std::unique_ptr<ExprNode> parseAngle() {
        // The current token was "<" (or "<>" / "<=" would not get here), so pos_ is just after it.
        qsizetype p = pos_;
        // Collects the raw characters between the brackets, quotes included, because they are
        // tokenised again below.
        QString inner;
        QChar quote;
        while (p < s_.size()) {
            const QChar c = s_[p];
            // Inside quotes a ">" belongs to the field name, as in <D."a>b">, and must not end the
            // bracket.
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                break;
            }
            inner += c;
            ++p;
        }
        // Also reached when a quote inside the brackets is never closed, since the scan then runs
        // past the ">".
        if (p >= s_.size()) {
            fail(QStringLiteral("“<”没有对应的“>”"));
            return nullptr;
        }
        // Moves the lexer behind the ">" while tok_ is still the old "<"; the advance() at the end
        // then loads the token that follows the name.
        pos_ = p + 1;
        // The name gets a parser of its own, so its position and errors stay apart from ours. It
        // must use up the text: <a+b> stops at "+" and is refused, with one message that names the
        // bracket's contents.
        Parser sub(inner.trimmed());
        auto node = sub.parseName();
        if (!sub.error_.isEmpty() || sub.tok_.type != Tok::End || !node) {
            fail(QStringLiteral("“<%1>”不是字段或变量名").arg(inner.trimmed()));
            return nullptr;
        }
        advance();
        return node;
    }

    // A field (dataset."field" or dataset.field) or a variable name.
    std::unique_ptr<ExprNode> parseName() {
        // Gives null without a message; parseAngle turns that into its own error, and parseNamed
        // calls this only on an identifier.
        if (tok_.type != Tok::Ident) return nullptr;
        const QString first = tok_.text;
        advance();
        auto n = std::make_unique<ExprNode>();
        if (tok_.type == Tok::Dot) {
            advance();
            // Either quote style or a bare identifier will do as the field name.
            if (tok_.type != Tok::String && tok_.type != Tok::Ident) {
                fail(QStringLiteral("“%1.”后缺少字段名").arg(first));
                return nullptr;
            }
            n->kind = ExprNode::Kind::Field;
            // Data set and field names keep the case they were written in, unlike variable and
            // function names.
            n->dataSet = first;
            n->field = tok_.text;
            advance();
            return n;
        }
        n->kind = ExprNode::Kind::Variable;
        n->name = first.toUpper();
        return n;
    }

    // An identifier followed by "(" is a call, whatever its name; whether such a function exists
    // is not checked while parsing. The peek uses pos_ and leaves tok_ alone, so parseName can
    // still take the identifier as its first token.
    std::unique_ptr<ExprNode> parseNamed() {
        const QString name = tok_.text;
        // Look past the identifier for "(" without consuming it as a name.
        qsizetype p = pos_;
        while (p < s_.size() && s_[p].isSpace()) ++p;
        if (p < s_.size() && s_[p] == QLatin1Char('(')) {
            advance();  // the name
            advance();  // "("
            auto n = std::make_unique<ExprNode>();
            n->kind = ExprNode::Kind::Call;
            n->name = name.toUpper();
            // "F()" is a call with no arguments. After a comma another argument is required, so
            // "F(1,)" fails at the ")".
            if (tok_.type != Tok::RParen) {
                while (!failed()) {
                    n->args.push_back(parseOr());
                    if (tok_.type == Tok::Comma) {
                        advance();
                        continue;
                    }
                    break;
                }
            }
            expect(Tok::RParen, "）");
            return failed() ? nullptr : std::move(n);
        }
        return parseName();
    }

    // A copy, not a reference: parseAngle hands in a temporary that is gone before the sub-parser
    // is used.
    QString s_;
    qsizetype pos_ = 0;
    Token tok_;
    QString error_;
    int depth_ = 0;
};

}  // namespace

std::unique_ptr<ExprNode> ParseExpression(const QString& text, QString& error) {
    error.clear();
    // Counts the untrimmed text, so exactly 4000 characters still pass. Testing first keeps the
    // parser's work bounded, including the length of operator chains, which the depth limit does
    // not cover.
    if (text.size() > kMaxExpressionLength) {
        error = QStringLiteral("表达式超过 %1 个字符的上限").arg(kMaxExpressionLength);
        return nullptr;
    }
    // Blank text gets its own message instead of the parser's "incomplete" one.
    if (text.trimmed().isEmpty()) {
        error = QStringLiteral("表达式为空");
        return nullptr;
    }
    Parser p(text);
    return p.parseAll(error);
}

// Null children are skipped, but the recursion goes as deep as the tree.
void VisitNodes(const ExprNode& node, const std::function<void(const ExprNode&)>& fn) {
    fn(node);
    for (const auto& a : node.args)
        if (a) VisitNodes(*a, fn);
}

// fn runs before the children are looked at, so arguments it replaces or adds on the node are
// visited in their new form.
void VisitNodesMutable(ExprNode& node, const std::function<void(ExprNode&)>& fn) {
    fn(node);
    for (auto& a : node.args)
        if (a) VisitNodesMutable(*a, fn);
}

// Compares exactly, so the name must already be upper-cased, as the parser does for calls.
bool IsAggregateName(const QString& n) {
    return n == QLatin1String("SUM") || n == QLatin1String("COUNT") || n == QLatin1String("AVG") ||
           n == QLatin1String("MIN") || n == QLatin1String("MAX");
}

}  // namespace qv::report
