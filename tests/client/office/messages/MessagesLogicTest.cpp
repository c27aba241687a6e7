// The message windows' rules without a screen: the queue bodies as they go
// on the wire, the number list of typed numbers, the composer's walk over a
// selection, and the settings' insert and update.
#include <gtest/gtest.h>

#include "client/core/session/Globals.h"
#include "client/office/messages/ComposerLogic.h"
#include "client/office/messages/SmsCfgLogic.h"
#include "client/office/messages/TypedNumbers.h"
#include "common/MemTable.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

class MessagesLogic : public ::testing::Test {
protected:
    // These are the same 2 and 9 that the tests pass as arguments, so the expected bodies read
    // accountid 2 and opid 9 from either source.
    void SetUp() override {
        gAccountId = 2;
        gOperatorId = 9;
    }
};

// The composer's table with three rows, the last one's id 0 (a record of none).
void ThreeRows(MemTable& t) {
    DefineComposerFields(t);
    t.open();
    // ComposerModeOf gives an empty result for a number without a composer mode, so it may be
    // dereferenced here just because 3 is one of the modes.
    const auto mode = ComposerModeOf(3);
    // Of the record's fields, saleid and linkman reach the body, as 31 and 甲. The template id 4,
    // the bill code and the quantity stay in the table.
    AddComposerRow(t, *mode, 4, QStringLiteral("13800000001"), QStringLiteral("甲的短信"),
                   {{"saleid", "31"}, {"linkman", "甲"}, {"billcode", "SK-1"}, {"dj_smsqty", "2"}});
    // The double quote must be escaped in the JSON body while the apostrophe passes unchanged,
    // since this text goes into JSON and not into an SQL literal.
    AddComposerRow(t, *mode, 2, QStringLiteral("13800000002"), QStringLiteral("乙\"的'短信"),
                   {{"saleid", "30"}, {"linkman", "乙"}});
    // The record has no saleid, and the body then carries the number 0 in its place.
    AddComposerRow(t, *mode, 0, QStringLiteral("13800000003"), QStringLiteral("丙"), {{"linkman", ""}});
}

TEST_F(MessagesLogic, TheComposersBodyHasItsRowsInTableOrderThenTheEnvelope) {
    MemTable t;
    ThreeRows(t);
    // The body is compared as text, so the order of the keys counts too. The record id leads each
    // row as a bare number, whereas the envelope's values, even counts such as "sndcnt":"3", are
    // strings.
    const char* expected =
        R"({"snddata0":[31,"13800000001","甲","甲的短信"],"snddata1":[30,"13800000002","乙","乙\"的'短信"],)"
        R"("snddata2":[0,"13800000003","","丙"],"loginflag":"0","accountid":"2","opid":"9","sndflag":"0",)"
        R"("sndtbid":"0","sndcnt":"3","billtype":"0","referbilltype":"3"})";
    const std::vector<SmsBatch> batches = BuildComposerQueueBatches(t, 3, 2, 9);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].body.text(), expected);
    // The rows were added under mode 3 and are not rebuilt: referbilltype follows the mode passed
    // to the builder, and the ids remain numbers whichever mode that is.
    for (int mode : {5, 6, 7, 8}) {
        SCOPED_TRACE(mode);
        const Json body = Json::parse(BuildComposerQueueBatches(t, mode, 2, 9).at(0).body.text());
        EXPECT_EQ(body["referbilltype"], std::to_string(mode));
        EXPECT_TRUE(body["snddata0"][0].is_number());
    }
}

