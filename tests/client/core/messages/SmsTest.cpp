// Filling message templates and queueing a receipt's automatic message,
// against a loopback server that answers the reads.
#include <gtest/gtest.h>

#include "tests/support/client/ListTestServer.h"
#include "client/core/messages/SmsFill.h"
#include "client/core/messages/SmsTemplates.h"

using namespace qv;
using namespace helpers;

namespace {

// Follows a receipt from its stored row to a queued text message. Receipt and Lines build the
// sample tables, with phone and message count left open because these two decide whether a message
// is queued. The fixture serves them from a fake server and sets the session's templates, and the
// tests then check the filled text, the reads it took and the request that was posted. The
// SmsFillRules tests need no server, as they call the filling and request functions directly.
TableSpec Receipt(const std::string& phone, const std::string& smsCount) {
    return {{{"saleid", FieldType::Int32},
             {"billcode", FieldType::WideString},
             {"by_houseno", FieldType::WideString},
             {"by_housename", FieldType::WideString},
             {"linkman", FieldType::WideString},
             {"phone", FieldType::WideString},
             {"ss_amt", FieldType::Float},
             {"billdate", FieldType::Date},
             {"m_remark", FieldType::WideString},
             {"dj_smsqty", FieldType::Int32}},
            {{"12", "SK-20210626-0001", "A101", "王五", "王太太", phone, "168.5", "2021-06-26", "", smsCount}}};
}

// The amounts, 120 and 48.5, add up to the receipt's 168.5. Item numbers 001 and 002 are in the
// order that the read sorts by.
TableSpec Lines() {
    return {{{"saledetailid", FieldType::Int32},
             {"saleid", FieldType::Int32},
             {"by_chargeitemno", FieldType::WideString},
             {"by_chargeitemname", FieldType::WideString},
             {"amt", FieldType::Float},
             {"d_remark", FieldType::WideString}},
            {{"1", "12", "001", "物业费", "120", ""}, {"2", "12", "002", "水费", "48.5", "六月"}}};
}

// Templates are session globals, so each test sets them afresh and clears them afterwards;
// otherwise they would leak into later tests.
class Sms : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureDataModule();
        // The first template is the whole message. The second is filled once per receipt line, and
        // the results, joined by "、", replace <收费明细> in the first.
        gSmsTemplet1 = QStringLiteral("<业主姓名>您好，您于<开单日期>交费<实收金额>元：<收费明细>。单号<单据编号>");
        gSmsTemplet2 = QStringLiteral("<收费名称><金额>元");
        gSmsTemplet3 = QStringLiteral("三");
        // Indexes count from 0 while the names count from 1, so 0 picks gSmsTemplet1 and 2 picks
        // gSmsTemplet3.
        gSmsDefaultTemplet = 0;
        // Registered under two names because filling the text reads the view v_ss_sale, while the
        // check before queueing reads the table ss_sale.
        app.table("v_ss_sale", Receipt("138 0013 8000", "0"));
        app.table("ss_sale", Receipt("138 0013 8000", "0"));
        app.table("v_ss_saledetail", Lines());
    }
    void TearDown() override { gSmsTemplet1.clear(), gSmsTemplet2.clear(), gSmsTemplet3.clear(); }
    FakeAppServer app;
};

}  // namespace

TEST(SmsFillRules, SourcesByType) {
    EXPECT_EQ(SmsRecordSourceFor(2, 12)->table, QStringLiteral("v_ss_sale a"));
    EXPECT_EQ(SmsRecordSourceFor(3, 12)->condition, QStringLiteral("saleid=12"));
    EXPECT_EQ(SmsRecordSourceFor(5, 4)->condition, QStringLiteral("housechargeitemid=4"));
    EXPECT_EQ(SmsRecordSourceFor(7, 4)->sort, QStringLiteral("houseid desc"));
    // A type without a source gives an empty result, so callers have to test it before using ->.
    for (int type : {0, 4, 9, -1}) EXPECT_FALSE(SmsRecordSourceFor(type, 1)) << type;
}

