// The receipt line computation, run as the entry runs it: in the line table's
// beforePost, over lines as the server's view delivers them.
#include <gtest/gtest.h>

#include <functional>

#include "client/receipts/logic/LineComputation.h"
#include "common/TextForms.h"
#include "tests/client/receipts/logic/ReceiptFixtures.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

using Fill = std::function<void(MemTable&)>;

// Runs the computation through the table, not by direct call: each case fills or edits a line, and
// the post triggers beforePost, which computes the line before it is stored. The cases then read
// the results back from the current row. Google Test builds a new fixture object for each case, so
// table, inputs and tier counter start afresh.
class LineComputation : public ::testing::Test {
protected:
    void SetUp() override {
        test::MakeLineTable(lines);
        in.areaText = QStringLiteral("88.5");
        in.floorText = QStringLiteral("3");
        in.amountDecimals = 2;
        in.endDateOffsetDays = -1;
        // The hook captures the fixture, not copies of its members, so a case may change in or
        // tiers at any time and the next post uses the new values.
        lines.beforePost = [this](MemTable& t) { ComputeReceiptLine(t, in, tiers); };
    }
    // A new line as the charge item picker fills it, then whatever the case sets, posted.
    void post(const Fill& fill) {
        // The defaults go in before fill runs, so a case names only the fields it is about. With
        // price 0, a case that sets neither price, formula nor amount computes to 0.
        lines.append();
        lines.field("chargeitemid").setInteger(1);
        lines.field("by_chargeflag").setInteger(ReceiptLine::kOneOff);
        lines.field("by_cycleflag").setInteger(9);
        lines.field("qty").setFloat(1);
        lines.field("price").setFloat(0);
        fill(lines);
        lines.post();
    }
    // Changes the current line and posts it again.
    void repost(const Fill& change) {
        // Nothing but the changed cell differs from the last post, yet beforePost computes the
        // whole line again. That is what the shared energy cases rely on.
        lines.edit();
        change(lines);
        lines.post();
    }
    double amt() { return lines.field("amt").asFloat(); }
    std::string text(const char* f) { return lines.field(f).asString(); }

    MemTable lines;
    LineInputs in;
    test::FixtureTiers tiers;
};

// A tier is charged from the previous tier's end, or from 0 for the first, up to the smaller of
// its own end and the quantity. For 250 in the first list: 100 × 1 + 100 × 2 + 50 × 3 = 450.
TEST(TierWalk, ChargesEachTierFromThePreviousEnd) {
    const std::vector<Tier> three = {{0, 100, 1.0}, {100, 200, 2.0}, {200, 999999, 3.0}};
    // The second tier's start of 150 is not used: 120 gives 100 × 1 plus 20 × 2 = 140, the 20
    // counting from the first tier's end at 100.
    const std::vector<Tier> gap = {{0, 100, 1.0}, {150, 200, 2.0}, {300, 400, 5.0}};
    const std::vector<Tier> fromOne = {{1, 100, 1.0}, {100, 200, 2.0}};
    // At 300 the last 100 units lie past every tier and cost nothing: 100 × 1 + 100 × 2 = 300.
    const std::vector<Tier> two = {{0, 100, 1.0}, {100, 200, 2.0}};
    struct Case {
        const char* what;
        // A reference, so cases share the lists above. The {} of the last case makes a temporary
        // vector, which aggregate initialization keeps alive as long as the array.
        const std::vector<Tier>& tiers;
        double q, amount;
    } cases[] = {
        {"inside the second tier", three, 150, 200},
        {"on the first tier's end", three, 100, 100},
        {"into the third tier", three, 250, 450},
        {"in the gap before a tier, the third adds nothing", gap, 120, 140},
        {"below the first tier's start: charged from 0", fromOne, 0.5, 0.5},
        {"above the last tier: charged only up to its end", two, 300, 300},
        {"zero", three, 0, 0},
        {"no tiers", {}, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(TierAmount(c.tiers, c.q), c.amount);
    }
}

// The end is the start plus the whole cycles, then moved by the offset in days. Two quarters from
// 2021-01-01 reach 2021-07-01, and the offset of -1 makes that 2021-06-30, the last day inside the
// period.
TEST(PeriodEnds, ByCycle) {
    const DateTime jan1 = DateTime::fromParts(2021, 1, 1);
    struct Case {
        int cycle;
        double qty;
        int offset;
        const char* end;
    } cases[] = {
        {ReceiptLine::kDay, 10, -1, "2021-01-10"},
        {ReceiptLine::kDay, 2.5, -1, "2021-01-02"},  // the half day is dropped
        {ReceiptLine::kMonth, 1, -1, "2021-01-31"},
        {ReceiptLine::kMonth, 1, 0, "2021-02-01"},
        {ReceiptLine::kQuarter, 2, -1, "2021-06-30"},
        {ReceiptLine::kYear, 1, -1, "2021-12-31"},
        {4, 1, -1, ""},   // 吨: a unit, no period
        {11, 1, -1, ""},  // 其它
        {ReceiptLine::kMonth, 300000, -1, ""},  // beyond any date: no result
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cycle) + " × " + FormatGeneral(c.qty));
        // An empty expected text stands for no result. QString compares null and empty as equal,
        // so either form passes here.
        EXPECT_EQ(PeriodEnd(c.cycle, c.qty, jan1, c.offset), QString::fromUtf8(c.end));
    }
}

