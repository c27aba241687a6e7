// The receipt logic against the real server: a tiered line computed with the
// tiers the server holds (a disabled tier included), the tiers kept until the
// next receipt, and the line table the server's view delivers, which is the
// one the save's golden bodies are built from.
#include <gtest/gtest.h>

#include <mutex>

#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/receipts/logic/LineComputation.h"
#include "client/receipts/logic/TierSource.h"
#include "common/MemTable.h"
#include "tests/client/receipts/logic/ReceiptFixtures.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;

namespace {

class ReceiptLogicE2E : public test::LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        ASSERT_EQ(server->exec("INSERT INTO aa_step(stepid, name, useflag) VALUES(7, '阶梯水价', 0)"), "");
        ASSERT_EQ(server->exec("INSERT INTO aa_stepitem(stepid, startqty, endqty, price, remark, useflag) VALUES"
                               "(7, 100, 200, 2.0, '', 1), (7, 0, 100, 1.0, '', 0), (7, 200, 999999, 3.0, '', 0)"),
                  "");
    }
    // The line table as the entry reads it: the view's structure, no rows.
    void readLineTable(MemTable& lines) {
        GetPackData(lines, http, 0, QStringLiteral("v_ss_saledetail a"), QStringLiteral("*"),
                    QStringLiteral("saledetailid asc"), 1, QStringLiteral("saleid=0"));
    }

    HttpClient http;
    HttpClient tierHttp;
    MemTable tierTable;
    std::mutex tierLock;
};

TEST_F(ReceiptLogicE2E, ATieredLineUsesTheServersTiers) {
    ServerTierSource tiers(tierHttp, tierTable, tierLock);
    MemTable lines;
    readLineTable(lines);
    ASSERT_TRUE(lines.isOpen()) << "the view's structure for a new receipt";
    RememberLoadedAmounts(lines);
    LineInputs in;
    in.areaText = QStringLiteral("0");
    in.floorText = QStringLiteral("1");
    lines.beforePost = [&](MemTable& t) { ComputeReceiptLine(t, in, tiers); };
    auto postTiered = [&](double qty) {
        lines.append();
        lines.field("chargeitemid").setInteger(1);
        lines.field("by_chargeflag").setInteger(ReceiptLine::kMetered);
        lines.field("by_dfrate").setFloat(1);
        lines.field("by_stepid").setInteger(7);
        lines.field("by_calcformula").setString("阶梯金额");
        lines.field("startqty").setFloat(0);
        lines.field("endqty").setFloat(qty);
        lines.post();
        return lines.field("amt").asFloat();
    };
    EXPECT_DOUBLE_EQ(postTiered(150), 200) << "the disabled tier 100–200 counts";
    EXPECT_DOUBLE_EQ(postTiered(250), 450);

    // The scheme changes in the charge setup: this receipt keeps what it read,
    // the next one reads again.
    ASSERT_EQ(server->exec("UPDATE aa_stepitem SET price = 5.0 WHERE stepid = 7 AND startqty = 0"), "");
    EXPECT_DOUBLE_EQ(postTiered(150), 200);
    tiers.DropCache();
    EXPECT_DOUBLE_EQ(postTiered(150), 600);
    EXPECT_EQ(tierTable.recordCount(), 3);

    // A scheme without tiers charges nothing through 阶梯金额.
    lines.append();
    lines.field("chargeitemid").setInteger(1);
    lines.field("by_stepid").setInteger(8);
    lines.field("by_calcformula").setString("阶梯金额");
    lines.field("qty").setFloat(10);
    lines.post();
    EXPECT_DOUBLE_EQ(lines.field("amt").asFloat(), 0);
}

// The fixture of the save tests has the view's columns, in the view's order
// and with its types, so the golden bodies are what the entry will send.
TEST_F(ReceiptLogicE2E, TheLineFixtureIsTheViewsTable) {
    MemTable real;
    readLineTable(real);
    ASSERT_TRUE(real.isOpen());
    MemTable fixture;
    test::MakeLineTable(fixture);
    ASSERT_EQ(real.fieldCount(), fixture.fieldCount());
    for (int i = 0; i < real.fieldCount(); ++i) {
        SCOPED_TRACE(fixture.fieldDef(i).name);
        EXPECT_EQ(real.fieldDef(i).name, fixture.fieldDef(i).name);
        EXPECT_EQ(real.fieldDef(i).type, fixture.fieldDef(i).type);
    }
}

}  // namespace
