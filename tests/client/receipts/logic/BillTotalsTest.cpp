// The receipt totals and the rules of when the entry recalculates them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "client/core/text/TextUtils.h"
#include "client/receipts/logic/BillTotals.h"
#include "common/TextForms.h"
#include "tests/client/receipts/logic/ReceiptFixtures.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/locale/NumericLocale.h"

using namespace qv;

namespace {

// Each amount becomes a posted line. Without the post the row would still be the line being added,
// which DeleteCurrentLine drops instead of deleting a finished one.
void AddLines(MemTable& t, const std::vector<double>& amounts) {
    for (double a : amounts) {
        t.append();
        t.field("chargeitemid").setInteger(1);
        t.field("amt").setFloat(a);
        t.post();
    }
}

// The order matters: the first two figures are added to the lines to give the total, and the last
// two are then taken off to give the amount due.
TotalsInputs Inputs(const char* bj, const char* zn, const char* dk, const char* yh) {
    return {QString::fromUtf8(bj), QString::fromUtf8(zn), QString::fromUtf8(dk), QString::fromUtf8(yh)};
}

TEST(BillTotals, FromTheLinesAndTheFourInputs) {
    struct Case {
        const char* what;
        std::vector<double> lines;
        TotalsInputs in;
        const char *xm, *total, *due;
    } cases[] = {
        {"three decimals round only in the totals", {10.005, 20}, Inputs("0", "0", "0", "0"), "30.005", "30.01", "30.01"},
        {"every input", {40, 60}, Inputs("5", "1", "2", "0.5"), "100", "106", "103.5"},
        {"a discount above the total", {30}, Inputs("0", "0", "0", "50"), "30", "30", "-20"},
        {"no lines", {}, Inputs("0", "0", "0", "0"), "0", "0", "0"},
        {"inputs as typed with decimals", {1}, Inputs("0.10", "0.20", "0", "0"), "1", "1.3", "1.3"},
        // What the exit rule will turn them into: 0.
        {"inputs that are not numbers count as 0", {10}, Inputs("", "abc", "1e2", "inf"), "10", "10", "10"},
        // Exact in decimal: lines that cancel, and sums whose half a fen the noise of adding
        // doubles decided the wrong way.
        {"lines that cancel", {150.70, -100.25, -50.45}, Inputs("0", "0", "0", "0"), "0", "0", "0"},
        {"tenths that cancel", {0.10, 0.20, -0.30}, Inputs("0", "0", "0", "0"), "0", "0", "0"},
        {"larger tenths that cancel", {100.1, 200.2, -300.3}, Inputs("0", "0", "0", "0"), "0", "0", "0"},
        {"five lines of three decimals", {196.643, 12.476, 257.293, -218.058, -283.722}, Inputs("0", "0", "0", "0"),
         "-35.368", "-35.37", "-35.37"},
        {"a negative half fen", {1.115, -1.13}, Inputs("0", "0", "0", "0"), "-0.015", "-0.02", "-0.02"},
        {"a half fen the doubles put below", {733682.342, 3964.323}, Inputs("0", "0", "0", "0"), "737646.665",
         "737646.67", "737646.67"},
        {"three lines to a half fen", {763625.744, 885030.135, 675375.176}, Inputs("0", "0", "0", "0"), "2324031.055",
         "2324031.06", "2324031.06"},
        {"a large line to a half fen", {1.9, 99999999999.995}, Inputs("0", "0", "0", "0"), "100000000001.895",
         "100000000001.9", "100000000001.9"},
        {"a typed figure of three decimals", {1.9}, Inputs("99999999999.995", "0", "0", "0"), "1.9", "100000000001.9",
         "100000000001.9"},
        {"a discount cancelling the lines", {0.1, 0.2}, Inputs("0", "0", "0", "0.30"), "0.3", "0.3", "0"},
        {"typed figures with blanks and a sign", {10}, Inputs(" 0.115 ", "-0.13", "0", "0"), "10", "9.99", "9.99"},
        // More digits than an amount column keeps: each figure counts as the server will store it,
        // to 15 significant digits (939231.455, 289980925.075, 0.00499999999 twice, 0.00500000001).
        {"16 digits a hair below a half fen", {0}, Inputs("939231.4549999999", "0", "0", "0"), "0", "939231.46",
         "939231.46"},
        {"17 digits a hair below a half fen", {0}, Inputs("289980925.07499999", "0", "0", "0"), "0", "289980925.08",
         "289980925.08"},
        {"20 digits under a half fen by more than the rounding's allowance", {100},
         Inputs("0.0049999999899999999", "0", "0", "0"), "100", "100.01", "100.01"},
        {"19 digits the same beside a line of cents", {12345.67}, Inputs("0.004999999989999999", "0", "0", "0"),
         "12345.67", "12345.68", "12345.68"},
        {"a deduction of 20 digits a hair over a half fen", {10}, Inputs("0", "0", "0.0050000000100000001", "0"), "10",
         "10", "10"},
        {"lines and a typed figure with decimals", {12.5, 100.25}, Inputs("10.5", "0", "0", "0"), "112.75", "123.25",
         "123.25"},
    };
    // Runs the whole table under whatever locale is in force at the call; the argument only labels
    // a failure. Each case gets a fresh table, so no lines carry over.
    const auto check = [&](const char* locale) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " (" + locale + ")");
            MemTable lines;
            test::MakeLineTable(lines);
            AddLines(lines, c.lines);
            const BillTotals t = RecalcBillTotals(lines, c.in);
            EXPECT_EQ(t.itemAmount, QString::fromUtf8(c.xm));
            EXPECT_EQ(t.total, QString::fromUtf8(c.total));
            EXPECT_EQ(t.amountDue, QString::fromUtf8(c.due));
        }
    };
    check("the suite's locale");
    // A desktop that writes 0,5 changes the C library's conversions for the whole process.
    const qv::test::CommaDecimalNumbers comma;
    // Without a comma locale the second pass would merely repeat the first, so its absence fails
    // the test. The expected texts stay the same, with a point, under both.
    ASSERT_TRUE(comma.active()) << comma.missing();
    check(qv::test::kCommaDecimalLocale);
}

