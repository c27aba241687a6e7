#pragma once
// An exact decimal number: an integer of any width times a power of ten. Money is written in
// decimals and adding the doubles it is stored in leaves binary noise (0.1 + 0.2 − 0.3 is
// 5.55E-17, 1.115 − 1.13 is −0.0149999999999999), which decides halves the wrong way when the
// sum is rounded to the fen. Sums of amounts are taken here, from each amount's decimal text.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gmpxx.h>

namespace qv {

class Decimal {
public:
    Decimal() = default;  // 0
    // units × 10^exponent.
    explicit Decimal(int64_t units, int exponent = 0);

    // A decimal text: blanks around it, an optional sign, digits with an optional point
    // ("12", "-12.50", ".5", "5.") and an optional exponent ("1E20", "-2.5e-7"). Nothing for any
    // other text, and for an exponent beyond ±100000, far past any amount.
    static std::optional<Decimal> Parse(std::string_view text);
    // A stored amount as the system writes it: the double's 15 significant digits (the general
    // number form, FormatGeneral), so 150.7 is 150.7 and not the double's binary expansion.
    // Nothing for NaN and infinities.
    static std::optional<Decimal> OfAmount(double value);
    // A figure written as text into an amount column, as the column gives it back: the text read
    // to the nearest double, as the server reads it, then that double's 15 digits (OfAmount).
    // "939231.4549999999" is kept as 939231.455. Nothing for a text that is no number.
    static std::optional<Decimal> OfAmountText(std::string_view text);

    Decimal& operator+=(const Decimal& other);
    Decimal& operator-=(const Decimal& other);
    friend Decimal operator+(Decimal a, const Decimal& b) { return a += b; }
    friend Decimal operator-(Decimal a, const Decimal& b) { return a -= b; }
    Decimal operator-() const;

    int sign() const { return sgn(coefficient_); }
    // Whether an amount column gives the value back as it is: 15 significant digits at most,
    // within the range of doubles.
    bool fitsAmount() const;
    bool isZero() const { return sign() == 0; }

    // To `decimals` places (0 to 18), halves away from zero; a value within 1e-9 of a unit of
    // the last kept place below a half counts as the half, as every rounding of amounts does.
    Decimal rounded(int decimals) const;

    // The shortest text of the exact value: no trailing zeros, no "-0"; fixed notation while the
    // first digit stands between 10^-7 and 10^20, else "d.dddE±x" ("0", "-35.368", "1E25").
    std::string text() const;
    // The nearest double (±infinity past the range of doubles, 0 below it).
    double toDouble() const;

    friend bool operator==(const Decimal& a, const Decimal& b) { return Compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) { return Compare(a, b) <=> 0; }

private:
    static int Compare(const Decimal& a, const Decimal& b);
    // Brings both to the smaller exponent; the value of neither changes.
    static void Align(Decimal& a, mpz_class& b, int bExponent);
    void normalize();

    mpz_class coefficient_;  // the value is coefficient_ × 10^exponent_
    int exponent_ = 0;
};

// The exact sum of a run of stored amounts (see Decimal::OfAmount); NaN and infinities count as 0.
class AmountSum {
public:
    void add(double amount);
    void add(const Decimal& amount) { sum_ += amount; }
    const Decimal& value() const { return sum_; }

private:
    Decimal sum_;
};

}  // namespace qv
