/*
 * Does exact decimal arithmetic on a GMP integer coefficient times a power of ten. Values enter
 * from text or from a double's 15 significant digits, are added once both share the smaller
 * exponent, and leave as rounded values, text or the nearest double. Sums may keep trailing zeros
 * in the coefficient, so one value can have several representations. Comparison therefore
 * subtracts and looks at the sign instead of comparing fields.
 */
#include "common/money/Decimal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/TextForms.h"

namespace qv {

namespace {

// Bounds what Parse accepts, so that a short text such as "1E999999999" cannot make a later
// alignment build a number of a billion digits.
constexpr int kMaxExponent = 100000;

// From n = 40 on, the returned reference points to one per-thread variable that the next such call
// overwrites. Finish with it, or copy it, before asking for another large power.
const mpz_class& PowerOfTen(unsigned n) {
    // The small powers come up in every alignment of amounts: kept, not recomputed.
    static const auto kSmall = [] {
        std::array<mpz_class, 40> p;
        p[0] = 1;
        for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
        return p;
    }();
    if (n < kSmall.size()) return kSmall[n];
    thread_local mpz_class big;
    mpz_ui_pow_ui(big.get_mpz_t(), 10, n);
    return big;
}

void MultiplyByPowerOfTen(mpz_class& v, unsigned n) {
    if (n == 0 || v == 0) return;
    const mpz_class& p = PowerOfTen(n);
    // Up to 10^19 the power fits a machine word, and a product by one is the cheaper call.
    if (mpz_fits_ulong_p(p.get_mpz_t())) {
        mpz_mul_ui(v.get_mpz_t(), v.get_mpz_t(), mpz_get_ui(p.get_mpz_t()));
    } else {
        v *= p;
    }
}

}  // namespace

Decimal::Decimal(int64_t units, int exponent) : exponent_(exponent) {
    // mpz_class takes a long; on every platform we build for it is 64 bits.
    static_assert(sizeof(long) == sizeof(int64_t));
    coefficient_ = static_cast<long>(units);
    normalize();
}

// Digits are collected without the point while the exponent counts the decimals: "-12.50" gives
// digits 1250 and exponent -2, then 125 and -1 once the trailing zero is stripped, and finally
// coefficient -125.
std::optional<Decimal> Decimal::Parse(std::string_view text) {
    const std::string_view s = Trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    std::string digits;
    int exponent = 0;
    size_t seen = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++seen) digits.push_back(s[i]);
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++seen) {
            digits.push_back(s[i]);
            if (exponent == -kMaxExponent) return std::nullopt;
            --exponent;
        }
    }
    // Digits on both sides of the point are counted, so "5." and ".5" pass while "." and "-" fail.
    if (seen == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) expNegative = s[i++] == '-';
        const size_t start = i;
        long e = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            e = e * 10 + (s[i] - '0');
            // Tested after each digit, so e stays far below overflow however long the exponent is.
            if (e > kMaxExponent) return std::nullopt;
        }
        if (i == start) return std::nullopt;
        exponent += static_cast<int>(expNegative ? -e : e);
        if (exponent < -2 * kMaxExponent || exponent > kMaxExponent) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // Trailing zeros go into the exponent, leading ones are nothing.
    size_t end = digits.size();
    while (end > 0 && digits[end - 1] == '0') {
        --end;
        ++exponent;
    }
    const size_t first = digits.find_first_not_of('0');
    Decimal d;
    // A text of zeros only gives the plain zero with exponent 0, whatever its sign or exponent.
    if (first == std::string::npos || first >= end) return d;
    d.coefficient_.set_str(digits.substr(first, end - first), 10);
    if (negative) d.coefficient_ = -d.coefficient_;
    d.exponent_ = exponent;
    return d;
}

std::optional<Decimal> Decimal::OfAmount(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    if (value == 0) return Decimal();
    // 15 significant digits, as FormatGeneral writes the amount.
    const DecimalDigits rounded = DigitsOf(value, 15);
    if (rounded.digits.size() != 15) return std::nullopt;
    int64_t units = 0;
    for (const char c : rounded.digits) units = units * 10 + (c - '0');
    // The first digit stands at 10^exponent, so the last of the 15 stands 14 places lower: 150.7
    // has digits 150700000000000 and exponent 2, giving units × 10^-12, which normalizes to 1507 ×
    // 10^-1.
    return Decimal(rounded.negative ? -units : units, rounded.exponent - 14);
}

std::optional<Decimal> Decimal::OfAmountText(std::string_view text) {
    const std::optional<double> value = ParseFloat(text);
    if (!value) return std::nullopt;
    return OfAmount(*value);
}

// A round trip through the double: a value with 16 significant digits comes back changed, and one
// past the range becomes infinity, for which OfAmount gives nothing.
bool Decimal::fitsAmount() const {
    const std::optional<Decimal> kept = OfAmount(toDouble());
    return kept && *kept == *this;
}

void Decimal::normalize() {
    // Zero must leave here: it is divisible by everything, so the loops below would never end.
    if (coefficient_ == 0) {
        exponent_ = 0;
        return;
    }
    // Whole groups of zeros first: an aligned sum can carry many.
    while (mpz_divisible_ui_p(coefficient_.get_mpz_t(), 1000000000UL)) {
        mpz_divexact_ui(coefficient_.get_mpz_t(), coefficient_.get_mpz_t(), 1000000000UL);
        exponent_ += 9;
    }
    while (mpz_divisible_ui_p(coefficient_.get_mpz_t(), 10UL)) {
        mpz_divexact_ui(coefficient_.get_mpz_t(), coefficient_.get_mpz_t(), 10UL);
        ++exponent_;
    }
}