// An independent oracle: every amount in whole billionths in a 128-bit integer.
namespace oracle {

using Units = __int128;
// Nine decimals cover the longest fraction the random inputs have. Twelve integer digits and nine
// decimals make 21 digits, more than 64 bits can hold, hence the 128-bit type.
constexpr int kScale = 9;

Units Pow10(int n) {
    Units p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// A text of the entry's plain number form (blanks, "-", digits, ".digits") in billionths.
Units Read(const std::string& text);

// The figure an amount column keeps of a typed text: the nearest double, as the C library reads it,
// written with 15 significant digits by the C library's printf; in billionths (a typed figure has at
// most nine decimals, so its 15 digits never reach below them).
Units ReadStored(const std::string& text) {
    // The C conventions on this thread, whatever locale the suite runs under.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // Both strtod and snprintf take the decimal point from the locale. Under a comma locale strtod
    // would stop at the point and read "12.5" as 12. uselocale switches this thread alone, and the
    // previous locale is put back straight after.
    const locale_t previous = uselocale(cLocale);
    char buf[64];
    // One digit before the point and fourteen after it make the 15 significant digits.
    std::snprintf(buf, sizeof buf, "%.14e", std::strtod(text.c_str(), nullptr));  // "-d.dddddddddddddde+x"
    uselocale(previous);
    const std::string s = buf;
    const bool negative = s[0] == '-';
    const size_t first = negative ? 1 : 0, e = s.find('e');
    // Joins the digit before the point to the fourteen after it, leaving out the sign, the point
    // and the exponent.
    const std::string digits = s.substr(first, 1) + s.substr(first + 2, e - first - 2);
    // Read as an integer, the 15 digits are 10^14 times the mantissa, and billionths add another
    // 10^9. For "12.5" the digits are 125000000000000 and the exponent is 1, so the shift is 1 -
    // 14 + 9 = -4 and the result is 12500000000.
    const int shift = std::atoi(s.c_str() + e + 1) - 14 + kScale;
    Units v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    v = shift >= 0 ? v * Pow10(shift) : v / Pow10(-shift);
    return negative ? -v : v;
}

// Works on the characters alone, so no binary rounding enters. It checks nothing: a character
// other than a digit would corrupt the value, so callers must pass a plain number.
Units Read(const std::string& text) {
    std::string s = text;
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) s.erase(s.begin());
    const size_t dot = s.find('.');
    std::string whole = s.substr(0, dot), frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    // Padding the fraction to nine digits lets it be joined to the integer part as one number:
    // "12.5" becomes "12" and "500000000", read as 12500000000. Decimals past the ninth would be
    // cut off, not rounded.
    frac.resize(kScale, '0');
    Units v = 0;
    for (char c : whole + frac) v = v * 10 + (c - '0');
    return negative ? -v : v;
}

// To the fen, halves away from zero.
Units ToFen(Units v) {
    const Units unit = Pow10(kScale - 2);
    const bool negative = v < 0;
    // Rounding the magnitude and restoring the sign afterwards is what sends halves away from
    // zero. For -0.015 the magnitude is 15000000 and a fen is 10000000, so q is 1 with 5000000
    // left over, which is exactly half; q becomes 2 and the result is -0.02.
    Units m = negative ? -v : v;
    Units q = m / unit;
    if (m % unit >= unit / 2) ++q;
    return (negative ? -q : q) * unit;
}

// Writes the form the totals are compared in: no exponent, no trailing zeros, no point after a
// whole number and no "-0". The digits are taken off by hand because std::to_string has no 128-bit
// overload.
std::string Text(Units v) {
    if (v == 0) return "0";
    const bool negative = v < 0;
    Units m = negative ? -v : v;
    std::string digits;
    while (m > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    }
    // At least ten digits are needed so that one is left before the point. 0.015 is 15000000,
    // padded to "0015000000", which splits into "0" and "015000000" and ends as "0.015".
    if (digits.size() <= kScale) digits.insert(0, kScale + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - kScale), frac = digits.substr(digits.size() - kScale);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    return (negative ? "-" : "") + whole + (frac.empty() ? "" : "." + frac);
}

}  // namespace oracle

