// The new receipt's header from the session, and the hand-over reads taken
// from the globals another window set.
#include <gtest/gtest.h>

#include "client/core/session/Globals.h"
#include "client/receipts/copy/EntryPlan.h"

using namespace qv;

namespace {

TEST(EntryPlan, TheNewHeaderTakesTheOperatorAndTheDefaults) {
    // These globals are shared by the whole process and keep their values after the test, so each
    // one the header is checked against is set here first.
    gOperatorName = QStringLiteral("张会计");
    gDefaultSupervisorId = 7;
    gDefaultSupervisorName = QStringLiteral("李主管");
    gDefaultCashierId = 9;
    gDefaultCashierName = QStringLiteral("王收款");
    gDepartmentId = 3;
    gDepartmentName = QStringLiteral("东区");
    // An id of 0 with an empty name stands for no default, and the header must then hold an empty
    // Choice.
    gDefaultSectionId = 0;
    gDefaultSectionName.clear();
    const NewBillHeader h = NewBillHeaderFromSession();
    EXPECT_EQ(h.billCode, QStringLiteral("系统默认单号"));
    EXPECT_EQ(h.opName, QStringLiteral("张会计"));
    EXPECT_EQ(h.supervisor, (Choice{QStringLiteral("李主管"), 7}));
    EXPECT_EQ(h.cashier, (Choice{QStringLiteral("王收款"), 9}));
    EXPECT_EQ(h.department, (Choice{QStringLiteral("东区"), 3}));
    EXPECT_EQ(h.section, (Choice{}));
    // Area, unit and floor come from none of the globals set above; they are fixed starting texts.
    EXPECT_EQ(h.area, QStringLiteral("0"));
    EXPECT_EQ(h.unit, QStringLiteral("1"));
    EXPECT_EQ(h.floor, QStringLiteral("1"));
}

TEST(EntryPlan, OnlyTheSetGlobalsAreReadInTheirOrderAndAResetClearsTheirHalf) {
    // Zero means nothing was handed over. Each half has four globals, in the order copied receipt,
    // charge, contract and owner reminder, and the source type is the position counted from 0.
    // Here the header half has 5 in the second place and 8 in the fourth, giving types 1 and 3.
    // The line half has 12 in the first and 4 in the third, giving the receipt's detail view and
    // type 2.
    gCopyHeaderBillId = 0;
    gChargeWarnHouseId = 5;
    gContractWarnHouseId = 0;
    gOwnerWarnHouseId = 8;
    gCopyLinesBillId = 12;
    gChargeWarnItemId = 0;
    gContractWarnLinesHouseId = 4;
    gOwnerWarnLinesHouseId = 0;
    const std::vector<HandOverRead> header = HeaderHandOverReads();
    ASSERT_EQ(header.size(), 2u);
    EXPECT_EQ(header[0].sourceType, 1);
    EXPECT_EQ(header[0].view, QStringLiteral("v_aa_houselist a"));
    EXPECT_EQ(header[0].condition, QStringLiteral("houseid=5"));
    EXPECT_EQ(header[1].sourceType, 3);
    EXPECT_EQ(header[1].condition, QStringLiteral("houseid=8"));
    const std::vector<HandOverRead> lines = LinesHandOverReads();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].view, QStringLiteral("v_ss_saledetail a"));
    EXPECT_EQ(lines[0].condition, QStringLiteral("saleid=12"));
    EXPECT_EQ(lines[1].sourceType, 2);
    EXPECT_EQ(lines[1].view, QStringLiteral("v_aa_housechargeitemlist a"));
    EXPECT_EQ(lines[1].sort, QStringLiteral("by_chargeitemno asc"));

    // Building the reads does not use up the globals: the line half is read a second time below
    // and still gives two. Only the reset of its own half clears it, so a caller that leaves out
    // the reset would get the same reads again.
    ResetHeaderHandOver();
    EXPECT_TRUE(HeaderHandOverReads().empty());
    EXPECT_EQ(LinesHandOverReads().size(), 2u) << "the line half stays for the lines job";
    ResetLinesHandOver();
    EXPECT_TRUE(LinesHandOverReads().empty());
}

}  // namespace