TEST_F(MessagesLogic, AComposedRowTakesTheModesFieldsOfTheRecord) {
    struct Case {
        int mode;
        SmsRecordRow record;
        const char* houseno;
        const char* housename;
        const char* linkman;
        const char* code;
        const char* id;
        const char* qty;
    } cases[] = {
        {3, {{"by_houseno", "A-1"}, {"by_housename", "张三"}, {"linkman", "小张"}, {"billcode", "SK-9"}, {"saleid", "9"},
             {"dj_smsqty", "1"}},
         "A-1", "张三", "小张", "SK-9", "9", "1"},
        {5, {{"by_houseno", "B-2"}, {"by_housename", "李四"}, {"by_linkman", "小李"}, {"by_chargeitemno", "SF01"},
             {"housechargeitemid", "31"}, {"sf_smsqty", "4"}, {"linkman", "wrong"}},
         "B-2", "李四", "小李", "SF01", "31", "4"},
        {6, {{"tablecode", "C-3"}, {"name", "王五"}, {"linkman", "小王"}, {"houseid", "12"}, {"ht_smsqty", "0"}},
         "C-3", "王五", "小王", "C-3", "12", "0"},
        {7, {{"tablecode", "C-3"}, {"name", "王五"}, {"houseid", "12"}, {"sr_smsqty", "5"}, {"ht_smsqty", "1"}},
         "C-3", "王五", "", "C-3", "12", "5"},
        {8, {{"tablecode", "D-4"}, {"name", "赵六"}, {"houseid", "13"}, {"yz_smsqty", "6"}}, "D-4", "赵六", "", "D-4",
         "13", "6"},
    };
    // Some records carry a second, misleading field. Mode 5 must take by_linkman (小李) and not
    // linkman ("wrong"), and mode 7 must take sr_smsqty (5) and not ht_smsqty (1). Modes 6 to 8
    // use tablecode both as house number and as bill code. A contact missing from the record
    // becomes an empty text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MemTable t;
        DefineComposerFields(t);
        t.open();
        AddComposerRow(t, *ComposerModeOf(c.mode), 7, QStringLiteral("13900000000"), QStringLiteral("文本"), c.record);
        ASSERT_EQ(t.recordCount(), 1);
        // Fields are read back as text, so the integer template id 7 is compared with "7".
        const auto text = [&t](const char* f) { return t.textAt(0, t.fieldIndex(f)); };
        EXPECT_EQ(text("smstmpid"), "7");
        EXPECT_EQ(text("houseno"), c.houseno);
        EXPECT_EQ(text("housename"), c.housename);
        EXPECT_EQ(text("linkman"), c.linkman);
        EXPECT_EQ(text("referbillcode"), c.code);
        EXPECT_EQ(text("referbillid"), c.id);
        EXPECT_EQ(text("sendqty"), c.qty);
        EXPECT_EQ(text("phone"), "13900000000");
        EXPECT_EQ(text("sendcontent"), "文本");
    }
    // Mode 4 is the referbilltype of typed numbers, which come from no record, so there is no
    // field mapping for it.
    EXPECT_FALSE(ComposerModeOf(4));
    EXPECT_FALSE(ComposerModeOf(1));
}

TEST_F(MessagesLogic, TheWalkTakesTheLastSelectedFirstAndCountsAdjacentRowsOfARecordOnce) {
    MemTable source;
    source.addField("housechargeitemid", FieldType::Int32);
    source.addField("by_phone", FieldType::WideString, 40);
    source.open();
    const std::pair<int, const char*> rows[] = {
        {1, "13800000001"}, {2, "138 0000 0002"}, {3, ""}, {4, "12800000004"}, {5, "15900000005"}};
    // The blanks in the second phone are removed before the number is judged, so it comes out as
    // 13800000002.
    for (auto [id, phone] : rows) {
        source.append();
        source.field("housechargeitemid").setInteger(id);
        source.field("by_phone").setString(phone);
        source.post();
    }
    const auto mode = *ComposerModeOf(5);
    // 1 and 1 adjacent count once; 5 selected twice apart gives two; 3 has no phone, 4 a
    // number that is no mobile number, 9 is not in the list.
    const auto targets = ComposerTargets(mode, source, {5, 1, 1, 2, 3, 4, 9, 5});
    std::vector<std::tuple<int, int64_t, QString>> got;
    for (const auto& t : targets) got.emplace_back(t.position, t.id, t.phone);
    // The walk runs from position 7 down to 0. Position 7 gives id 5; positions 6, 5 and 4 (ids 9,
    // 4 and 3) drop out; position 3 gives id 2. Of the two 1s the later one, position 2, is kept
    // and position 1 is skipped. Id 5 at position 0 counts again because other ids lie between.
    const std::vector<std::tuple<int, int64_t, QString>> expected = {
        {7, 5, "15900000005"}, {3, 2, "13800000002"}, {2, 1, "13800000001"}, {0, 5, "15900000005"}};
    EXPECT_EQ(got, expected);

    MemTable noPhone;
    noPhone.addField("housechargeitemid", FieldType::Int32);
    noPhone.open();
    noPhone.append();
    noPhone.field("housechargeitemid").setInteger(1);
    noPhone.post();
    EXPECT_TRUE(ComposerTargets(mode, noPhone, {1}).empty()) << "a list without the phone column composes nothing";
    // Mode 3 looks its records up by saleid, and this table has housechargeitemid instead.
    EXPECT_TRUE(ComposerTargets(*ComposerModeOf(3), source, {1}).empty()) << "nor one without the key column";
}

