#include "common/money/Formula.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "common/TextForms.h"

namespace qv {

namespace {

// The texts users see, word for word as users know them: some quote with
// full-width marks and some with ASCII ones.
constexpr const char* kErrEmpty = "公式错误，公式为空！";
constexpr const char* kErrIllegal = "公式错误，公式含有非法运算符！";
constexpr const char* kErrUnpaired = "公式错误，没有配对的”)“！";
constexpr const char* kErrMulEdge = "公式错误，首或尾字符是*/运算符！";
constexpr const char* kErrMulTail = "公式错误，尾字符是”+-*/”运算符！";
constexpr const char* kErrAddFirstTail = "公式错误，尾字符是“+-”运算符！";
constexpr const char* kErrAddTail = "公式错误，尾字符是+-运算符！";
constexpr const char* kErrDivZero = "公式错误，除数为零，无意义！";
constexpr const char* kErrGeneral = "公式错误！";

struct FormulaError {};

bool IsAllowed(char c) {
    return (c >= '0' && c <= '9') || c == '(' || c == ')' || c == '*' || c == '+' || c == '-' || c == '.' ||
           c == '/' || c == '[' || c == ']' || c == '{' || c == '}';
}

// An unsigned operand: digits with at most one "." (or a result written back
// in the general form). Anything else is no number.
double ReadNumber(std::string_view s) {
    if (s.empty() || !((s[0] >= '0' && s[0] <= '9') || s[0] == '.')) throw FormulaError{};
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) throw FormulaError{};
    return v;
}

// End of a run of signs starting at i: each "-" flips the sign of the number after it.
size_t SkipMinusSigns(std::string_view s, size_t i, bool& negative) {
    while (i < s.size() && s[i] == '-') {
        negative = !negative;
        ++i;
    }
    return i;
}

// The leading signs of the text: a first "+" or "-", then further "-" signs.
size_t LeadingSignEnd(std::string_view s, bool& negative) {
    size_t i = 0;
    negative = false;
    if (!s.empty() && s[0] == '+') i = 1;
    return SkipMinusSigns(s, i, negative);
}

double ReadSigned(std::string_view s) {
    bool negative = false;
    const size_t i = LeadingSignEnd(s, negative);
    const double v = ReadNumber(s.substr(i));
    return negative ? -v : v;
}

std::string Written(double v) {
    if (!std::isfinite(v)) throw FormulaError{};
    return FormatGeneral(v);
}

std::string Evaluate(std::string_view input) {
    std::string text;
    text.reserve(input.size());
    for (char c : input)
        if (c != ' ') text.push_back(c);
    if (text.empty()) return kErrEmpty;
    for (char c : text)
        if (!IsAllowed(c)) return kErrIllegal;
    for (char& c : text) {
        if (c == '[' || c == '{') c = '(';
        else if (c == ']' || c == '}') c = ')';
    }

    // Brackets, innermost first: the last "(" never has another one before its ")".
    for (size_t open = text.rfind('('); open != std::string::npos; open = text.rfind('(')) {
        const size_t close = text.find(')', open + 1);
        if (close == std::string::npos) return kErrUnpaired;
        const std::string inner = Evaluate(std::string_view(text).substr(open + 1, close - open - 1));
        text.replace(open, close - open + 1, inner);
    }

    // Products and quotients, left to right. A sign in front of the left
    // operand stays in the text and applies to the written result.
    for (size_t op = text.find_first_of("*/"); op != std::string::npos; op = text.find_first_of("*/")) {
        if (op == 0 || op == text.size() - 1) return kErrMulEdge;
        size_t leftStart = op;
        while (leftStart > 0 && text[leftStart - 1] != '+' && text[leftStart - 1] != '-') --leftStart;
        bool rightNegative = false;
        const size_t rightStart = SkipMinusSigns(text, op + 1, rightNegative);
        size_t rightEnd = text.find_first_of("+-*/", rightStart);
        if (rightEnd != std::string::npos && rightEnd == text.size() - 1) return kErrMulTail;
        if (rightEnd == std::string::npos) rightEnd = text.size();
        const std::string_view view(text);
        const std::string_view right = view.substr(rightStart, rightEnd - rightStart);
        if (text[op] == '/' && right == "0") return kErrDivZero;
        const double a = ReadNumber(view.substr(leftStart, op - leftStart));
        double b = ReadNumber(right);
        if (rightNegative) b = -b;
        if (text[op] == '/' && b == 0) throw FormulaError{};
        const std::string result = Written(text[op] == '*' ? a * b : a / b);
        text.replace(leftStart, rightEnd - leftStart, result);
    }

    // Sums and differences, left to right; the signs at the start belong to the first number.
    while (text.find_first_of("+-") != std::string::npos) {
        bool leadNegative = false;
        const size_t from = LeadingSignEnd(text, leadNegative);
        const size_t op = text.find_first_of("+-", from);
        if (op == std::string::npos) return Written(ReadSigned(text));
        if (op == text.size() - 1) return kErrAddFirstTail;
        bool rightNegative = false;
        const size_t rightStart = SkipMinusSigns(text, op + 1, rightNegative);
        size_t rightEnd = text.find_first_of("+-", rightStart);
        if (rightEnd != std::string::npos && rightEnd == text.size() - 1) return kErrAddTail;
        if (rightEnd == std::string::npos) rightEnd = text.size();
        const std::string_view view(text);
        const double a = ReadSigned(view.substr(0, op));
        double b = ReadNumber(view.substr(rightStart, rightEnd - rightStart));
        if (rightNegative) b = -b;
        const std::string result = Written(text[op] == '+' ? a + b : a - b);
        text.replace(0, rightEnd, result);
    }
    return text;
}

}  // namespace

std::string EvalFormula(std::string_view formula) {
    try {
        return Evaluate(formula);
    } catch (...) {
        return kErrGeneral;
    }
}

}  // namespace qv
