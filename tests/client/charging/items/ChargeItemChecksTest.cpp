// The charge item editor's checks and the repairs of the three numbers it
// writes unquoted: whatever is no plain decimal never reaches the SQL text.
#include <gtest/gtest.h>

#include "client/charging/items/ChargeItemRecord.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

// Runs the editor's repair and check functions on tables of typed text, with no window and no
// server involved. RepairedPrice and RepairedRate are first tested alone; CheckChargeItem is then
// given a whole form, whose result must carry the repaired numbers when no check stops it. The
// last test pins the values a new form starts from.
TEST(ChargeItemChecks, PriceRepairs) {
    struct Case {
        const char* typed;
        const char* strict;    // negative amounts not allowed
        const char* negative;  // gAllowNegativeAmount set
    };
    const Case cases[] = {
        {"12.50", "12.50", "12.50"}, {" 3 ", "3", "3"},      {"-5", "0", "-5"},     {"-0.5", "0", "-0.5"},
        {"abc", "0", "0"},           {"", "0", "0"},         {"inf", "0", "0"},     {"nan", "0", "0"},
        {"1e5", "0", "0"},           {"0x10", "0", "0"},     {"12abc", "0", "0"},   {"1,5", "0", "0"},
        {"+5", "0", "0"},            {"-", "0", "0"},        {".", "0", "0"},       {"0.", "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(RepairedPrice(QString::fromLatin1(c.typed), false), QString::fromLatin1(c.strict));
        EXPECT_EQ(RepairedPrice(QString::fromLatin1(c.typed), true), QString::fromLatin1(c.negative));
    }
}

// The fallback for a rate is 1, where a price falls back to 0. There is no flag for negative
// amounts here: "-2" passes through unchanged, while an empty field or "1e5" becomes "1".
TEST(ChargeItemChecks, RatioAndMultiplierRepairs) {
    const std::pair<const char*, const char*> cases[] = {
        {"0.35", "0.35"}, {" 80 ", "80"}, {"-2", "-2"}, {"", "1"},     {"abc", "1"},
        {"nan", "1"},     {"1e5", "1"},   {"1,5", "1"}, {"12abc", "1"}, {"0x1", "1"},
    };
    for (const auto& [typed, sent] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(RepairedRate(QString::fromLatin1(typed)), QString::fromLatin1(sent));
    }
}

// The name is checked before the code, and the code is required when updating. With both blank on
// an update, the stop is therefore Name and its message is the one returned.
TEST(ChargeItemChecks, TheChecksStopInTheirOrderAndRepairOnlyWhenTheyPass) {
    struct Case {
        const char* what;
        bool updating;
        const char* name;
        const char* code;
        ChargeItemCheck::Stop stop;
        const char* message;
    };
    const Case cases[] = {
        {"blank name", false, "   ", "", ChargeItemCheck::Stop::Name, "收费名称不能为空！"},
        {"blank name before a blank code", true, "", " ", ChargeItemCheck::Stop::Name, "收费名称不能为空！"},
        {"an insert may leave the code empty", false, "水费", "", ChargeItemCheck::Stop::None, ""},
        {"an update needs the code", true, "水费", "  ", ChargeItemCheck::Stop::Code, "收费编号不能为空！"},
        {"an update with a code", true, "水费", "S1", ChargeItemCheck::Stop::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChargeItemForm f;
        f.name = QString::fromUtf8(c.name);
        f.tablecode = QString::fromUtf8(c.code);
        // Each of the three numbers needs a different repair: "-3" becomes "0" because negative
        // amounts are not allowed in this call, "x" becomes "1", and " 2.5" loses its space. The
        // same values serve every case, so the case decides just where the check stops.
        f.price = QStringLiteral("-3");
        f.gtrate = QStringLiteral("x");
        f.dfrate = QStringLiteral(" 2.5");
        const ChargeItemCheck r = CheckChargeItem(c.updating, f, false);
        EXPECT_EQ(r.stop, c.stop);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.repaired, c.stop == ChargeItemCheck::Stop::None);
        if (r.repaired) {
            EXPECT_EQ(r.price, QStringLiteral("0"));
            EXPECT_EQ(r.gtrate, QStringLiteral("1"));
            EXPECT_EQ(r.dfrate, QStringLiteral("2.5"));
        }
    }
}

// The category id and name come straight from the arguments; the other values asserted here are
// the editor's defaults. An id of 0 for the formula and the tier scheme means that none is chosen.
TEST(ChargeItemChecks, ANewItemStartsWithItsDefaultsAndThePresetCategory) {
    const ChargeItemForm f = NewChargeItemForm(4, QStringLiteral("能耗"));
    EXPECT_EQ(f.price, QStringLiteral("0"));
    EXPECT_EQ(f.chargeflag, 0);
    EXPECT_EQ(f.cycleflag, 1);
    EXPECT_EQ(f.gtflag, 0);
    EXPECT_EQ(f.gtrate, QStringLiteral("1"));
    EXPECT_EQ(f.dfrate, QStringLiteral("1"));
    EXPECT_EQ(f.typeId, 4);
    EXPECT_EQ(f.typeName, QStringLiteral("能耗"));
    EXPECT_EQ(f.formulaId, 0);
    EXPECT_EQ(f.stepId, 0);
    EXPECT_FALSE(f.disabled);
}
