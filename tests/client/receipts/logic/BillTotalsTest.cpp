// The receipt totals and the rules of when the entry recalculates them.
#include <gtest/gtest.h>

#include "client/receipts/logic/BillTotals.h"
#include "tests/client/receipts/logic/ReceiptFixtures.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

void AddLines(MemTable& t, const std::vector<double>& amounts) {
    for (double a : amounts) {
        t.append();
        t.field("chargeitemid").setInteger(1);
        t.field("amt").setFloat(a);
        t.post();
    }
}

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemTable lines;
        test::MakeLineTable(lines);
        AddLines(lines, c.lines);
        const BillTotals t = RecalcBillTotals(lines, c.in);
        EXPECT_EQ(t.itemAmount, QString::fromUtf8(c.xm));
        EXPECT_EQ(t.total, QString::fromUtf8(c.total));
        EXPECT_EQ(t.amountDue, QString::fromUtf8(c.due));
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
        std::vector<Value> row(static_cast<size_t>(lines.fieldCount()));
        row[0] = int64_t(i);
        row[static_cast<size_t>(lines.fieldIndex("amt"))] = 10.0;
        lines.loadRow(row);
    }
    lines.endLoad();
    DeleteAllLines(lines, Inputs("0", "0", "0", "0"));
    EXPECT_EQ(lines.changeCount(), 3);
}

TEST(TotalsRules, ChangeOfAnAmountEdit) {
    struct Case {
        AmountEdit edit;
        bool headerReady;
        const char* text;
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
    EXPECT_EQ(shown.total, QStringLiteral("105"));
    const auto replaced = ExitRuleText(in.arrearsPaid);
    ASSERT_TRUE(replaced.has_value());
    in.arrearsPaid = *replaced;
    ASSERT_TRUE(ChangeRecalculates(AmountEdit::ArrearsPaid, true, in.arrearsPaid));
    shown = RecalcBillTotals(lines, in);
    EXPECT_EQ(shown.total, QStringLiteral("100"));
}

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
