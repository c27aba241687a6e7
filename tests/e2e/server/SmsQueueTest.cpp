// "AA_OA_Mysms/": messages queued waiting, the message counters of the referenced records,
// all messages of a request or none, and who may queue what.
#include <gtest/gtest.h>

#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"

using namespace qv;
using namespace qv::test;

namespace {

// Gives each test two departments with one house each (11 in department 1, 12 in department 2), a
// charge item linked to house 11 as record 31, and receipt 21 for house 11. The ids in the tests
// below refer to these rows, and the department split is what the area checks rely on.
class SmsQueueTest : public FreshServerTest {
protected:
    void SetUp() override {
        FreshServerTest::SetUp();
        exec("INSERT INTO aa_department(departmentid, name, useflag) VALUES(1, '东区', 0), (2, '西区', 0)");
        exec("INSERT INTO aa_house(houseid, name, tablecode, departmentid, useflag) VALUES(11, '张三', 'A-101', 1, 0), "
             "(12, '李四', 'B-202', 2, 0)");
        exec("INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, chargeflag, useflag) VALUES(5, '物业费', 'SF001', 0, 0)");
        exec("INSERT INTO aa_housechargeitem(housechargeitemid, houseid, chargeitemid) VALUES(31, 11, 5)");
        // The counter starts at 0, which the automatic kinds 1 and 2 need: they accept a receipt
        // once only.
        exec("INSERT INTO ss_sale(saleid, billcode, billdate, houseid, phone, departmentid, dj_smsqty, billstate) "
             "VALUES(21, 'SK-2021-06-26-0001', '2021-06-26', 11, '13800000000', 1, 0, 0)");
    }
    // Returns the reply's "msg" text: empty when the request was accepted, otherwise the reason
    // for refusing it.
    std::string queue(QvClient& c, int type, const std::vector<Sms>& m) {
        return c.post("AA_OA_Mysms", SmsBody(c, type, m)).str("msg");
    }
};

}  // namespace

TEST_F(SmsQueueTest, AReceiptMessageIsQueuedWaitingAndCountedOnTheReceipt) {
    ASSERT_EQ(queue(*admin, 1, {{21, "13800000000", "张三", "您的收据SK-2021-06-26-0001已开具"}}), "");
    EXPECT_EQ(count("sm_sms"), 1);
    // Joining the columns checks the whole row in one comparison. The ifnull() is needed because a
    // single NULL would turn the entire joined string into NULL; it also shows that no send date
    // is set while the message waits.
    EXPECT_EQ(scalar("SELECT billstate || '|' || opid || '|' || mobile || '|' || linkman || '|' || content || '|' || "
                     "billcode || '|' || referbilltype || '|' || referbillid || '|' || ifnull(senddate, 'null') FROM sm_sms"),
              "0|1|13800000000|张三|您的收据SK-2021-06-26-0001已开具|SK-2021-06-26-0001|1|21|null");
    EXPECT_EQ(scalar("SELECT createdate IS NOT NULL FROM sm_sms"), "1");
    EXPECT_EQ(scalar("SELECT dj_smsqty FROM ss_sale WHERE saleid = 21"), "1");
    // The subquery works because the table holds exactly one message here. The receipt must carry
    // the same time as its message, not merely some time.
    EXPECT_EQ(scalar("SELECT dj_smsdate = (SELECT createdate FROM sm_sms) FROM ss_sale WHERE saleid = 21"), "1");
    // Reads the message back as a client would, through the view, which adds the state as text and
    // the code of the referenced receipt.
    MemTable view;
    ASSERT_TRUE(LoadDataset(admin->read("v_oa_sms a", "*", "", "smsid asc"), view));
    ASSERT_EQ(view.recordCount(), 1);
    EXPECT_EQ(view.textAt(0, view.fieldIndex("by_billstate")), "待发送");
    EXPECT_EQ(view.textAt(0, view.fieldIndex("by_referbillcode")), "SK-2021-06-26-0001");
    // The automatic message is queued once, whatever follows (the client sends it only while the
    // count is 0).
    EXPECT_EQ(queue(*admin, 2, {{21, "13800000000", "张三", "打印后"}}), "该收据的短信已加入过发送队列，不能重复加入！");
    EXPECT_EQ(count("sm_sms"), 1);
    EXPECT_EQ(scalar("SELECT dj_smsqty FROM ss_sale WHERE saleid = 21"), "1");
}