// The first ASCII comma parts number from contact, so further commas stay in the contact and so do
// its blanks. A full-width comma does not part them, and the contact comes out empty. Blanks
// inside the number are dropped, and one that is too long is cut to eleven digits: 133123456789012
// gives 13312345678. A letter among the digits, too few digits or the prefix 123 makes the line be
// skipped.
TEST_F(MessagesLogic, TheNumberListTakesEachUsableLineAsWritten) {
    struct Case {
        const char* line;
        const char* mobile;   // "" when the line is skipped
        const char* contact;
    } cases[] = {
        {"13312345678,林先生", "13312345678", "林先生"},
        {"13312345678", "13312345678", ""},
        {"133 1234 5678,王", "13312345678", "王"},
        {"13312345678,张三,李四", "13312345678", "张三,李四"},
        {"13312345678，林先生", "13312345678", ""},
        {"12312345678,甲", "", ""},
        {"1331234567", "", ""},
        {"133a2345678", "", ""},
        {"133123456789012", "13312345678", ""},
        {"", "", ""},
        {"19912345678, 带空格 ", "19912345678", " 带空格 "},
    };
    QStringList lines;
    std::vector<std::pair<QString, QString>> expected;
    for (const Case& c : cases) {
        lines << QString::fromUtf8(c.line);
        // An empty mobile starts with the terminating zero, so a skipped line adds nothing to the
        // expected list.
        if (*c.mobile) expected.emplace_back(QString::fromUtf8(c.mobile), QString::fromUtf8(c.contact));
        SCOPED_TRACE(c.line);
        // Each line is parsed alone here and again together with the others below, which shows
        // that a skipped line does not disturb its neighbours.
        const auto one = ParseNumberList({QString::fromUtf8(c.line)});
        ASSERT_EQ(one.size(), *c.mobile ? 1u : 0u);
        if (!one.empty()) {
            EXPECT_EQ(one[0].mobile, QString::fromUtf8(c.mobile));
            EXPECT_EQ(one[0].contact, QString::fromUtf8(c.contact));
        }
    }
    // A duplicate stays: two identical lines queue two messages.
    lines << QStringLiteral("13312345678");
    expected.emplace_back(QStringLiteral("13312345678"), QString());
    std::vector<std::pair<QString, QString>> got;
    for (const TypedNumber& n : ParseNumberList(lines)) got.emplace_back(n.mobile, n.contact);
    EXPECT_EQ(got, expected);
    // A \r\n pair is one line break, not two, so no empty line appears between a and b.
    EXPECT_EQ(NumberBoxLines(QStringLiteral("a\r\nb\nc\rd")), (QStringList{"a", "b", "c", "d"}));
}

TEST_F(MessagesLogic, TheTypedContentIsTrimmedAndItsLinesJoined) {
    // The line breaks are removed without putting a blank in their place: the 12 raw characters
    // shrink to 6.
    const QString raw = QStringLiteral("  第一行\r\n第二行\n ");
    EXPECT_EQ(TypedSmsContent(raw), QStringLiteral("第一行第二行"));
    EXPECT_NE(raw.size(), TypedSmsContent(raw).size()) << "the counter counts the raw text, not what is queued";
    const char* expected =
        R"({"snddata0":[0,"13312345678","林先生","你好"],"snddata1":[0,"13312345678","","你好"],"loginflag":"0",)"
        R"("accountid":"2","opid":"9","sndflag":"0","sndtbid":"0","sndcnt":"2","billtype":"0","referbilltype":"4"})";
    // Typed numbers belong to no record, so each row starts with 0. A line without a contact sends
    // an empty text, which keeps the content in the fourth place.
    EXPECT_EQ(BuildTypedQueueBatches(ParseNumberList({QStringLiteral("13312345678,林先生"), QStringLiteral("13312345678")}),
                                     QStringLiteral("你好"), 2, 9)
                  .at(0)
                  .body.text(),
              expected);
}

