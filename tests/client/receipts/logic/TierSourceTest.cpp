// The tier reads of the line computation against a stand-in server: what is
// asked, what is kept for the receipt being entered, and what a failure gives.
#include <gtest/gtest.h>

#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/receipts/logic/TierSource.h"
#include "common/DatasetStream.h"
#include "common/MemTable.h"
#include "tests/support/client/FakeServer.h"

using namespace qv;

namespace {

// Runs ServerTierSource against a loopback FakeServer and checks what it posts, which tiers it
// hands back and when it posts again. TierReply packs rows into an encoded table inside a JSON
// reply, and the fixture points the global base URL at the fake server. The count of recorded
// requests is how a kept answer is told from a fresh read. A canned reply has to be set before the
// Tiers call that should receive it.
const std::string kPath = "/QRVSrv/22.2/TServerMethods1/AA_GetPackData/";

struct Row {
    int stepitemid;
    double start, end, price;
    bool disabled;
};

std::string TierReply(const std::vector<Row>& rows) {
    MemTable t;
    t.addField("stepitemid", FieldType::Int32);
    t.addField("stepid", FieldType::Int32);
    t.addField("startqty", FieldType::Float);
    t.addField("endqty", FieldType::Float);
    t.addField("price", FieldType::Float);
    t.addField("useflag", FieldType::Boolean);
    t.open();
    for (const Row& r : rows) {
        t.append();
        t.field("stepitemid").setInteger(r.stepitemid);
        // The scheme number is fixed, so a read of scheme 8 also gets rows marked 7; only the
        // request tells the two schemes apart.
        t.field("stepid").setInteger(7);
        t.field("startqty").setFloat(r.start);
        t.field("endqty").setFloat(r.end);
        t.field("price").setFloat(r.price);
        t.field("useflag").setBoolean(r.disabled);
        t.post();
    }
    // The encoded table is pasted into the JSON text without escaping, so it must hold no quote or
    // backslash.
    return R"({"result":[{"datacontent":")" + EncodeDatacontent(t) + R"(","datapage":"1","datacount":")" +
           std::to_string(rows.size()) + R"("}]})";
}

class TierSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        gBaseUrl = QString::fromStdString(server.url("/QRVSrv/22.2/TServerMethods1/"));
        gAccountId = 1;
        gOperatorId = 1;
    }
    void TearDown() override {
        gBaseUrl.clear();
        gAccountId = gOperatorId = 0;
    }
    FakeServer server;
    HttpClient http;
    MemTable table;
    std::mutex lock;
    // Declared last because members are initialised in the order of declaration, and this one is
    // built from the three before it.
    ServerTierSource source{http, table, lock};
};

TEST_F(TierSourceTest, ReadsEveryTierOfTheSchemeInOrderOfStart) {
    // A disabled tier counts like any other; the server's order is not trusted blindly.
    server.reply(kPath, TierReply({{3, 200, 999999, 3.0, false}, {1, 0, 100, 1.0, false}, {2, 100, 200, 2.0, true}}));
    // The rows arrive starting at 200, 0 and 100 and must come back as 0, 100 and 200, so the
    // order is put right after the read even though the request asks for a sort.
    const std::vector<Tier> tiers = source.Tiers(7);
    ASSERT_EQ(tiers.size(), 3u);
    EXPECT_DOUBLE_EQ(tiers[0].startQty, 0);
    EXPECT_DOUBLE_EQ(tiers[1].startQty, 100);
    EXPECT_DOUBLE_EQ(tiers[1].price, 2.0);
    EXPECT_DOUBLE_EQ(tiers[2].endQty, 999999);
    ASSERT_EQ(server.requests().size(), 1u);
    const Json body = Json::parse(server.last().body);
    EXPECT_EQ(body["flag"], "0");
    EXPECT_EQ(body["tablename"], "aa_stepitem");
    EXPECT_EQ(body["fldname"], "*");
    EXPECT_EQ(body["sort"], "startqty asc");
    EXPECT_EQ(body["condition"], "stepid=7");
    EXPECT_EQ(table.recordCount(), 3) << "the shared tier table holds the last read";
}

// Kept for the receipt being entered; a new receipt reads again.
TEST_F(TierSourceTest, KeepsTheTiersUntilTheNextReceipt) {
    server.reply(kPath, TierReply({{1, 0, 100, 1.0, false}}));
    EXPECT_EQ(source.Tiers(7).size(), 1u);
    EXPECT_EQ(source.Tiers(7).size(), 1u);
    EXPECT_EQ(server.requests().size(), 1u);
    source.Tiers(8);
    EXPECT_EQ(server.requests().size(), 2u) << "another scheme is read";
    // The scheme changes in the charge setup; the next receipt sees it.
    server.reply(kPath, TierReply({{1, 0, 50, 1.0, false}, {2, 50, 100, 4.0, false}}));
    // Scheme 7 still gives one tier although the server now offers two and scheme 8 was read in
    // between, so more than the last scheme is kept.
    EXPECT_EQ(source.Tiers(7).size(), 1u);
    source.DropCache();
    EXPECT_EQ(source.Tiers(7).size(), 2u);
    // The three posts are scheme 7, scheme 8, and scheme 7 again after the drop.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(TierSourceTest, AFailedReadGivesNoTiersAndIsNotKept) {
    // In turn: a body that is not JSON, a result with only a message, and a result with an empty
    // dataset.
    const char* replies[] = {"<html>502</html>", R"({"result":[{"msg":"会话已过期"}]})",
                             R"({"result":[{"datacontent":"","datapage":"0","datacount":"0"}]})"};
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        // Clearing first makes the count of two below belong to this reply alone.
        server.clear();
        server.reply(kPath, reply);
        EXPECT_TRUE(source.Tiers(7).empty());
        EXPECT_TRUE(source.Tiers(7).empty());
        EXPECT_EQ(server.requests().size(), 2u) << "each post asks again";
    }
    // The same scheme has failed six times by now; a good reply must still get through.
    server.reply(kPath, TierReply({{1, 0, 100, 1.0, false}}));
    EXPECT_EQ(source.Tiers(7).size(), 1u);
}

// The reply is well formed and has a row, but lacks startqty, endqty and price. The row must not
// turn into a tier of zeros.
TEST_F(TierSourceTest, AReplyWithoutTheTierColumnsGivesNoTiers) {
    MemTable t;
    t.addField("stepitemid", FieldType::Int32);
    t.open();
    t.append();
    t.field("stepitemid").setInteger(1);
    t.post();
    server.reply(kPath, R"({"result":[{"datacontent":")" + EncodeDatacontent(t) + R"(","datapage":"1","datacount":"1"}]})");
    EXPECT_TRUE(source.Tiers(7).empty());
}

// A scheme number of zero or below is answered with an empty list before anything is posted.
TEST_F(TierSourceTest, NoSchemeAsksNothing) {
    EXPECT_TRUE(source.Tiers(0).empty());
    EXPECT_TRUE(source.Tiers(-3).empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TierSourceTest, NoServerGivesNoTiers) {
    gBaseUrl = QStringLiteral("http://127.0.0.1:%1/QRVSrv/22.2/TServerMethods1/").arg(ClosedPort());
    EXPECT_TRUE(source.Tiers(7).empty());
}

}  // namespace