// Scales the operand with the larger exponent: for 12.5 + 3, 125 × 10^-1 stays and 3 becomes 30,
// so the coefficients add to 155. Since b is changed in place, callers pass a copy.
void Decimal::Align(Decimal& a, mpz_class& b, int bExponent) {
    if (a.exponent_ > bExponent) {
        MultiplyByPowerOfTen(a.coefficient_, static_cast<unsigned>(a.exponent_ - bExponent));
        a.exponent_ = bExponent;
    } else if (bExponent > a.exponent_) {
        MultiplyByPowerOfTen(b, static_cast<unsigned>(bExponent - a.exponent_));
    }
}

Decimal& Decimal::operator+=(const Decimal& other) {
    // Zero operands skip alignment, which would otherwise scale a large exponent down to zero's
    // exponent 0 for nothing.
    if (other.isZero()) return *this;
    if (isZero()) return *this = other;
    if (other.exponent_ == exponent_) {
        coefficient_ += other.coefficient_;
    } else {
        mpz_class b = other.coefficient_;
        Align(*this, b, other.exponent_);
        coefficient_ += b;
    }
    // Only a sum of zero is reset; 0.5 + 0.5 stays 10 × 10^-1.
    if (coefficient_ == 0) exponent_ = 0;
    return *this;
}

Decimal& Decimal::operator-=(const Decimal& other) { return *this += -other; }

Decimal Decimal::operator-() const {
    Decimal d = *this;
    d.coefficient_ = -d.coefficient_;
    return d;
}

int Decimal::Compare(const Decimal& a, const Decimal& b) { return (a - b).sign(); }

Decimal Decimal::rounded(int decimals) const {
    if (decimals < 0) decimals = 0;
    if (decimals > 18) decimals = 18;
    if (exponent_ >= -decimals || isZero()) return *this;
    // The places below the kept ones: |coefficient| = kept × divisor + rest.
    const unsigned drop = static_cast<unsigned>(-decimals - exponent_);
    const mpz_class& divisor = PowerOfTen(drop);
    // Working on the magnitude makes halves round away from zero for both signs. 1.115 to two
    // places has kept 111 and rest 5 of 10, so kept becomes 112.
    mpz_class magnitude = abs(coefficient_);
    mpz_class kept, rest;
    mpz_tdiv_qr(kept.get_mpz_t(), rest.get_mpz_t(), magnitude.get_mpz_t(), divisor.get_mpz_t());
    // Away from zero when rest / divisor >= 0.5 − 1e-9, in whole numbers: rest × 10^10 >= divisor × 4999999990.
    mpz_class lhs = rest;
    // A power of 10 comes from the fixed table, so the divisor reference stays valid.
    MultiplyByPowerOfTen(lhs, 10);
    mpz_class rhs = divisor;
    mpz_mul_ui(rhs.get_mpz_t(), rhs.get_mpz_t(), 4999999990UL);
    if (lhs >= rhs) ++kept;
    Decimal out;
    out.coefficient_ = sign() < 0 ? mpz_class(-kept) : kept;
    out.exponent_ = -decimals;
    out.normalize();
    return out;
}

std::string Decimal::text() const {
    // Sums can carry trailing zeros, so a copy is normalized before its digits are counted.
    Decimal d = *this;
    d.normalize();
    if (d.isZero()) return "0";
    const mpz_class magnitude = abs(d.coefficient_);
    std::string digits = magnitude.get_str(10);
    const long count = static_cast<long>(digits.size());
    const long lead = count + d.exponent_ - 1;  // the power of ten of the first digit
    std::string out = d.sign() < 0 ? "-" : "";
    if (lead >= -7 && lead < 20) {
        if (d.exponent_ >= 0) {
            out += digits;
            out.append(static_cast<size_t>(d.exponent_), '0');
        } else if (lead >= 0) {
            out.append(digits, 0, static_cast<size_t>(lead + 1));
            out += '.';
            out.append(digits, static_cast<size_t>(lead + 1), std::string::npos);
        } else {
            out += "0.";
            // For 0.05 the lead is -2, so one zero goes between the point and the 5.
            out.append(static_cast<size_t>(-lead - 1), '0');
            out += digits;
        }
        return out;
    }
    out += digits[0];
    if (count > 1) {
        out += '.';
        out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(lead);
    return out;
}

double Decimal::toDouble() const {
    if (isZero()) return 0.0;
    // "<digits>E<exponent>" read back rounds correctly and needs no decimal point, which a
    // locale could spell otherwise.
    std::string s = coefficient_.get_str(10);
    const long lead = static_cast<long>(s.size()) - (sign() < 0 ? 1 : 0) + exponent_ - 1;
    // Doubles end near 10^308 and 10^-324, so these cases are settled without parsing.
    if (lead > 400) return sign() < 0 ? -HUGE_VAL : HUGE_VAL;
    if (lead < -400) return sign() < 0 ? -0.0 : 0.0;
    s += 'E';
    s += std::to_string(exponent_);
    double v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars reports overflow and underflow with the same code and leaves v untouched, so the
    // sign of lead tells them apart.
    if (ec == std::errc::result_out_of_range) {
        if (lead > 0) return sign() < 0 ? -HUGE_VAL : HUGE_VAL;
        return sign() < 0 ? -0.0 : 0.0;
    }
    return v;
}

void AmountSum::add(double amount) {
    // Each amount becomes a decimal before it is added, so ten times 0.1 sums to exactly 1.
    if (const auto d = Decimal::OfAmount(amount)) sum_ += *d;
}

}  // namespace qv