TEST_F(MessagesLogic, TheQueueGoesInBatchesWithinTheServersCountAndBodyLimits) {
    struct Case {
        const char* name;
        int messages;
        int contentChars;  // 物 (three bytes each) a message
        std::vector<int> counts;
    } cases[] = {
        {"none", 0, 10, {}},
        {"one", 1, 10, {1}},
        {"exactly the count", 1000, 10, {1000}},
        {"one past the count", 1001, 10, {1000, 1}},
        {"1 500 short", 1500, 10, {1000, 500}},
        // About 3 050 bytes a message: 328 go into a body under 1 MB.
        {"1 000 long", 1000, 1000, {328, 328, 328, 16}},
        {"one larger than a body", 1, 400000, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TypedNumber> numbers;
        // The index is padded to eight digits, so message 42 gets 13300000042. Every number
        // differs, and a message lost, doubled or out of order would show.
        for (int i = 0; i < c.messages; ++i)
            numbers.push_back({QStringLiteral("133%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("联系人")});
        const QString content(c.contentChars, QChar(0x7269));
        const std::vector<SmsBatch> batches = BuildTypedQueueBatches(numbers, content, 2, 9);
        std::vector<int> counts;
        // Counts the messages of the batches seen so far. Each batch must begin exactly there,
        // which rules out gaps and overlaps between batches.
        int next = 0;
        for (const SmsBatch& b : batches) {
            counts.push_back(b.count);
            EXPECT_EQ(b.first, next);
            const std::string text = b.body.text();
            // A message that exceeds the limit by itself cannot be split and goes out alone:
            // 400000 characters of three bytes make 1.2 million bytes. The size is therefore
            // tested just for batches of two or more.
            if (b.count > 1) {
                EXPECT_LE(text.size(), 1000u * 1000u);
            }
            const Json body = Json::parse(text);
            EXPECT_EQ(body["sndcnt"], std::to_string(b.count));
            EXPECT_EQ(body["referbilltype"], "4");
            EXPECT_EQ(body["accountid"], "2");
            EXPECT_EQ(body["opid"], "9");
            // One key for each message plus the eight of the envelope, from loginflag to
            // referbilltype.
            EXPECT_EQ(body.size(), static_cast<size_t>(b.count) + 8);
            for (int k = 0; k < b.count; ++k) {
                // The snddata numbers start again at 0 in each batch, so k is the place within the
                // batch and next + k the place in the whole list.
                const Json& m = body["snddata" + std::to_string(k)];
                EXPECT_EQ(m[1], numbers[static_cast<size_t>(next + k)].mobile.toStdString()) << k;
            }
            next += b.count;
        }
        EXPECT_EQ(next, c.messages);
        EXPECT_EQ(counts, c.counts);
    }
    // A smaller body limit splits by size alone.
    SmsBatchLimits small;
    // The 33 rows are far below the default count limit, so a second batch can come just from the
    // 600 bytes.
    small.maxBodyBytes = 600;
    MemTable t;
    ThreeRows(t);
    for (int i = 0; i < 30; ++i) AddComposerRow(t, *ComposerModeOf(3), i, QStringLiteral("13800000009"), QStringLiteral("短信"), {});
    const std::vector<SmsBatch> batches = BuildComposerQueueBatches(t, 3, 2, 9, small);
    ASSERT_GT(batches.size(), 1u);
    int all = 0;
    for (const SmsBatch& b : batches) {
        // Holds without exception here, since every one of these short messages fits the limit by
        // itself.
        EXPECT_LE(b.body.text().size(), small.maxBodyBytes);
        all += b.count;
    }
    EXPECT_EQ(all, 33);
}

TEST_F(MessagesLogic, AQueueThatStopsHalfWaySaysHowManyWereQueuedAndKeepsTheRest) {
    EXPECT_EQ(SmsQueueResultText({1500, 1500, QString()}), QStringLiteral("加入发送队列成功！"));
    // With nothing queued the error stands alone. The sentence with both counts appears once some
    // messages went in: 1000 of 1500 leaves 500.
    EXPECT_EQ(SmsQueueResultText({0, 1500, QStringLiteral("加入发送队列失败！")}), QStringLiteral("加入发送队列失败！"));
    EXPECT_EQ(SmsQueueResultText({1000, 1500, QStringLiteral("第3条短信的手机号码不正确：1380000")}),
              QStringLiteral("已加入发送队列1000条短信，余下的500条未加入：\r\n第3条短信的手机号码不正确：1380000"));
    // The box loses the lines of the numbers queued, and keeps the unusable lines and the rest.
    const QStringList lines{QStringLiteral("13312345671"), QStringLiteral("12345"), QStringLiteral("13312345672,甲"),
                            QString(), QStringLiteral("13312345673")};
    const std::vector<TypedNumber> numbers = ParseNumberList(lines);
    ASSERT_EQ(numbers.size(), 3u);
    // The 2 counts usable numbers, not lines: they came from the first and third lines, so those
    // two go. Cutting the first two lines instead would lose "12345" and keep a number already
    // queued, which would then be sent twice.
    EXPECT_EQ(LinesNotQueued(lines, numbers, 2), (QStringList{"12345", "", "13312345673"}));
    EXPECT_EQ(LinesNotQueued(lines, numbers, 0), lines);
    // Even with every number queued, the lines that gave no number stay in the box for the user to
    // correct.
    EXPECT_EQ(LinesNotQueued(lines, numbers, 3), (QStringList{"12345", ""}));
}

TEST_F(MessagesLogic, TheSettingsSaveQuotesEveryTextAndSendsEveryField) {
    SmsCfgValues v;
    v.sendType = 2;
    v.defaultTemplet = 0;
    v.webName = QStringLiteral("o'neil");
    v.webPwd = QStringLiteral("p'w");
    v.templets = {QStringLiteral("<门牌号>'s"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                  QStringLiteral("e"), QStringLiteral("f")};
    // The insert pairs columns and values by position, so this list and SmsCfgInsertValues must
    // keep the same order of ten fields. A new setting has to be added at the same place in both,
    // and in SmsCfgUpdateSet.
    EXPECT_EQ(SmsCfgFieldList(),
              QStringLiteral("sendtype,defaulttemplet,webname,webpwd,templet1,templet2,templet3,templet4,templet5,templet6"));
    // The two numbers go bare and the texts in quotes, with each inner apostrophe doubled: o'neil
    // becomes 'o''neil'.
    EXPECT_EQ(SmsCfgInsertValues(v), QStringLiteral("2,0,'o''neil','p''w','<门牌号>''s','b','c','d','e','f'"));
    EXPECT_EQ(SmsCfgUpdateSet(v),
              QStringLiteral("sendtype=2,defaulttemplet=0,webname='o''neil',webpwd='p''w',templet1='<门牌号>''s',"
                             "templet2='b',templet3='c',templet4='d',templet5='e',templet6='f'"));
}

TEST_F(MessagesLogic, ALoadedRowGivesItsValuesAndNullsCountAsZero) {
    MemTable t;
    t.addField("smsconfigid", FieldType::Int32);
    t.addField("sendtype", FieldType::Int32);
    t.addField("defaulttemplet", FieldType::Int32);
    t.addField("webname", FieldType::WideString, 50);
    t.addField("templet1", FieldType::WideMemo);
    t.open();
    // Key 0 stands for no stored row, so a loaded row needs a key other than 0 to be updated.
    EXPECT_EQ(SmsCfgKey(t), 0) << "an empty table: the save inserts";
    t.append();
    t.field("smsconfigid").setInteger(7);
    t.field("webname").setString("acc");
    t.field("templet1").setString("T1");
    t.post();
    const SmsCfgValues v = SmsCfgFromTable(t);
    EXPECT_EQ(SmsCfgKey(t), 7);
    // The column exists but was never set in this row, so its null reads as 0.
    EXPECT_EQ(v.sendType, 0);
    EXPECT_EQ(v.webName, QStringLiteral("acc"));
    EXPECT_EQ(v.templets[0], QStringLiteral("T1"));
    // This table has no webpwd column at all, and the value is then an empty text instead of a
    // failure.
    EXPECT_EQ(v.webPwd, QString());
}

}  // namespace
