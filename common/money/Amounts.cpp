#include "common/money/Amounts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/TextForms.h"

namespace qv {

std::string FormatFixed(double value, int decimals) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (decimals < 0) decimals = 0;
    if (decimals > 18) decimals = 18;

    // 15 significant digits, as the value's decimal text.
    const DecimalDigits rounded = DigitsOf(value, 15);
    const std::string& digits = rounded.digits;
    const bool negative = rounded.negative;
    int intDigits = rounded.exponent + 1;  // value = 0.digits × 10^intDigits

    // Round that text to the wanted decimals, half away from zero.
    const int keep = intDigits + decimals;
    std::string kept;
    if (keep >= static_cast<int>(digits.size())) {
        kept = digits + std::string(static_cast<size_t>(keep) - digits.size(), '0');
    } else if (keep >= 0) {
        kept = digits.substr(0, static_cast<size_t>(keep));
        if (digits[static_cast<size_t>(keep)] >= '5') {
            int i = keep - 1;
            while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
            if (i >= 0) {
                ++kept[static_cast<size_t>(i)];
            } else {
                kept.insert(kept.begin(), '1');
                ++intDigits;
            }
        }
    }
    // kept now holds the digits from 10^(intDigits-1) down to 10^-decimals (none when keep < 0).
    std::string intPart, fracPart;
    if (intDigits > 0) {
        intPart = kept.substr(0, static_cast<size_t>(intDigits));
        fracPart = kept.substr(static_cast<size_t>(intDigits));
    } else {
        intPart = "0";
        fracPart = std::string(static_cast<size_t>(std::min(-intDigits, decimals)), '0') + kept;
    }
    fracPart.resize(static_cast<size_t>(decimals), '0');
    const size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);

    const bool isZero = intPart == "0" && fracPart.find_first_not_of('0') == std::string::npos;
    std::string out;
    if (negative && !isZero) out.push_back('-');
    out += intPart;
    if (decimals > 0) {
        out.push_back('.');
        out += fracPart;
    }
    return out;
}

namespace {

// The shortest decimal text of |value| that reads back as the same double: its digits and the
// power of ten of the first one (value = 0.digits x 10^point).
void ShortestDigits(double value, std::string& digits, int& point) {
    DecimalDigits shortest = DigitsOf(value, 0);
    digits = std::move(shortest.digits);
    point = digits.empty() ? 0 : shortest.exponent + 1;
}

}  // namespace

double RoundAmount(int mode, double amount) {
    if (!std::isfinite(amount)) return amount;
    if (amount == 0) return 0.0;
    int n = 2;
    if (mode != 2) {
        const std::string text = FormatGeneral(amount);
        const size_t dot = text.find('.');
        const size_t c = dot == std::string::npos ? 0 : text.size() - dot - 1;
        n = (c >= 1 && c <= 4) ? static_cast<int>(c) : 2;
    }
    // Rounded as the amount is written, not as its binary digits multiply: between 2^52 and 2^53
    // fen the product with 100 is no longer exact and misrounds whole amounts.
    std::string digits;
    int point = 0;
    ShortestDigits(amount, digits, point);
    const int keep = point + n;  // digits down to 10^-n
    if (digits.empty() || keep >= static_cast<int>(digits.size())) return amount;  // nothing below 10^-n
    std::string kept = keep > 0 ? digits.substr(0, static_cast<size_t>(keep)) : std::string();
    // The rest in units of 10^-n; a half, or within 0.000000001 of one, goes away from zero.
    std::string rest = keep >= 0 ? digits.substr(static_cast<size_t>(keep))
                                 : std::string(static_cast<size_t>(-keep), '0') + digits;
    rest.resize(9, '0');
    if (rest >= "499999999") {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
        if (i >= 0) ++kept[static_cast<size_t>(i)];
        else kept.insert(kept.begin(), '1');
    }
    if (kept.find_first_not_of('0') == std::string::npos) return 0.0;  // no "-0"
    // The kept digits are the amount in units of 10^-n, read back as the nearest double.
    std::string text = amount < 0 ? "-" : "";
    text += kept;
    text += "e-" + std::to_string(n);
    double out = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), out);
    if (read.ec != std::errc()) return amount;
    return out;
}

std::string FormatAmount(double amount, int amountDecimals) {
    if (amountDecimals >= 0 && amountDecimals <= 6) return FormatFixed(amount, amountDecimals);
    return FormatGeneral(amount);
}

namespace {

// The characters of a UTF-8 text (the currency mark may be more than one byte).
std::vector<std::string> SplitChars(std::string_view s) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < s.size();) {
        size_t n = 1;
        while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
        chars.emplace_back(s.substr(i, n));
        i += n;
    }
    return chars;
}