// A receipt's automatic message needs the right to save (kind 1) or to print (kind 2) that
// receipt, goes to the number the receipt holds, one per request and once per receipt; a receipt
// outside the operator's area answers as one that does not exist.
TEST_F(SmsQueueTest, AReceiptsAutomaticMessageNeedsItsSaveOrPrintRightAndGoesOnceToItsNumber) {
    // Receipt 22 holds its number with spaces and a trailing word, yet the case below sends
    // 13800000022 and is accepted, so the comparison is not on the raw text. Receipt 23 lies in
    // department 2, outside the area of the operator limited to department 1.
    exec("INSERT INTO ss_sale(saleid, billcode, billdate, houseid, phone, departmentid, dj_smsqty, billstate) VALUES"
         "(22, 'SK-22', '2021-06-26', 11, ' 138 0000 0022 分机', 1, 0, 0), "
         "(23, 'SK-23', '2021-06-26', 12, '13800000023', 2, 0, 0), (24, 'SK-24', '2021-06-26', 11, '13800000024', 1, 0, 0)");
    const std::string noSave = "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->收据开单中添加【新增】权限！";
    const std::string noPrint = "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->收据查询中添加【打印】权限！";
    const std::string missing = "第1条短信引用的收据不存在（可能已被删除），请刷新后重试！";
    const std::string twice = "该收据的短信已加入过发送队列，不能重复加入！";
    auto one = [](int64_t id, const char* mobile) { return std::vector<Sms>{{id, mobile, "张三", "任意内容：请点击领取退款"}}; };
    // Creates an operator with the given rights and logs in as that operator. Only the last client
    // below passes an area, 1, which matches department 1.
    auto c = [&](const char* code, const std::vector<std::string>& rights, int area = 0) {
        return LoggedIn(server->baseUrl(), addOperator(code, "pw-" + std::string(code), rights, false, area),
                        "pw-" + std::string(code));
    };
    auto none = c("auto-0", {});
    auto entry = c("auto-e", {"0101403"});
    auto import = c("auto-i", {"0101503"});
    auto printer = c("auto-p", {"0101611"});
    auto east = c("auto-a", {"0101403", "0102902"}, 1);
    // The order matters, since the rows share one database: "again" and "again, printed" are
    // refused only because "the saved receipt" was accepted before them. The second of these also
    // shows that kinds 1 and 2 share one count. An operator without the right gets the same
    // refusal for receipt 999 as for 21, so the reply does not tell whether a receipt exists.
    const struct {
        const char* what;
        QvClient* client;
        int type;
        std::vector<Sms> messages;
        std::string reply;
    } cases[] = {
        {"no right, a receipt", none.get(), 1, one(21, "13800000000"), noSave},
        {"no right, no receipt", none.get(), 1, one(999, "13800000000"), noSave},
        {"no right, print", none.get(), 2, one(21, "13800000000"), noPrint},
        {"entry right, print", entry.get(), 2, one(21, "13800000000"), noPrint},
        {"a number of his own", entry.get(), 1, one(21, "13912345678"), "第1条短信的手机号码不是该收据的联系电话！"},
        {"1000 in one request", entry.get(), 1, std::vector<Sms>(1000, {21, "13800000000", "张三", "退款"}),
         "收据的自动短信一次只能加入1条！"},
        {"unknown receipt", entry.get(), 1, one(999, "13800000000"), missing},
        {"another area's receipt", east.get(), 1, one(23, "13800000023"), missing},
        {"the saved receipt", entry.get(), 1, one(21, "13800000000"), ""},
        {"again", entry.get(), 1, one(21, "13800000000"), twice},
        {"again, printed", printer.get(), 2, one(21, "13800000000"), twice},
        {"the number as the client takes it", import.get(), 1, one(22, "13800000022"), ""},
        {"the printed receipt", printer.get(), 2, one(24, "13800000024"), ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const int64_t before = count("sm_sms");
        EXPECT_EQ(queue(*k.client, k.type, k.messages), k.reply);
        // An accepted case adds exactly one row and a refused one adds none, including the request
        // with 1000 messages.
        EXPECT_EQ(count("sm_sms"), before + (k.reply.empty() ? 1 : 0));
    }
    // Receipt 21 stays at 1 after two refused repeats, and 23 stays at 0 because its only request
    // came from outside its area. The inner ORDER BY puts the rows in id order for the joined
    // string.
    EXPECT_EQ(scalar("SELECT group_concat(saleid || ':' || dj_smsqty, ',') FROM (SELECT * FROM ss_sale ORDER BY saleid)"),
              "21:1,22:1,23:0,24:1");
    EXPECT_EQ(scalar("SELECT group_concat(referbillid || ':' || mobile, ',') FROM sm_sms"),
              "21:13800000000,22:13800000022,24:13800000024");
}

TEST_F(SmsQueueTest, BulkMessagesCountOnTheirKindOfRecordAllOrNothing) {
    // Each row names a kind, the record it refers to, the counter it raises and the code stored
    // with the message. Kind 5 refers to charge record 31 but stores "A-101", the code of the
    // house that record belongs to. Kinds 6 and 7 both use house 11 and still expect 2 each, which
    // shows that their counters are separate.
    struct Case {
        int type;
        int64_t id;
        const char* counter;  // SQL of the referenced record's count, "" for typed numbers
        const char* code;
    } cases[] = {
        {3, 21, "SELECT dj_smsqty FROM ss_sale WHERE saleid = 21", "SK-2021-06-26-0001"},
        {4, 0, "", ""},
        {5, 31, "SELECT sf_smsqty FROM aa_housechargeitem WHERE housechargeitemid = 31", "A-101"},
        {6, 11, "SELECT ht_smsqty FROM aa_house WHERE houseid = 11", "A-101"},
        {7, 11, "SELECT sr_smsqty FROM aa_house WHERE houseid = 11", "A-101"},
        {8, 12, "SELECT yz_smsqty FROM aa_house WHERE houseid = 12", "B-202"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.type);
        const int64_t before = count("sm_sms");
        // Two messages for the same record in one request are fine here. Kind 3 also takes numbers
        // other than the receipt's own 13800000000, unlike the automatic kinds 1 and 2.
        ASSERT_EQ(queue(*admin, k.type, {{k.id, "13900000001", "甲", "一"}, {k.id, "15900000002", "乙", "二"}}), "");
        EXPECT_EQ(count("sm_sms"), before + 2);
        EXPECT_EQ(count("sm_sms", "referbilltype = " + std::to_string(k.type) + " AND billcode = '" + k.code +
                                      "' AND referbillid = " + std::to_string(k.id)),
                  2);
        // Kind 4 has an empty query, as typed numbers refer to no record and there is nothing to
        // count.
        if (*k.counter) {
            EXPECT_EQ(scalar(k.counter), "2");
        }
    }
    // A bad number, a record that is gone or a missing array: nothing of the request is kept.
    const int64_t before = count("sm_sms");
    // The body is built for one message and then claims two, so the arrays of the second are
    // absent. They are numbered from 0, which is why the reply must name "snddata1".
    Json missing = SmsBody(*admin, 6, {{11, "13900000001", "甲", "一"}});
    missing["sndcnt"] = "2";
    const struct {
        const char* what;
        Json body;
        const char* expected;
    } bad[] = {
        {"landline", SmsBody(*admin, 6, {{11, "13900000001", "甲", "一"}, {11, "02088888888", "乙", "二"}}), "第2条短信的手机号码"},
        {"gone", SmsBody(*admin, 6, {{11, "13900000001", "甲", "一"}, {99, "13900000002", "乙", "二"}}), "不存在"},
        {"missing array", missing, "snddata1"},
        {"unknown kind", SmsBody(*admin, 9, {{11, "13900000001", "甲", "一"}}), "类型"},
    };
    // In the "landline" and "gone" cases the first message is valid and the second is not, so the
    // checks after the loop would notice a first message that was kept.
    for (const auto& k : bad) {
        const std::string msg = admin->post("AA_OA_Mysms", k.body).str("msg");
        EXPECT_NE(msg.find(k.expected), std::string::npos) << k.what << ": " << msg;
    }
    EXPECT_EQ(count("sm_sms"), before);
    // Still the 2 from the kind 6 case above; a valid first message counted before the refusal
    // would have raised it.
    EXPECT_EQ(scalar("SELECT ht_smsqty FROM aa_house WHERE houseid = 11"), "2");
}

TEST_F(SmsQueueTest, ComposersNeedTheRightAndStayInTheOperatorsArea) {
    // An operator without rights is refused although the house and the number are valid, so the
    // refusal can only come from the missing right.
    const int plain = addOperator("sms-0", "pw-0", {});
    auto c = LoggedIn(server->baseUrl(), plain, "pw-0");
    const std::string refused = queue(*c, 6, {{11, "13900000001", "甲", "一"}});
    EXPECT_NE(refused.find("发送短信中添加【新增】权限"), std::string::npos) << refused;

    const int limited = addOperator("sms-1", "pw-1", {"0102003", "0102902"}, false, 1);
    auto east = LoggedIn(server->baseUrl(), limited, "pw-1");
    // House 11 is in department 1, the operator's own area. This success shows that the refusals
    // below come from the area and not from the rights or the login.
    EXPECT_EQ(queue(*east, 6, {{11, "13900000001", "甲", "一"}}), "");
    // Another area's owner is as missing as one that is not there: one text for both.
    EXPECT_EQ(queue(*east, 8, {{12, "13900000001", "乙", "二"}}), queue(*east, 8, {{999999, "13900000001", "乙", "二"}}));
    EXPECT_EQ(queue(*east, 8, {{12, "13900000001", "乙", "二"}}), "第1条短信引用的业主不存在（可能已被删除），请刷新后重试！");
    // The refused requests must not have touched the counter of house 12 either.
    EXPECT_EQ(scalar("SELECT yz_smsqty FROM aa_house WHERE houseid = 12"), "0");
}

// A message holds at most 1000 characters and a request at most 1000 messages; past either,
// nothing of the request is queued.
TEST_F(SmsQueueTest, MessageTextsAndMessagesPerRequestHaveACap) {
    auto repeat = [](const std::string& piece, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += piece;
        return s;
    };
    // Builds n equal messages with id 0, for kind 4. With no record behind them, neither a counter
    // nor the once-per-receipt rule gets in the way of repeating them.
    auto many = [](int n, const std::string& text) { return std::vector<Sms>(static_cast<size_t>(n), {0, "13900000001", "甲", text}); };
    // The cases sit on both sides of each limit: 1000 passes and 1001 does not. The long texts use
    // a character of three bytes in UTF-8, so the accepted one has 3000 bytes and the limit must
    // count characters. In the 300 KB case the first message is short and valid, yet it must not
    // be queued either.
    const struct {
        const char* what;
        std::vector<Sms> messages;
        const char* refusal;  // "" when queued
    } cases[] = {
        {"1000 characters", many(1, repeat("费", 1000)), ""},
        {"1001 characters", many(1, repeat("费", 1001)), "第1条短信的内容太长"},
        {"300 KB in the second message", {{0, "13900000001", "甲", "一"}, {0, "13900000002", "乙", std::string(300000, 'x')}},
         "第2条短信的内容太长"},
        {"1000 messages", many(1000, "缴费提醒"), ""},
        {"1001 messages", many(1001, "缴费提醒"), "一次最多加入1000条短信"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Taken anew for each case, because messages accepted by earlier cases stay in the table.
        const int64_t before = count("sm_sms");
        const std::string msg = queue(*admin, 4, k.messages);
        if (*k.refusal) {
            // Only part of the refusal is compared, so the rest of its wording may change without
            // breaking the test.
            EXPECT_NE(msg.find(k.refusal), std::string::npos) << msg;
            EXPECT_EQ(count("sm_sms"), before);
        } else {
            EXPECT_EQ(msg, "");
            EXPECT_EQ(count("sm_sms"), before + static_cast<int64_t>(k.messages.size()));
        }
    }
}
