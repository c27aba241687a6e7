/*
 * Turns a double into text through a small placeholder language, and translates that language into
 * Excel's. SplitSections cuts a format at its unquoted semicolons, Parse turns one section into
 * tokens and digit counts, and Render walks the tokens with the rounded decimal digits it gets
 * from Digits. FormatNumber picks the section by sign and, after rendering, by whether the rounded
 * value came out as zero. ExcelNumberFormat and FormatShowsNumber use the same split and parse, so
 * a format means the same to all of them.
 */
#include "client/platform/widgets/grid/DisplayFormat.h"

#include <QStringList>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/TextForms.h"

namespace qv {

namespace {

// Neighbouring literal characters share one token, and a thousands comma leaves no token, only a
// flag on the Section.
struct Token {
    enum Kind { Literal, Zero, Hash, Point, Exponent };
    Token(Kind k, QString t = {}) : kind(k), text(std::move(t)) {}
    Kind kind;
    QString text;         // Literal
    bool expPlus = true;  // Exponent: always show the sign
    QChar expChar;
    int expDigits = 0;
};

// The counts are known before Render emits its first digit. For "#,##0.0#" they are 4 integer
// placeholders with at least 1 digit, and 2 decimals with at least 1.
struct Section {
    std::vector<Token> tokens;
    bool thousands = false;
    int intPlaceholders = 0;
    int minIntDigits = 0;
    int fracPlaceholders = 0;
    int minFracDigits = 0;
    bool scientific = false;
    bool hasPlaceholders() const { return intPlaceholders + fracPlaceholders > 0; }
};

// The quotes stay in the pieces because Parse needs them to tell text from placeholders. Even an
// empty format gives one entry, so callers may read element 0 unchecked.
QStringList SplitSections(const QString& f) {
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar ch : f) {
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
            cur += ch;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
            cur += ch;
        } else if (ch == ';') {
            out << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out << cur;
    return out;
}

// Characters without a role at their position, such as a second point, a comma after the point or
// an E without a sign, become literal text.
Section Parse(const QString& s) {
    Section sec;
    bool afterPoint = false;
    int firstZero = -1, lastFracZero = -1;
    for (int i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        auto literal = [&](const QString& t) {
            if (!sec.tokens.empty() && sec.tokens.back().kind == Token::Literal) sec.tokens.back().text += t;
            else sec.tokens.push_back(Token(Token::Literal, t));
        };
        if (ch == '"' || ch == '\'') {
            const int end = s.indexOf(ch, i + 1);
            const QString inner = end < 0 ? s.mid(i + 1) : s.mid(i + 1, end - i - 1);
            literal(inner);
            // The loop's ++i then steps over the closing quote; an unclosed quote takes the rest
            // of the section as text.
            i = end < 0 ? int(s.size()) : end;
        } else if ((ch == '0' || ch == '#') && !sec.scientific) {
            if (afterPoint) {
                if (ch == '0') lastFracZero = sec.fracPlaceholders;
                ++sec.fracPlaceholders;
            } else {
                if (ch == '0' && firstZero < 0) firstZero = sec.intPlaceholders;
                ++sec.intPlaceholders;
            }
            sec.tokens.push_back(Token(ch == '0' ? Token::Zero : Token::Hash));
        } else if (ch == '.' && !afterPoint && !sec.scientific) {
            afterPoint = true;
            sec.tokens.push_back(Token(Token::Point));
        } else if (ch == ',' && !afterPoint && !sec.scientific) {
            sec.thousands = true;
        } else if ((ch == 'E' || ch == 'e') && !sec.scientific && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            Token t(Token::Exponent);
            t.expChar = ch;
            t.expPlus = s[i + 1] == '+';
            int j = i + 2;
            while (j < s.size() && s[j] == '0' && t.expDigits < 4) {
                ++t.expDigits;
                ++j;
            }
            sec.scientific = true;
            sec.tokens.push_back(t);
            i = j - 1;
        } else {
            literal(QString(ch));
        }
    }
    // Everything from the first integer 0 rightwards is mandatory, so "#0#" needs 2 digits.
    // Decimals are mandatory up to the last 0, so "0.#0" needs 2 as well.
    sec.minIntDigits = firstZero < 0 ? 0 : sec.intPlaceholders - firstZero;
    sec.minFracDigits = lastFracZero + 1;
    return sec;
}

// The decimal digits of x >= 0 rounded half up at `decimals` places, taken
// from its 15 significant digits. intDigits has no leading zeros ("" for 0).
void Digits(double x, int decimals, std::string& intDigits, std::string& frac) {
    intDigits.clear();
    frac.assign(static_cast<size_t>(decimals), '0');
    if (!(x > 0)) return;
    DecimalDigits rounded = DigitsOf(x, 15);
    std::string& m = rounded.digits;
    int intCount = rounded.exponent + 1;  // digits before the decimal point
    // For 2.675 with 2 decimals intCount is 1 and keep is 3: the fourth digit, 5, decides the
    // rounding and 267 becomes 268.
    const int keep = intCount + decimals;  // significant digits to keep
    // The value is too small to reach the last place even by rounding: 0.004 with 1 decimal gives
    // keep = -1. At keep = 0 a carry is still possible, as 0.05 becomes 0.1.
    if (keep < 0) return;
    if (keep < static_cast<int>(m.size())) {
        const bool up = m[static_cast<size_t>(keep)] >= '5';
        m.resize(static_cast<size_t>(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && m[static_cast<size_t>(i)] == '9') m[static_cast<size_t>(i--)] = '0';
            if (i >= 0) {
                ++m[static_cast<size_t>(i)];
            } else {
                // All kept digits were 9, so the number grows by one digit: 9.995 with 2 decimals
                // goes from 999 to 000 to 1000, and intCount 2 makes it 10.00.
                m.insert(m.begin(), '1');
                ++intCount;
            }
        }
    }
    // Place the digits around the decimal point.
    std::string all;
    if (intCount <= 0) all = std::string(static_cast<size_t>(-intCount), '0') + m;
    else all = m;
    const int before = std::max(intCount, 0);
    if (static_cast<int>(all.size()) < before + decimals) all.resize(static_cast<size_t>(before + decimals), '0');
    intDigits = all.substr(0, static_cast<size_t>(before));
    frac = all.substr(static_cast<size_t>(before), static_cast<size_t>(decimals));
    size_t nz = intDigits.find_first_not_of('0');
    intDigits = nz == std::string::npos ? std::string() : intDigits.substr(nz);
}

// Writes x, which must not be negative, through one section. isZero tells FormatNumber that the
// digits rounded to zero, so that it can leave out the minus or change to the zero section.
QString Render(const Section& sec, double x, bool& isZero) {
    std::string intDigits, frac;
    int exponent = 0;
    if (sec.scientific) {
        // The mantissa gets as many integer digits as there are integer placeholders: in
        // "00.0E+0", 12345 has the exponent 4 - 1 = 3 and the mantissa 12.3.
        const int lead = std::max(1, sec.intPlaceholders);
        if (x > 0) {
            exponent = static_cast<int>(std::floor(std::log10(x))) - (lead - 1);
            Digits(x / std::pow(10.0, exponent), sec.fracPlaceholders, intDigits, frac);
            // Rounding gained a digit: 9.996 in "0.00E+00" comes out as 10.00, so the exponent
            // goes up and 0.9996 is rounded afresh, giving 1.00E+01.
            if (static_cast<int>(intDigits.size()) > lead) {
                ++exponent;
                Digits(x / std::pow(10.0, exponent), sec.fracPlaceholders, intDigits, frac);
            }
        } else {
            Digits(0, sec.fracPlaceholders, intDigits, frac);
        }
    } else {
        Digits(x, sec.fracPlaceholders, intDigits, frac);
    }
    // Has to come before the padding below, which can give zero a non-empty integer part.
    isZero = intDigits.empty() && frac.find_first_not_of('0') == std::string::npos;
    while (static_cast<int>(frac.size()) > sec.minFracDigits && !frac.empty() && frac.back() == '0') frac.pop_back();
    if (static_cast<int>(intDigits.size()) < sec.minIntDigits)
        intDigits.insert(0, static_cast<size_t>(sec.minIntDigits - static_cast<int>(intDigits.size())), '0');

    QString out;
    // D digits are matched to P placeholders from the right. The 7 in "#,##0" appears at the last
    // of the four; 1234 in "0" emits 1, 2 and 3 ahead of the single placeholder, which shows the
    // 4.
    const int D = static_cast<int>(intDigits.size());
    const int P = sec.intPlaceholders;
    int intSeen = 0, fracSeen = 0, emitted = 0;
    bool afterPoint = false;
    auto emitDigit = [&](int i) {
        out += QChar(intDigits[static_cast<size_t>(i)]);
        ++emitted;
        const int right = D - 1 - i;
        if (sec.thousands && !sec.scientific && right > 0 && right % 3 == 0) out += ',';
    };
    for (const Token& t : sec.tokens) {
        switch (t.kind) {
            case Token::Literal: out += t.text; break;
            case Token::Zero:
            case Token::Hash:
                if (!afterPoint) {
                    const int k = intSeen++;
                    if (k == 0)
                        for (int i = 0; i < D - P; ++i) emitDigit(i);  // digits beyond the placeholders
                    const int j = k - (P - D);
                    if (j >= 0) emitDigit(j);
                } else {
                    const int j = fracSeen++;
                    if (j < static_cast<int>(frac.size())) out += QChar(frac[static_cast<size_t>(j)]);
                }
                break;
            case Token::Point:
                if (P == 0 && emitted == 0)
                    for (int i = 0; i < D; ++i) emitDigit(i);  // ".00" still shows the integer part
                afterPoint = true;
                // When all decimals were trimmed the point goes too, so "0.##" shows 3 as "3".
                if (!frac.empty()) out += '.';
                break;
            case Token::Exponent: {
                if (P == 0 && emitted == 0 && D > 0)
                    for (int i = 0; i < D; ++i) emitDigit(i);
                out += t.expChar;
                if (exponent < 0) out += '-';
                else if (t.expPlus) out += '+';
                QString e = QString::number(std::abs(exponent));
                while (e.size() < t.expDigits) e.prepend('0');
                out += e;
                break;
            }
        }
    }
    return out;
}

}  // namespace

QString FormatNumber(const QString& format, double value) {
    if (format.isEmpty()) return QString::fromStdString(FormatGeneral(value));
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const QStringList sections = SplitSections(format);
    const Section pos = Parse(sections[0]);
    const bool hasNeg = sections.size() > 1 && !sections[1].isEmpty();
    const bool hasZero = sections.size() > 2 && !sections[2].isEmpty();
    const bool negative = value < 0;
    const double x = std::fabs(value);
    if (negative && hasNeg) {
        bool zero = false;
        const Section neg = Parse(sections[1]);
        // The negative section gets the absolute value and no added minus; its own text shows the
        // sign, so -5 in "0;(0)" gives "(5)".
        QString text = Render(neg, x, zero);
        // -0.001 in "0.00;(0.00)" rounds to zero and is shown as "0.00", not "(0.00)".
        if (zero) {
            if (hasZero) return Render(Parse(sections[2]), 0, zero);
            return Render(pos, 0, zero);
        }
        return text;
    }
    bool zero = false;
    QString text = Render(pos, x, zero);
    if (zero && hasZero) return Render(Parse(sections[2]), 0, zero);
    // No minus before a value that rounded to zero or before a pure caption.
    if (negative && !zero && pos.hasPlaceholders()) text.prepend('-');
    return text;
}

// 1234.5 with 2 decimals goes through ",0.00" and gives "1,234.50". Decimals of 0 or less give no
// point, and more than 15 count as 15.
QString FormatFixed(double value, int decimals, bool thousands) {
    QString f = thousands ? QStringLiteral(",0") : QStringLiteral("0");
    if (decimals > 0) f += '.' + QString(std::min(decimals, 15), '0');
    return FormatNumber(f, value);
}

bool FormatShowsNumber(const QString& format) {
    return format.isEmpty() || Parse(SplitSections(format)[0]).hasPlaceholders();
}

// Rebuilds each section from its tokens, putting literals in quotes. Only the first section
// decides whether there is a result; an empty format gives an empty string, which is not the same
// as nullopt.
std::optional<std::string> ExcelNumberFormat(const QString& format) {
    if (format.isEmpty()) return std::string();
    const QStringList sections = SplitSections(format);
    if (!Parse(sections[0]).hasPlaceholders()) return std::nullopt;
    QStringList parts;
    for (const QString& s : sections.mid(0, 3)) {
        // An empty section repeats the positive one, as on screen (Excel would show nothing).
        if (!parts.isEmpty() && s.isEmpty()) {
            // At size 1 this is the negative section, where Excel adds no sign of its own, so the
            // minus is written out: "0.00;;" gives "0.00;-0.00;0.00".
            parts << (parts.size() == 1 ? '-' + parts[0] : parts[0]);
            continue;
        }
        const Section sec = Parse(s);
        QString prefix, suffix, number;
        bool seenNumber = false;
        for (const Token& t : sec.tokens) {
            if (t.kind == Token::Literal) {
                QString q = t.text;
                q.replace('"', QString());
                if (q.isEmpty()) continue;
                (seenNumber ? suffix : prefix) += '"' + q + '"';
            } else {
                seenNumber = true;
            }
        }
        if (sec.hasPlaceholders()) {
            // The number part is built from the counts, not copied: ",0.00" becomes "#,##0.00".
            if (sec.thousands) number = QStringLiteral("#,##") + QString(std::max(1, sec.minIntDigits), '0');
            else number = sec.minIntDigits > 0 ? QString(sec.minIntDigits, '0') : QStringLiteral("#");
            if (sec.fracPlaceholders > 0)
                number += '.' + QString(sec.minFracDigits, '0') + QString(sec.fracPlaceholders - sec.minFracDigits, '#');
            for (const Token& t : sec.tokens)
                if (t.kind == Token::Exponent) number += QString(t.expChar) + (t.expPlus ? "+" : "-") + QString(std::max(1, t.expDigits), '0');
        }
        parts << prefix + number + suffix;
    }
    return parts.join(';').toStdString();
}

}  // namespace qv
