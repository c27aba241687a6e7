// The state rule of "AA_YesNoDelBill/" for every operation from every state, and its malformed
// requests. The operations on stored receipts run against the real server (tests/e2e/server).
#include <gtest/gtest.h>

#include "server/methods/ReceiptStates.h"
#include "server/storage/Store.h"
#include "tests/server/support/ReceiptBodies.h"
#include "tests/server/support/AccountSetTest.h"

using namespace qv;
using namespace qv::server;

// Calls the rule directly with an operation and a state, so no database is needed. The refusal
// texts show the meaning of the states: 0 is not audited, 1 is audited, 2 is voided. The last two
// cases, 3 and -1, lie outside that range and get a message of their own.
TEST(ReceiptStateRule, EveryOperationFromEveryState) {
    using Op = ReceiptOperation;
    struct Case {
        Op op;
        int64_t state;
        const char* refusal;  // "" allowed
    } cases[] = {
        {Op::Audit, 0, ""},
        {Op::Audit, 1, "单据已审核，不能重复审核！"},
        {Op::Audit, 2, "单据已作废，不能审核！"},
        {Op::Unaudit, 0, "单据未审核，不能反审核！"},
        {Op::Unaudit, 1, ""},
        {Op::Unaudit, 2, "单据已作废，不能反审核！"},
        {Op::Void, 0, ""},
        {Op::Void, 1, ""},
        {Op::Void, 2, "单据已作废，不能重复作废！"},
        {Op::Unvoid, 0, "单据未作废，不能反作废！"},
        {Op::Unvoid, 1, "单据未作废，不能反作废！"},
        {Op::Unvoid, 2, ""},
        {Op::Delete, 0, ""},
        {Op::Delete, 1, "单据已审核，不能删除！"},
        {Op::Delete, 2, ""},
        {Op::Audit, 3, "单据状态不正确，不能操作！"},
        {Op::Delete, -1, "单据状态不正确，不能操作！"},
    };
    for (const auto& k : cases) {
        const Status s = ReceiptStateRefusal(k.op, k.state);
        // An allowed case must be ok and also carry an empty message, which the next check
        // compares.
        EXPECT_EQ(s.ok(), std::string(k.refusal).empty()) << static_cast<int>(k.op) << " from " << k.state;
        EXPECT_EQ(s.message(), k.refusal) << static_cast<int>(k.op) << " from " << k.state;
    }
}

using ReceiptStateRequest = test::AccountSetTest;

TEST_F(ReceiptStateRequest, MalformedRequestsAreRefusedWithAMessage) {
    // Receipt 5 exists in state 0, so "5 or 1=1" begins with a real key and must still be refused.
    ASSERT_TRUE(c->exec("INSERT INTO ss_sale(saleid, billcode, houseid, billstate) VALUES(5, 'SK-1', 1, 0)").ok());

    struct Case {
        const char* member;
        const char* value;
        const char* expected;
    } cases[] = {
        {"modalflag", "1", "服务器不支持此类单据的操作（modalflag=1）！"},
        {"proflag", "5", "操作请求不正确：proflag应为0到4！"},
        {"proflag", "审核", "操作请求不正确：proflag应为0到4！"},
        {"billflag", "1", "操作请求不正确：billflag应为0或-100！"},
        {"tbid", "5 or 1=1", "操作请求不正确：tbid应为单据的主键！"},
        {"tbid", "0", "单据不存在或已被删除，请刷新后重试！"},
        {"tbid", "999999", "单据不存在或已被删除，请刷新后重试！"},
    };
    for (const auto& k : cases) {
        // Each case starts from a fresh body and overwrites one member, so a refusal has a single
        // cause.
        Json body = test::BillStateBody(1, 0, 5);
        body[k.member] = k.value;
        EXPECT_EQ(ChangeReceiptState(*c, admin, body)["msg"], k.expected) << k.member << "=" << k.value;
    }
    // Reads the state and the number of log rows as one text. "0/0" after all the cases means that
    // no refused request changed the receipt or wrote to xt_log.
    Stmt s(*c, "SELECT billstate || '/' || (SELECT count(*) FROM xt_log) FROM ss_sale WHERE saleid = 5");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), "0/0");
}
