// The sending part of the receipt save against a stand-in server: what is
// posted, and what each kind of reply gives as the result and SaleId.
#include <gtest/gtest.h>

#include <thread>

#include "client/core/requests/DetailSave.h"
#include "client/core/session/Globals.h"
#include "client/receipts/logic/BillSaveRequest.h"
#include "tests/client/receipts/logic/SaveFixtures.h"
#include "tests/support/client/FakeServer.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;
using test::SaveCase;

namespace {

const std::string kPath = "/QRVSrv/22.2/TServerMethods1/AA_EditBill/";

// Each test has its own server and client, but the session lives in process-wide globals. SetUp
// points them at this server and TearDown empties them, so the next test inherits neither the base
// URL nor the ids.
class BillSaveSend : public ::testing::Test {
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
    BillSaveOutcome send(const SaveCase& c) { return BuildBillSaveRequest(http, c.in, *c.lines); }

    FakeServer server;
    HttpClient http;
};

TEST_F(BillSaveSend, PostsTheBuiltBodyAndTakesTheNewKey) {
    server.reply(kPath, R"({"result":[{"msg":"","tbid":"17"}]})");
    const SaveCase c = test::NewFullReceipt();
    const BillSaveOutcome out = send(c);
    EXPECT_EQ(out.result, QString());
    EXPECT_EQ(out.saleId, 17);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.last().path, kPath);
    // Both sides go through Json's dump, so content is compared and spacing is not. The expected
    // body is built after the send from the same case, so the send must also leave the lines and
    // the row numbering as they were.
    EXPECT_EQ(Json::parse(server.last().body).dump(), BuildBillSaveBody(c.in, *c.lines).body.dump());
    EXPECT_TRUE(c.lines->hasChanges()) << "the entry clears the lines itself";
}