TEST_F(LineComputation, PeriodicLinesGetTheirPeriodEnd) {
    struct Case {
        const char* what;
        int kind, cycle;
        double qty;
        const char* start;  // "" = no start date
        const char* end;    // enddate after the post
    } cases[] = {
        {"季 × 2", ReceiptLine::kPeriodic, ReceiptLine::kQuarter, 2, "2021-01-01", "2021-06-30"},
        {"one month", ReceiptLine::kPeriodic, ReceiptLine::kMonth, 1, "2021-01-01", "2021-01-31"},
        {"no start date keeps enddate", ReceiptLine::kPeriodic, ReceiptLine::kMonth, 1, "", "2020-12-31"},
        {"a unit keeps enddate", ReceiptLine::kPeriodic, 5, 1, "2021-01-01", "2020-12-31"},
        {"a failed calculation keeps enddate", ReceiptLine::kPeriodic, ReceiptLine::kMonth, 300000, "2021-01-01",
         "2020-12-31"},
        {"not periodic: no period end", ReceiptLine::kMetered, ReceiptLine::kMonth, 1, "2021-01-01", "2020-12-31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        post([&](MemTable& t) {
            t.field("by_chargeflag").setInteger(c.kind);
            t.field("by_cycleflag").setInteger(c.cycle);
            t.field("qty").setFloat(c.qty);
            // Without a start the field is left untouched on the new line, so there is no date to
            // count from.
            if (*c.start) t.field("startdate").setString(c.start);
            // Every case begins with an old end date that no calculation here would give. Finding
            // it after the post proves that the computation left enddate alone instead of clearing
            // it.
            t.field("enddate").setString("2020-12-31");
        });
        EXPECT_EQ(text("enddate"), c.end);
    }
}