// Builds random receipts as text, gives them to RecalcBillTotals and to the oracle, and compares
// the three figures as exact strings. The seed is fixed, so a failing receipt comes up again on a
// rerun of the same build.
TEST(BillTotals, AgreeWithExactDecimalArithmeticOverRandomReceipts) {
    std::mt19937_64 rng(20261217);
    auto uniform = [&](uint64_t lo, uint64_t hi) { return std::uniform_int_distribution<uint64_t>(lo, hi)(rng); };
    // A decimal text of up to `maxWhole` integer digits and exactly `decimals` decimals.
    auto number = [&](int maxWhole, int decimals) {
        // The length is drawn before the value, so short numbers come up as often as long ones.
        // One draw over the full range would give nearly always the longest.
        const int wholeDigits = static_cast<int>(uniform(1, static_cast<uint64_t>(maxWhole)));
        std::string s = std::to_string(uniform(0, static_cast<uint64_t>(oracle::Pow10(wholeDigits) - 1)));
        if (decimals > 0) {
            std::string frac = std::to_string(uniform(0, static_cast<uint64_t>(oracle::Pow10(decimals) - 1)));
            // to_string drops leading zeros, so they are put back: 5 drawn for three decimals must
            // become ".005", not ".5".
            s += "." + std::string(static_cast<size_t>(decimals) - frac.size(), '0') + frac;
        }
        // One number in three is negative, and "-0" can come up as well.
        return (uniform(0, 2) == 0 ? "-" : "") + s;
    };
    // Every form the entry's amount edits accept: blanks, leading and trailing zeros, "-0", up to
    // nine decimals, up to 21 significant digits.
    auto typed = [&]() -> std::string {
        switch (uniform(0, 5)) {
        case 0: return "0";
        case 1: return "-0.000";
        case 2: return " " + number(12, static_cast<int>(uniform(0, 9))) + " ";
        case 3: {
            std::string n = number(6, 2);
            // The sign comes off first so that the extra zeros land behind it: "-12.34" turns into
            // "-0012.340", whereas zeros before the sign would not make a number.
            const bool negative = n[0] == '-';
            if (negative) n.erase(0, 1);
            return (negative ? "-00" : "00") + n + "0";
        }
        default: return number(12, static_cast<int>(uniform(0, 9)));
        }
    };
    // Counts wrong figures, not receipts, and ends the run once ten are reached, so that a broken
    // rule does not flood the log.
    int wrong = 0;
    for (int receipt = 0; receipt < 20000 && wrong < 10; ++receipt) {
        MemTable lines;
        test::MakeLineTable(lines);
        oracle::Units xm = 0;
        const int count = static_cast<int>(uniform(2, 12));
        for (int i = 0; i < count; ++i) {
            // A line's amount as the line computation stores it: at most 15 significant digits.
            const int decimals = static_cast<int>(uniform(0, 6));
            // The integer part shrinks as the decimals grow, to stay within 15 digits: six
            // decimals leave nine integer digits, and up to three leave the full twelve.
            const std::string amount = number(std::min(12, 15 - decimals), decimals);
            lines.append();
            lines.field("chargeitemid").setInteger(1);
            lines.field("amt").setFloat(ParseFloat(amount).value());
            lines.post();
            // The oracle adds the text of the amount and not the double stored in the line, so the
            // two sums share no rounding error.
            xm += oracle::Read(amount);
        }
        std::string in[4];
        for (auto& t : in) t = typed();
        oracle::Units v[4];
        for (int i = 0; i < 4; ++i) {
            // The replacement happens before either side reads the text, so both see the same "0"
            // and the oracle never has to parse something that is no number.
            if (!IsPlainNumber(QString::fromStdString(in[i]))) in[i] = "0";
            v[i] = oracle::ReadStored(in[i]);
        }
        const BillTotals t = RecalcBillTotals(lines, {QString::fromStdString(in[0]), QString::fromStdString(in[1]),
                                                      QString::fromStdString(in[2]), QString::fromStdString(in[3])});
        // The amount due is rounded once, from the exact sum, and not derived from the rounded
        // total. Lines of 10.005 with a discount of 0.005 give 10 this way; starting from the
        // rounded 10.01 would give 10.01.
        const std::string want[3] = {oracle::Text(xm), oracle::Text(oracle::ToFen(xm + v[0] + v[1])),
                                     oracle::Text(oracle::ToFen(xm + v[0] + v[1] - v[2] - v[3]))};
        const QString got[3] = {t.itemAmount, t.total, t.amountDue};
        for (int k = 0; k < 3; ++k)
            if (got[k].toStdString() != want[k]) {
                ++wrong;
                ADD_FAILURE() << "receipt " << receipt << " figure " << k << ": " << got[k].toStdString()
                              << ", exactly " << want[k] << " (inputs " << in[0] << " / " << in[1] << " / " << in[2]
                              << " / " << in[3] << ")";
            }
    }
}