TEST_F(BillSaveSend, RepliesAndTheirResults) {
    struct Case {
        const char* what;
        std::string reply;
        // When no msg can be read the client supplies the text itself, and this flag picks it: 0
        // gives 保存失败！ and 1 gives 审核失败！. A msg that did arrive is passed on unchanged.
        int audit;
        const char* result;
        // A tbid is taken only beside a msg that is present and empty, so the refusal with "5" and
        // the reply with "9" but no msg both leave 0.
        int saleId;
    } cases[] = {
        {"the server's message, unchanged", R"({"result":[{"msg":"单据编号【SK-1】已存在！"}]})", 0,
         "单据编号【SK-1】已存在！", 0},
        {"a refusal with a key keeps SaleId", R"({"result":[{"msg":"审核失败：无权限","tbid":"5"}]})", 1,
         "审核失败：无权限", 0},
        {"a number as tbid", R"({"result":[{"msg":"","tbid":23}]})", 0, "", 23},
        {"an empty msg without tbid is saved", R"({"result":[{"msg":""}]})", 0, "", 0},
        {"a tbid that is no integer", R"({"result":[{"msg":"","tbid":"x"}]})", 0, "", 0},
        {"not JSON", "<html>500 Internal Server Error</html>", 0, "保存失败！", 0},
        {"not JSON, auditing", "<html>500 Internal Server Error</html>", 1, "审核失败！", 0},
        {"no msg", R"({"result":[{"tbid":"9"}]})", 0, "保存失败！", 0},
        {"another shape", R"({"result":{"msg":""}})", 1, "审核失败！", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        server.reply(kPath, k.reply);
        SaveCase c = test::NewMinimalReceipt();
        c.in.auditOnSave = k.audit;
        const BillSaveOutcome out = send(c);
        EXPECT_EQ(out.result, QString::fromUtf8(k.result));
        EXPECT_EQ(out.saleId, k.saleId);
        EXPECT_TRUE(c.lines->hasChanges()) << "a retry sends the same lines";
    }
}

TEST_F(BillSaveSend, AnEditKeepsItsKey) {
    server.reply(kPath, R"({"result":[{"msg":"","tbid":"99"}]})");
    SaveCase c = test::StoredFullReceipt();
    // This change gives the save something to send; the same receipt untouched posts nothing, as
    // NothingToSaveSendsNothing shows.
    c.in.header.supervisorId = 0;
    const BillSaveOutcome out = send(c);
    EXPECT_EQ(out.result, QString());
    // The stored key 1 wins over the 99 in the reply.
    EXPECT_EQ(out.saleId, 1);
    EXPECT_EQ(Json::parse(server.last().body)["tbid"], "1");
}

TEST_F(BillSaveSend, ATimeOutFails) {
    // The late reply is a valid success with key 3, so it is the 200 ms limit against the 1500 ms
    // sleep that makes the save fail. The handler captures nothing, since it may still be sleeping
    // when the client gives up.
    server.on(kPath, [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content(R"({"result":[{"msg":"","tbid":"3"}]})", "application/json");
    });
    http.setResponseTimeout(200);
    for (int audit : {0, 1}) {
        SaveCase c = test::NewMinimalReceipt();
        c.in.auditOnSave = audit;
        const BillSaveOutcome out = send(c);
        EXPECT_EQ(out.result, audit ? QStringLiteral("审核失败！") : QStringLiteral("保存失败！"));
        EXPECT_EQ(out.saleId, 0);
    }
}

TEST_F(BillSaveSend, NoServerFails) {
    gBaseUrl = QStringLiteral("http://127.0.0.1:%1/QRVSrv/22.2/TServerMethods1/").arg(ClosedPort());
    const BillSaveOutcome out = send(test::NewMinimalReceipt());
    EXPECT_EQ(out.result, QStringLiteral("保存失败！"));
    EXPECT_EQ(out.saleId, 0);
}

TEST_F(BillSaveSend, NothingToSaveSendsNothing) {
    const BillSaveOutcome out = send(test::StoredFullReceipt());
    EXPECT_EQ(out.result, QStringLiteral("no"));
    EXPECT_EQ(out.saleId, 1);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(BillSaveSend, ABadAmountSendsNothing) {
    SaveCase c = test::NewMinimalReceipt();
    c.in.header.received = QStringLiteral("abc");
    const BillSaveOutcome out = send(c);
    // The message quotes the typed text, and the amount is checked before anything is posted.
    EXPECT_EQ(out.result, QStringLiteral("本次实收【abc】不是有效的数字，请重新输入！"));
    EXPECT_TRUE(server.requests().empty());
}

// ClearDeltaBuffers after every request: the next one numbers from 0 again.
TEST_F(BillSaveSend, TwoSavesInARowBothNumberTheirRowsFromZero) {
    // A refusal leaves the lines unsaved, so the second send stands for a retry with the same
    // rows.
    server.reply(kPath, R"({"result":[{"msg":"单据已审核，不能修改！"}]})");
    const SaveCase c = test::NewFullReceipt();
    send(c);
    EXPECT_EQ(gInsertDataNo, 0);
    EXPECT_TRUE(gDeltaInserts.isEmpty());
    send(c);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        const Json body = Json::parse(r.body);
        EXPECT_TRUE(body.contains("insertdata0"));
        EXPECT_TRUE(body.contains("insertdata1"));
        // The receipt has two new rows. Had the counter carried on from the first send, the second
        // body would start at insertdata2.
        EXPECT_FALSE(body.contains("insertdata2"));
    }
    EXPECT_EQ(requests[0].body, requests[1].body);
}

TEST_F(BillSaveSend, SessionValuesComeFromTheGlobals) {
    gAccountId = 4;
    gOperatorId = 6;
    gAmountUnit = QStringLiteral("¥");
    BillSaveInput in;
    FillSessionValues(in);
    // TearDown does not reset this global, so the test clears it here, after FillSessionValues has
    // taken its value into the input.
    gAmountUnit.clear();
    EXPECT_EQ(in.accountId, 4);
    EXPECT_EQ(in.operatorId, 6);
    EXPECT_EQ(in.amountUnit, QStringLiteral("¥"));
}

}  // namespace