// The metered quantity is (end − start) × multiplier: (150.5 − 100) × 1.5 = 75.75, and at price 2
// the amount is 151.5. A falling reading gives a negative quantity and amount, not 0.
TEST_F(LineComputation, EmptyReadingsBecomeZeroAndMeteredQuantityIsNotRounded) {
    struct Case {
        const char* what;
        const char* start;
        const char* end;
        double rate, qty, amount;
    } cases[] = {
        {"empty readings", "", "", 2, 0, 0},
        {"a difference times the multiplier", "100", "150.5", 1.5, 75.75, 151.5},
        {"a reading that goes down", "20", "10", 1, -10, -20},
        {"no multiplier counts as 0", "0", "10", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        post([&](MemTable& t) {
            t.field("by_chargeflag").setInteger(ReceiptLine::kMetered);
            t.field("startqty").setString(c.start);
            t.field("endqty").setString(c.end);
            // A rate of 0 means the field is not set at all, which tests that a missing multiplier
            // counts as 0 and not as 1.
            if (c.rate != 0) t.field("by_dfrate").setFloat(c.rate);
            t.field("qty").setFloat(99);  // replaced by the metered quantity
            t.field("price").setFloat(2);
        });
        // Checked for the empty readings too: the computation must write a number back into the
        // line, not merely treat the blank as 0 while computing.
        EXPECT_FALSE(lines.field("startqty").isNull());
        EXPECT_FALSE(lines.field("endqty").isNull());
        EXPECT_DOUBLE_EQ(lines.field("qty").asFloat(), c.qty);
        EXPECT_DOUBLE_EQ(amt(), c.amount);
    }
    // Only metered lines take the reading difference; others keep their quantity.
    post([](MemTable& t) {
        // post() makes a one-off line, so these readings must not touch the quantity: the amount
        // stays 3 × 2 = 6.
        t.field("startqty").setFloat(1);
        t.field("endqty").setFloat(5);
        t.field("qty").setFloat(3);
        t.field("price").setFloat(2);
    });
    EXPECT_DOUBLE_EQ(lines.field("qty").asFloat(), 3);
    EXPECT_DOUBLE_EQ(amt(), 6);
}

// Readings, quantity and price typed with more digits than the server keeps count as it will
// store them (15 significant digits): the amount is the one the stored figures give, and the line
// holds those figures.
TEST_F(LineComputation, TypedFiguresCountAsTheServerStoresThem) {
    // The figures are cut to 15 digits before they are multiplied, which can move the amount
    // across a rounding edge. 3 × 0.0183333333333333 is just under 0.055 and rounds to 0.05, while
    // the unshortened price would reach 0.06. Rounding the amount alone would not give the stored
    // result.
    struct Case {
        const char* what;
        int kind;
        const char* start;
        const char* end;
        const char* qty;
        const char* price;
        const char* keptQty;
        const char* keptPrice;
        double amount;  // the typed doubles gave 0.06, 0.06, 0.01 and 0.06
    } cases[] = {
        {"a price of 20 digits", ReceiptLine::kOneOff, "", "", "3.0000000000000000001", "0.01833333333333333343", "3",
         "0.0183333333333333", 0.05},
        {"a quantity of 20 digits", ReceiptLine::kOneOff, "", "", "1.8333333333333332593", "0.03", "1.83333333333333",
         "0.03", 0.05},
        {"a quantity of 17 digits", ReceiptLine::kOneOff, "", "", "0.33333333333333333", "0.015", "0.333333333333333",
         "0.015", 0},
        {"readings of 18 digits", ReceiptLine::kMetered, "12.3456789012345678", "15.3456789012345678", "",
         "0.0183333333333333334", "3", "0.0183333333333333", 0.05},
        {"figures the server keeps as they are", ReceiptLine::kOneOff, "", "", "2.5", "1.2", "2.5", "1.2", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        post([&](MemTable& t) {
            t.field("by_chargeflag").setInteger(c.kind);
            // A multiplier of 1 leaves the reading difference as it is, so the metered case yields
            // a quantity of 3. The one-off cases do not use it.
            t.field("by_dfrate").setFloat(1);
            if (*c.start) t.field("startqty").setString(c.start);
            if (*c.end) t.field("endqty").setString(c.end);
            if (*c.qty) t.field("qty").setString(c.qty);
            t.field("price").setString(c.price);
        });
        EXPECT_EQ(FormatGeneral(lines.field("qty").asFloat()), c.keptQty);
        EXPECT_EQ(FormatGeneral(lines.field("price").asFloat()), c.keptPrice);
        // Only the metered case has a start reading, so the fixed texts below belong to it. Both
        // readings are rounded at the fifteenth digit, and the line keeps the rounded ones.
        if (*c.start) {
            EXPECT_EQ(FormatGeneral(lines.field("startqty").asFloat()), "12.3456789012346");
            EXPECT_EQ(FormatGeneral(lines.field("endqty").asFloat()), "15.3456789012346");
        }
        EXPECT_DOUBLE_EQ(amt(), c.amount);
    }
}

// A formula replaces quantity × price entirely. With scheme 7 and quantity 250, 阶梯金额 is 450, and
// adding 250 × 0.1 gives 475; the price of 9 plays no part. A scheme without a formula has no
// effect on the amount. Formulas that cannot be evaluated give 0 and do not stop the post.
TEST_F(LineComputation, FormulasAndTiers) {
    tiers.schemes[7] = {{0, 100, 1.0}, {100, 200, 2.0}, {200, 999999, 3.0}};
    struct Case {
        const char* what;
        const char* formula;  // "" = quantity × price
        int stepId;
        double qty, price, amount;
    } cases[] = {
        {"面积*单价 with the area box showing 88.5", "面积*单价", 0, 1, 2, 177},
        {"every variable", "(面积+楼层)*数量*单价", 0, 2, 0.5, 91.5},
        {"the tier amount through 阶梯金额", "阶梯金额", 7, 150, 9, 200},
        {"the tier amount in a sum", "阶梯金额+数量*0.1", 7, 250, 9, 475},
        {"a tiered item without formula is charged qty × price", "", 7, 150, 0.5, 75},
        {"a formula error gives 0", "面积*", 0, 1, 2, 0},
        {"division by zero gives 0", "单价/0", 0, 1, 2, 0},
        {"an unknown variable gives 0", "面积*系数", 0, 1, 2, 0},
        {"a negative result is kept", "0-数量*单价", 0, 3, 2, -6},
        {"plain quantity × price", "", 0, 3, 2.5, 7.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        post([&](MemTable& t) {
            if (*c.formula) t.field("by_calcformula").setString(c.formula);
            // A step id of 0 or an empty formula leaves the field unset, as on a charge item that
            // has none.
            if (c.stepId) t.field("by_stepid").setInteger(c.stepId);
            t.field("qty").setFloat(c.qty);
            t.field("price").setFloat(c.price);
        });
        EXPECT_DOUBLE_EQ(amt(), c.amount);
    }
}

// The area is put into the formula as text, not as a number, so what the box shows decides both
// the result and whether the formula can be read at all.
TEST_F(LineComputation, AreaTextGoesInAsShown) {
    in.areaText = QString();  // an empty box leaves "*2": a formula error
    post([](MemTable& t) {
        t.field("by_calcformula").setString("面积*单价");
        t.field("price").setFloat(2);
    });
    EXPECT_DOUBLE_EQ(amt(), 0);
    // 88.50 keeps its trailing zero because it is copied as text. Quantity and price are numbers
    // and are written with at most 15 digits, so 0.1 + 0.2 appears as 0.3 and not as
    // 0.30000000000000004.
    EXPECT_EQ(PrepareFormula(QStringLiteral("面积*楼层*数量*单价+阶梯金额"), QStringLiteral("88.50"),
                             QStringLiteral("12"), 0.1 + 0.2, 1.0 / 3, 12.5),
              QStringLiteral("88.50*12*0.3*0.333333333333333+12.5"));
}

// 3 × 1.23456 = 3.70368 is rounded to the set number of decimals: 4 at 0, 3.7 at 2, 3.704 at 3.
// The settings -1 and 7 are outside what is applied and leave the amount unrounded.
TEST_F(LineComputation, AmountDecimals) {
    struct Case {
        int decimals;
        double amount;
    } cases[] = {{0, 4}, {2, 3.7}, {3, 3.704}, {-1, 3.70368}, {7, 3.70368}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decimals);
        in.amountDecimals = c.decimals;
        post([](MemTable& t) {
            t.field("qty").setFloat(3);
            t.field("price").setFloat(1.23456);
        });
        EXPECT_DOUBLE_EQ(amt(), c.amount);
        // The same figures through a formula must give the same amounts, so rounding has to cover
        // both ways of computing.
        post([](MemTable& t) {
            t.field("by_calcformula").setString("数量*单价");
            t.field("qty").setFloat(3);
            t.field("price").setFloat(1.23456);
        });
        EXPECT_DOUBLE_EQ(amt(), c.amount) << "through the formula";
    }
}

// Kind 5 apportions an amount once: reposting the line for another cell
// keeps what it has; a new amount typed in is apportioned again.
TEST_F(LineComputation, SharedEnergyIsApportionedOnce) {
    // Adds the column that holds the amount last settled for each line. It has to exist before the
    // first post: the computation compares amt with it to tell an amount already apportioned from
    // one newly typed.
    RememberLoadedAmounts(lines);
    auto sharedLine = [](double amount) {
        // The returned filler holds the amount by value, because it runs inside post() after this
        // outer call has ended.
        return [amount](MemTable& t) {
            t.field("by_chargeflag").setInteger(ReceiptLine::kSharedEnergy);
            t.field("by_gtrate").setFloat(0.25);
            t.field("qty").setFloat(4);
            t.field("price").setFloat(10);  // the base amount counts only for a line without an amount
            if (amount != 0) t.field("amt").setFloat(amount);
        };
    };
    post(sharedLine(100));
    EXPECT_DOUBLE_EQ(amt(), 25) << "100 at rate 0.25";
    repost([](MemTable& t) { t.field("d_remark").setString("六月公摊"); });
    EXPECT_DOUBLE_EQ(amt(), 25) << "the note changed";
    // The base would now be 8 × 10 at 0.25 = 20, but a line whose amount was typed does not follow
    // its base.
    repost([](MemTable& t) { t.field("qty").setFloat(8); });
    EXPECT_DOUBLE_EQ(amt(), 25) << "the quantity changed";
    // 200 differs from the remembered 25, so it counts as typed and the rate is applied to it: 200
    // × 0.25 = 50.
    repost([](MemTable& t) { t.field("amt").setFloat(200); });
    EXPECT_DOUBLE_EQ(amt(), 50) << "a new amount typed in";
    // The digit columns must show the apportioned 50.00 and not the typed 200: from the lowest
    // position up, 0, 0, 0, 5.
    EXPECT_EQ(text("f1"), "0");
    EXPECT_EQ(text("j1"), "0");
    EXPECT_EQ(text("y1"), "0");
    EXPECT_EQ(text("s1"), "5");
    post(sharedLine(0));
    EXPECT_DOUBLE_EQ(amt(), 10) << "picked from the charge item list without an amount: 4 × 10 at rate 0.25";
}

// A line that holds no amount of its own starts at its base amount, quantity
// × price or the formula, apportioned once, and follows that base when a cell
// changes; an amount typed in is then apportioned as any other.
TEST_F(LineComputation, SharedEnergyWithoutAnAmountStartsAtItsBaseAmount) {
    RememberLoadedAmounts(lines);
    auto shared = [](const char* formula) {
        return [formula](MemTable& t) {
            t.field("by_chargeflag").setInteger(ReceiptLine::kSharedEnergy);
            t.field("by_gtrate").setFloat(0.25);
            t.field("qty").setFloat(1);
            t.field("price").setFloat(1);
            t.field("by_calcformula").setString(formula);
        };
    };
    post(shared(""));
    EXPECT_DOUBLE_EQ(amt(), 0.25) << "1 × 1 at rate 0.25";
    EXPECT_EQ(text("j1"), "2");
    repost([](MemTable& t) { t.field("d_remark").setString("六月公摊"); });
    EXPECT_DOUBLE_EQ(amt(), 0.25) << "the note changed: the rate is not applied again";
    // 400 × 1 at 0.25 = 100. Unlike a typed amount, one that came from the base is worked out
    // again from the new quantity, so the rate meets the full base and not the earlier 0.25.
    repost([](MemTable& t) { t.field("qty").setFloat(400); });
    EXPECT_DOUBLE_EQ(amt(), 100) << "the base follows the quantity";
    repost([](MemTable& t) { t.field("price").setFloat(2); });
    EXPECT_DOUBLE_EQ(amt(), 200);
    repost([](MemTable& t) { t.field("amt").setFloat(60); });
    EXPECT_DOUBLE_EQ(amt(), 15) << "an amount typed in";
    // The base would be 1 × 2 at 0.25 = 0.5. The line stopped following it when 60 was typed, and
    // an edit of quantity does not bring that back.
    repost([](MemTable& t) { t.field("qty").setFloat(1); });
    EXPECT_DOUBLE_EQ(amt(), 15) << "the typed amount stays";
    repost([](MemTable& t) { t.field("amt").setFloat(0); });
    EXPECT_DOUBLE_EQ(amt(), 0.5) << "an amount of 0 is none: back to the base, 1 × 2";

    post([&](MemTable& t) {
        // Builds the filler and runs it at once; the price has to be set afterwards, since the
        // filler itself sets 1.
        shared("面积*单价")(t);
        t.field("price").setFloat(2);
    });
    EXPECT_DOUBLE_EQ(amt(), 44.25) << "the formula at area 88.5: 177 at rate 0.25";
    repost([](MemTable& t) { t.field("d_remark").setString("x"); });
    EXPECT_DOUBLE_EQ(amt(), 44.25);
    post([&](MemTable& t) {
        shared("")(t);
        t.field("qty").setFloat(0);
    });
    EXPECT_DOUBLE_EQ(amt(), 0) << "nothing to apportion";
}

TEST_F(LineComputation, SharedEnergyReadFromTheServerKeepsItsAmount) {
    // Loads the row as server data, so it does not count as a change, which hasChanges() checks
    // below.
    lines.beginLoad();
    // Values go by column position, so the row must be as wide as the table. It is built before
    // RememberLoadedAmounts, which adds a column. Positions 0 and 2 are saledetailid and
    // chargeitemid.
    std::vector<Value> row(static_cast<size_t>(lines.fieldCount()));
    row[0] = int64_t(11);
    row[2] = int64_t(3);
    row[static_cast<size_t>(lines.fieldIndex("amt"))] = 25.0;
    row[static_cast<size_t>(lines.fieldIndex("by_chargeflag"))] = int64_t(ReceiptLine::kSharedEnergy);
    row[static_cast<size_t>(lines.fieldIndex("by_gtrate"))] = 0.25;
    lines.loadRow(row);
    lines.endLoad();
    // Called after the load, so that the stored 25 is remembered as already apportioned. Otherwise
    // the edit of the note would turn it into 25 × 0.25 = 6.25.
    RememberLoadedAmounts(lines);
    EXPECT_FALSE(lines.hasChanges()) << "remembering changes no line";
    repost([](MemTable& t) { t.field("d_remark").setString("改说明"); });
    EXPECT_DOUBLE_EQ(amt(), 25);
    repost([](MemTable& t) { t.field("amt").setFloat(200); });
    EXPECT_DOUBLE_EQ(amt(), 50);
}

// A line copied from a stored receipt into a new row was apportioned when
// that receipt was saved.
TEST_F(LineComputation, SharedEnergyCopiedFromAStoredReceiptKeepsItsAmount) {
    RememberLoadedAmounts(lines);
    lines.append();
    lines.field("chargeitemid").setInteger(3);
    lines.field("by_chargeflag").setInteger(ReceiptLine::kSharedEnergy);
    lines.field("by_gtrate").setFloat(0.25);
    lines.field("amt").setFloat(25);
    // Needed after amt is set and before the post. A new row has no remembered amount, so without
    // this call the 25 would pass for a typed amount and shrink to 6.25.
    KeepAmountAsStored(lines);
    lines.post();
    EXPECT_DOUBLE_EQ(amt(), 25);
}

// Without the remembered amount (a table that lacks the column), every post
// applies the rate to the amount the line holds.
TEST_F(LineComputation, SharedEnergyWithoutTheRememberedAmountAppliesTheRateAtEveryPost) {
    // RememberLoadedAmounts is deliberately not called here, so the second post has nothing to
    // compare with and takes 25 × 0.25 = 6.25.
    post([](MemTable& t) {
        t.field("by_chargeflag").setInteger(ReceiptLine::kSharedEnergy);
        t.field("by_gtrate").setFloat(0.25);
        t.field("amt").setFloat(100);
    });
    EXPECT_DOUBLE_EQ(amt(), 25);
    repost([](MemTable& t) { t.field("d_remark").setString("x"); });
    EXPECT_DOUBLE_EQ(amt(), 6.25);
}

// Remembering visits every row and adds a column, so it could disturb the cursor, the row states
// or the change log. The case sets up one modified row and a different current row to see that all
// three survive.
TEST_F(LineComputation, RememberingKeepsTheChangeLogAndTheCurrentRow) {
    lines.beginLoad();
    for (int i = 0; i < 3; ++i) {
        std::vector<Value> row(static_cast<size_t>(lines.fieldCount()));
        row[0] = int64_t(i + 1);
        row[static_cast<size_t>(lines.fieldIndex("amt"))] = 10.0 * (i + 1);
        lines.loadRow(row);
    }
    lines.endLoad();
    lines.moveTo(1);
    lines.edit();
    lines.field("d_remark").setString("changed");
    // With the hook in place the post would compute amt again from the row's empty quantity and
    // price and lose the loaded 20.
    lines.beforePost = nullptr;
    lines.post();
    lines.moveTo(2);
    RememberLoadedAmounts(lines);
    // Stops the case if the column is missing, since its index is used to read the rows below.
    ASSERT_TRUE(lines.hasField(ReceiptLine::by_keptamt));
    EXPECT_EQ(lines.recNo(), 2);
    EXPECT_EQ(lines.changeCount(), 1);
    EXPECT_EQ(lines.rowStateAt(1), RowState::Modified);
    const int kept = lines.fieldIndex(ReceiptLine::by_keptamt);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(lines.textAt(r, kept), FormatGeneral(10.0 * (r + 1)));
    const int fields = lines.fieldCount();
    RememberLoadedAmounts(lines);  // a second call adds nothing
    EXPECT_EQ(lines.fieldCount(), fields);
}

// Positions count up from the hundredths: 1234.50 fills 0, 5, 4, 3, 2, 1, and the currency mark
// takes the next box.
TEST_F(LineComputation, DigitColumnsFollowTheAmount) {
    in.amountUnit = QStringLiteral("¥");
    post([](MemTable& t) {
        t.field("qty").setFloat(1);
        t.field("price").setFloat(1234.5);
    });
    const char* expected[14] = {"0", "5", "4", "3", "2", "1", "¥", "", "", "", "", "", "", ""};
    for (size_t p = 0; p < 14; ++p) EXPECT_EQ(text(kDigitColumns[p]), expected[p]) << kDigitColumns[p];
    // The shorter amount must overwrite all 14 columns; otherwise the old 3, 2, 1 and mark would
    // remain above the new digits.
    repost([](MemTable& t) { t.field("price").setFloat(0); });
    const char* zero[14] = {"0", "0", "0", "¥", "", "", "", "", "", "", "", "", "", ""};
    for (size_t p = 0; p < 14; ++p) EXPECT_EQ(text(kDigitColumns[p]), zero[p]) << kDigitColumns[p];
}

// The fixture counts its calls, so a line without a step id can be shown to cost no lookup, and
// one post of a tiered line exactly one.
TEST_F(LineComputation, TiersAreAskedOnlyForTieredLines) {
    tiers.schemes[7] = {{0, 100, 1.0}};
    post([](MemTable& t) { t.field("qty").setFloat(5); });
    EXPECT_EQ(tiers.reads, 0);
    post([](MemTable& t) {
        t.field("by_stepid").setInteger(7);
        t.field("by_calcformula").setString("阶梯金额");
        t.field("qty").setFloat(5);
    });
    EXPECT_EQ(tiers.reads, 1);
    EXPECT_DOUBLE_EQ(amt(), 5);
}

}  // namespace