TEST(BillTotals, AnEmptyAmountCountsAsZero) {
    MemTable lines;
    test::MakeLineTable(lines);
    AddLines(lines, {12.5});
    lines.append();
    lines.field("chargeitemid").setInteger(2);  // amt left NULL
    lines.post();
    EXPECT_EQ(RecalcBillTotals(lines, Inputs("0", "0", "0", "0")).itemAmount, QStringLiteral("12.5"));
}

// A delete posts nothing; the totals follow it at once anyway.
TEST(BillTotals, DeletesRecalculate) {
    MemTable lines;
    test::MakeLineTable(lines);
    AddLines(lines, {100, 20, 3});
    const TotalsInputs in = Inputs("5", "0", "0", "0");
    EXPECT_EQ(RecalcBillTotals(lines, in).total, QStringLiteral("128"));
    // Positions count from 0, so this is the line of 20: the items fall from 123 to 103, and the
    // total with the typed 5 from 128 to 108.
    lines.moveTo(1);
    BillTotals t = DeleteCurrentLine(lines, in);
    EXPECT_EQ(t.itemAmount, QStringLiteral("103"));
    EXPECT_EQ(t.total, QStringLiteral("108"));
    EXPECT_EQ(lines.recordCount(), 2);
    // The line being added (not yet posted) is dropped.
    lines.append();
    lines.field("amt").setFloat(1000);
    t = DeleteCurrentLine(lines, in);
    EXPECT_EQ(t.itemAmount, QStringLiteral("103"));
    EXPECT_EQ(lines.recordCount(), 2);
    // Deleting the lines leaves the typed inputs alone, so the 5 remains as both the total and the
    // amount due.
    t = DeleteAllLines(lines, in);
    EXPECT_EQ(t.itemAmount, QStringLiteral("0"));
    EXPECT_EQ(t.total, QStringLiteral("5"));
    EXPECT_EQ(t.amountDue, QStringLiteral("5"));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(DeleteCurrentLine(lines, in).itemAmount, QStringLiteral("0")) << "nothing left to delete";
}

// Stored lines that are deleted stay in the change log for the save.
TEST(BillTotals, DeletedStoredLinesGoToTheChangeLog) {
    MemTable lines;
    test::MakeLineTable(lines);
    lines.beginLoad();
    for (int i = 1; i <= 3; ++i) {
        // The row must have a slot for each column of the table. Those not set here keep the
        // default Value.
        std::vector<Value> row(static_cast<size_t>(lines.fieldCount()));
        row[0] = int64_t(i);
        row[static_cast<size_t>(lines.fieldIndex("amt"))] = 10.0;
        lines.loadRow(row);
    }
    lines.endLoad();
    DeleteAllLines(lines, Inputs("0", "0", "0", "0"));
    // The three changes are the deletes. Rows brought in between beginLoad and endLoad count as
    // stored, unlike those made with append and post.
    EXPECT_EQ(lines.changeCount(), 3);
}