TEST(SmsFillRules, PlaceholdersAreReplacedEverywhereAndOthersStay) {
    MemTable t;
    Fill(t, {{{"tablecode", FieldType::WideString}, {"name", FieldType::WideString}, {"birthday", FieldType::Date},
              {"marea", FieldType::Float}},
             {{"B202", "赵六", "1980-02-29", "88.25"}}});
    const QString text = FillSmsPlaceholders(QStringLiteral("<门牌号>/<门牌号> <业主姓名> <出生日期> <面积> <实收金额> <收费明细>"),
                                             SmsRecordPlaceholders(7), t, 0);
    // Birthday reminders fill no area and no amount: those stay as written.
    EXPECT_EQ(text, QStringLiteral("B202/B202 赵六 1980-02-29 <面积> <实收金额> <收费明细>"));
    // The same row under type 8 does fill the area: the record type decides which placeholders are
    // known, not the columns present in the table.
    EXPECT_EQ(FillSmsPlaceholders(QStringLiteral("<面积>"), SmsRecordPlaceholders(8), t, 0), QStringLiteral("88.25"));
}

TEST(SmsFillRules, QueueRequestMembers) {
    gAccountId = 3;
    gOperatorId = 9;
    const Json b = BuildBillSmsRequest(12, QStringLiteral("13800138000"), QStringLiteral("王太太"), QStringLiteral("文"), 2).json();
    std::vector<std::string> keys;
    for (auto it = b.begin(); it != b.end(); ++it) keys.push_back(it.key());
    // Unlike in the other requests, the message data comes before the envelope members, and the
    // order is checked.
    EXPECT_EQ(keys, (std::vector<std::string>{"snddata0", "loginflag", "accountid", "opid", "sndflag", "sndtbid", "sndcnt",
                                              "billtype", "referbilltype"}));
    EXPECT_EQ(b["snddata0"], Json::parse(R"([12,"13800138000","王太太","文"])"));
    // The record id goes out as a JSON number, although counts and flags such as sndcnt are
    // strings.
    EXPECT_TRUE(b["snddata0"][0].is_number_integer());
    EXPECT_EQ(b["sndcnt"], "1");
    EXPECT_EQ(b["referbilltype"], "2");
}

TEST_F(Sms, AReceiptWithTwoLines) {
    const QString text = SM_ReplaceSmsTemplate(1, 12, SM_GetSmsTemplate(0), gSmsTemplet2);
    // Amounts lose trailing zeros (120, 48.5), and the separator stands between lines but not
    // after the last one.
    EXPECT_EQ(text, QStringLiteral("王五您好，您于2021-06-26交费168.5元：物业费120元、水费48.5元。单号SK-20210626-0001"));
    EXPECT_EQ(app.readTables(), (std::vector<std::string>{"v_ss_sale a", "v_ss_saledetail a"}));
    // Call 0 read the receipt and call 1 its lines, which are fetched because the template
    // contains <收费明细>.
    const Json lines = BodyOf(app.calls("AA_GetPackData")[1]);
    EXPECT_EQ(lines["condition"], "saleid=12");
    EXPECT_EQ(lines["sort"], "by_chargeitemno asc");
}

TEST_F(Sms, WhatComesBackUnchanged) {
    // No placeholders: one read of the record, nothing more.
    EXPECT_EQ(SM_ReplaceSmsTemplate(1, 12, QStringLiteral("谢谢"), gSmsTemplet2), QStringLiteral("谢谢"));
    EXPECT_EQ(app.readTables().size(), 1u);
    // Type 4 and types above 8: nothing is read.
    app.server.clear();
    EXPECT_EQ(SM_ReplaceSmsTemplate(4, 12, QStringLiteral("<门牌号>"), gSmsTemplet2), QStringLiteral("<门牌号>"));
    EXPECT_EQ(SM_ReplaceSmsTemplate(9, 12, QStringLiteral("<门牌号>"), gSmsTemplet2), QStringLiteral("<门牌号>"));
    EXPECT_TRUE(app.readTables().empty());
    // A receipt without lines keeps the detail placeholder; a missing receipt keeps everything.
    app.table("v_ss_saledetail", {Lines().fields, {}});
    EXPECT_EQ(SM_ReplaceSmsTemplate(1, 12, QStringLiteral("<门牌号>:<收费明细>"), gSmsTemplet2), QStringLiteral("A101:<收费明细>"));
    // Keeps the fields but serves no rows, so the read itself succeeds and finds nothing.
    app.table("v_ss_sale", {Receipt("", "0").fields, {}});
    EXPECT_EQ(SM_ReplaceSmsTemplate(1, 12, QStringLiteral("<门牌号>"), gSmsTemplet2), QStringLiteral("<门牌号>"));
    // Templates by index.
    EXPECT_EQ(SM_GetSmsTemplate(2), QStringLiteral("三"));
    // An index outside 0 to 5 gives an empty text rather than an error.
    EXPECT_EQ(SM_GetSmsTemplate(-1), QString());
    EXPECT_EQ(SM_GetSmsTemplate(6), QString());
}