// Shared by the two digit-box functions: `highest` is the position that
// collects every character above the single boxes.
std::string DigitBox(const std::vector<std::string>& chars, int position, int highest) {
    const int len = static_cast<int>(chars.size());
    auto at = [&](int oneBased) { return oneBased >= 1 && oneBased <= len ? chars[oneBased - 1] : std::string(); };
    if (position == 0) return at(len);
    if (position == 1) return at(len - 1);
    if (position == 2) return at(len - 3);
    if (position >= 3 && position < highest) return len >= position + 2 ? at(len - (position + 1)) : std::string();
    if (position == highest) {
        if (len < highest + 2) return {};
        std::string out;
        for (int i = 1; i <= len - (highest + 1); ++i) out += chars[i - 1];
        return out;
    }
    return {};
}

const char* const kCapitalDigits[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
const char* const kUnits[] = {"整", "元", "拾", "佰", "仟", "万", "拾", "佰", "仟", "亿", "拾",
                              "佰", "仟", "万亿", "拾", "佰", "仟", "亿亿", "角", "分", "负"};

}  // namespace

std::string AmountDigit(int position, double amount) {
    return DigitBox(SplitChars(FormatFixed(amount, 2)), position, 9);
}

std::string AmountDigitColumn(int position, double amount, std::string_view amountUnit) {
    std::string s(amountUnit);
    s += FormatFixed(amount, 2);
    return DigitBox(SplitChars(s), position, 13);
}

std::string DigitToCapital(std::string_view digit) {
    if (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') return kCapitalDigits[digit[0] - '0'];
    if (digit == "-") return kUnits[20];
    return kCapitalDigits[0];
}

namespace {

// The amount as RoundAmount rounds it to the fen, written "[-]<integer>.<two digits>" from the
// shortest decimal text of that rounded double: the text the amount and its digit columns show,
// not the double's binary digits. Empty past 2^53 fen, where a double no longer holds every fen,
// and for NaN and infinities.
std::string RoundedFenText(double amount) {
    const double rounded = RoundAmount(2, amount);
    if (!std::isfinite(rounded)) return {};
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(rounded), std::chars_format::fixed);
    if (ec != std::errc()) return {};
    const std::string_view text(buf, static_cast<size_t>(end - buf));
    const size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    std::string fen(dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1));
    if (fen.size() > 2 || whole.size() > 16) return {};
    fen.resize(2, '0');
    uint64_t integer = 0;
    for (const char c : whole) integer = integer * 10 + static_cast<uint64_t>(c - '0');
    const uint64_t cents = integer * 100 + static_cast<uint64_t>(std::stoi(fen));
    if (cents > (uint64_t{1} << 53)) return {};
    std::string out = rounded < 0 && cents != 0 ? "-" : "";
    out += whole;
    out += '.';
    out += fen;
    return out;
}

}  // namespace

std::string AmountInWords(double amount) {
    const std::string s = RoundedFenText(amount);
    if (s.empty() || s.size() > 30) return {};

    // [-](0|[1-9][0-9]*).[0-9]+
    size_t i = 0;
    const bool negative = s[0] == '-';
    if (negative) ++i;
    const size_t intStart = i;
    if (i < s.size() && s[i] == '0') {
        ++i;
    } else if (i < s.size() && s[i] >= '1' && s[i] <= '9') {
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    } else {
        return {};
    }
    const std::string intDigits = s.substr(intStart, i - intStart);
    if (i >= s.size() || s[i] != '.') return {};
    ++i;
    std::string decimals = s.substr(i);
    if (decimals.empty() || decimals.find_first_not_of("0123456789") != std::string::npos) return {};
    if (decimals.size() == 1) decimals.push_back('0');
    decimals.resize(2);
    if (intDigits.size() > 17) return {};

    const bool intZero = intDigits == "0";
    const bool fracZero = decimals == "00";
    std::string out;
    if (negative) out += kUnits[20];

    const int count = static_cast<int>(intDigits.size());
    auto digitAtPlace = [&](int place) { return place <= count ? intDigits[static_cast<size_t>(count - place)] - '0' : 0; };
    bool zeroPending = false;
    for (int k = 0; k < count; ++k) {
        const int place = count - k;
        const int digit = intDigits[static_cast<size_t>(k)] - '0';
        const int group = (place - 1) % 4;
        if (digit != 0) {
            if (zeroPending) {
                out += kCapitalDigits[0];
                zeroPending = false;
            }
            out += kCapitalDigits[digit];
            out += kUnits[place];
        } else if (group != 0) {
            zeroPending = true;
        } else {
            if (place == 1) {
                if (intZero && fracZero) {
                    out += kCapitalDigits[0];
                    out += kUnits[1];
                } else if (!intZero) {
                    out += kUnits[1];
                }
            } else if (digitAtPlace(place + 1) != 0 || digitAtPlace(place + 2) != 0 || digitAtPlace(place + 3) != 0) {
                out += kUnits[place];
            }
            zeroPending = false;
        }
    }

    if (fracZero) {
        out += kUnits[0];
    } else {
        const int jiao = decimals[0] - '0';
        const int fen = decimals[1] - '0';
        if (jiao != 0) {
            out += kCapitalDigits[jiao];
            out += kUnits[18];
        } else if (!intZero) {
            out += kCapitalDigits[0];
        }
        if (fen != 0) {
            out += kCapitalDigits[fen];
            out += kUnits[19];
        }
    }
    return out;
}

}  // namespace qv