TEST(TotalsRules, ChangeOfAnAmountEdit) {
    struct Case {
        AmountEdit edit;
        bool headerReady;
        const char* text;
        // True only if three things hold together: the edit is one of the four inputs, the header
        // is ready, and the text is a plain number. An unfinished "5." therefore leaves the totals
        // standing while the user types on.
        bool recalculates;
    } cases[] = {
        {AmountEdit::ArrearsPaid, true, "5", true},
        {AmountEdit::LateFee, true, "0.00", true},
        {AmountEdit::PrepaidUsed, true, "-2", true},
        {AmountEdit::Discount, true, "1.5", true},
        {AmountEdit::ArrearsPaid, false, "5", false},  // the header job is still filling it
        {AmountEdit::ArrearsPaid, true, "", false},
        {AmountEdit::LateFee, true, "abc", false},
        {AmountEdit::Discount, true, "1e3", false},
        {AmountEdit::Discount, true, "5.", false},
        {AmountEdit::Received, true, "100", false},  // 本次实收 never recalculates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.headerReady ? " ready" : " not ready"));
        EXPECT_EQ(ChangeRecalculates(c.edit, c.headerReady, QString::fromUtf8(c.text)), c.recalculates);
    }
}

// The rule is stricter than the C library's strtod, which would accept "1e5", "0x10", "inf" and
// "nan". Blanks around a number are allowed, and such a text is left exactly as typed.
TEST(TotalsRules, ExitPutsZeroIntoWhatIsNoNumber) {
    struct Case {
        const char* text;
        const char* replaced;  // nullptr: left as it is
    } cases[] = {
        {"", "0"}, {"abc", "0"}, {"inf", "0"}, {"nan", "0"}, {"1e5", "0"}, {"0x10", "0"}, {"1,5", "0"},
        {"12.", "0"}, {"5", nullptr}, {"-3.25", nullptr}, {"100.00", nullptr}, {" 7 ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = ExitRuleText(QString::fromUtf8(c.text));
        // An empty result means the text stays. Checking presence first also keeps the dereference
        // below from touching an empty optional.
        ASSERT_EQ(r.has_value(), c.replaced != nullptr);
        if (r) {
            EXPECT_EQ(*r, QString::fromUtf8(c.replaced));
        }
    }
}

// Clearing 补交欠款 keeps the old totals; leaving the edit puts "0" in, and
// that change recalculates.
TEST(TotalsRules, AnEmptiedInputKeepsTheOldTotalsUntilLeft) {
    MemTable lines;
    test::MakeLineTable(lines);
    AddLines(lines, {100});
    TotalsInputs in = Inputs("5", "0", "0", "0");
    BillTotals shown = RecalcBillTotals(lines, in);
    in.arrearsPaid = QString();
    if (ChangeRecalculates(AmountEdit::ArrearsPaid, true, in.arrearsPaid)) shown = RecalcBillTotals(lines, in);
    // Had the emptied edit recalculated, it would have counted as 0 and shown 100 here; 105 proves
    // the old figures were kept.
    EXPECT_EQ(shown.total, QStringLiteral("105"));
    const auto replaced = ExitRuleText(in.arrearsPaid);
    ASSERT_TRUE(replaced.has_value());
    in.arrearsPaid = *replaced;
    // The "0" put in on exit is a plain number, so it passes the rule the empty text failed, and
    // the total drops to 100.
    ASSERT_TRUE(ChangeRecalculates(AmountEdit::ArrearsPaid, true, in.arrearsPaid));
    shown = RecalcBillTotals(lines, in);
    EXPECT_EQ(shown.total, QStringLiteral("100"));
}

// Both double clicks hand the given text over unchanged and name the edit it goes into. Only the
// arrears one asks for a recalculation, because the received amount is not among the inputs of the
// totals.
TEST(TotalsRules, DoubleClicks) {
    const DoubleClickEffect arrears = DoubleClickArrears(QStringLiteral("321.5"));
    EXPECT_EQ(arrears.target, AmountEdit::ArrearsPaid);
    EXPECT_EQ(arrears.text, QStringLiteral("321.5"));
    EXPECT_TRUE(arrears.recalculate);
    const DoubleClickEffect received = DoubleClickReceived(QStringLiteral("103.5"));
    EXPECT_EQ(received.target, AmountEdit::Received);
    EXPECT_EQ(received.text, QStringLiteral("103.5"));
    EXPECT_FALSE(received.recalculate);
}

}  // namespace