TEST_F(Sms, QueueingOnlyReceiptsWithAMobileAndNoMessageYet) {
    app.reply("AA_OA_Mysms", R"({"result":[{"msg":""}]})");
    EXPECT_EQ(SM_AddBillSmsQueue(1, 12, SmsSettings::FromSession()), BillSmsResult::Queued);
    ASSERT_EQ(app.calls("AA_OA_Mysms").size(), 1u);
    const Json b = BodyOf(app.calls("AA_OA_Mysms")[0]);
    // The mobile number without its spaces, the filled text, the trigger.
    EXPECT_EQ(b["snddata0"], Json::parse(R"([12,"13800138000","王太太","王五您好，您于2021-06-26交费168.5元：物业费120元、水费48.5元。单号SK-20210626-0001"])"));
    EXPECT_EQ(b["referbilltype"], "1");
    // The first read fetches just the four fields needed to decide on queueing; the text is filled
    // by later reads.
    const Json first = BodyOf(app.calls("AA_GetPackData")[0]);
    EXPECT_EQ(first["tablename"], "ss_sale a");
    EXPECT_EQ(first["fldname"], "saleid,phone,linkman,dj_smsqty");

    // Each row breaks one condition: a landline number, a message already counted, no phone at
    // all.
    struct Case {
        const char* phone;
        const char* count;
    } skipped[] = {{"0571-88886666", "0"}, {"13800138000", "1"}, {"", "0"}};
    for (const Case& c : skipped) {
        app.table("ss_sale", Receipt(c.phone, c.count));
        // Cleared on each round, so the check for no post covers the current case alone.
        app.server.clear();
        EXPECT_EQ(SM_AddBillSmsQueue(2, 12, SmsSettings::FromSession()), BillSmsResult::NotQueued) << c.phone << "/" << c.count;
        EXPECT_TRUE(app.calls("AA_OA_Mysms").empty()) << c.phone;
    }
}

TEST_F(Sms, AnEmptyDefaultTemplateStillQueues) {
    gSmsDefaultTemplet = 7;  // outside 0 to 5: an empty text
    app.reply("AA_OA_Mysms", R"({"result":[{"msg":"短信账户余额不足"}]})");
    QString msg;
    // A msg from the server means Failed, and its text is handed out through the optional last
    // argument.
    EXPECT_EQ(SM_AddBillSmsQueue(2, 12, SmsSettings::FromSession(), &msg), BillSmsResult::Failed);
    EXPECT_EQ(msg, QStringLiteral("短信账户余额不足"));
    ASSERT_EQ(app.calls("AA_OA_Mysms").size(), 1u);
    EXPECT_EQ(BodyOf(app.calls("AA_OA_Mysms")[0])["snddata0"][3], "");
    // No server at all: the call ends quietly.
    gBaseUrl = QStringLiteral("http://127.0.0.1:%1/QRVSrv/22.2/TServerMethods1/").arg(ClosedPort());
    // The result is NotQueued and not Failed: without a server the receipt cannot be read, so no
    // message gets as far as being posted.
    EXPECT_EQ(SM_AddBillSmsQueue(1, 12, SmsSettings::FromSession()), BillSmsResult::NotQueued);
}
