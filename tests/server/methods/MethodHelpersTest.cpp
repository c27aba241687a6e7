// Reading the numbered detail blocks, the names a client may give for stored files, the reply
// text, and the request body a method's context owns.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "server/methods/DetailBlocks.h"
#include "server/methods/FileNames.h"
#include "server/methods/Dispatcher.h"
#include "server/storage/Store.h"
#include "tests/server/support/TempDir.h"

using namespace qv;
using namespace qv::server;

// The digit after detailtbname, insertcnt, editcnt and delcnt is the block's, but the digit after
// insertdata, editdata and deldata counts rows through the whole request. Block 0 has two edits,
// so it takes editdata0 and editdata1 and block 1 starts at editdata2. Block 0 has no inserts, so
// insertdata0 already belongs to block 1.
TEST(DetailBlocksTest, RowNumbersRunOnAcrossBlocks) {
    Json b = Json::parse(R"({
        "detailtbname0":"xt_accountset","insertcnt0":"0","editcnt0":"2",
        "editdata0":["cfgvalues='1'","accountsetid=3","accountsetid=0","accountsetid=3"],
        "editdata1":["cfgvalues='2'","accountsetid=4","accountsetid=0","accountsetid=4"],
        "delcnt0":"1","deldata0":["accountsetid=9"],
        "detailtbname1":"xt_billconfig","insertcnt1":"1",
        "insertdata0":["billtype,billmark","'收据','SK'","billconfigid=0","","billconfigid"],
        "editcnt1":"1","editdata2":["billmark='SJ'","billconfigid=1","billconfigid=0","billconfigid=1"],
        "delcnt1":"0"})");
    std::vector<DetailBlock> blocks;
    ASSERT_TRUE(ReadDetailBlocks(b, 2, &blocks).ok());
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].table, "xt_accountset");
    ASSERT_EQ(blocks[0].edits.size(), 2u);
    EXPECT_EQ(blocks[0].edits[1].set, "cfgvalues='2'");
    EXPECT_EQ(blocks[0].deletes, (std::vector<std::string>{"accountsetid=9"}));
    ASSERT_EQ(blocks[1].inserts.size(), 1u);
    EXPECT_EQ(blocks[1].inserts[0].values, "'收据','SK'");
    ASSERT_EQ(blocks[1].edits.size(), 1u);
    EXPECT_EQ(blocks[1].edits[0].row, "billconfigid=1") << "block 1's first edit is editdata2";

    // Each round drops one member: a row of block 1, the table of block 1, a count of block 0. The
    // refusal must name it, and the output stays empty even where block 0 is complete, so a caller
    // never sees half a request.
    for (const char* broken : {"editdata2", "detailtbname1", "delcnt0"}) {
        Json copy = b;
        copy.erase(broken);
        std::vector<DetailBlock> out;
        Status s = ReadDetailBlocks(copy, 2, &out);
        EXPECT_FALSE(s.ok()) << broken;
        EXPECT_NE(s.message().find(broken), std::string::npos) << s.message();
        EXPECT_TRUE(out.empty());
    }
    // An edit row that holds only its SET text lacks the row key, and that one short row refuses
    // the whole request.
    Json shortRow = b;
    shortRow["editdata1"] = Json::array({"cfgvalues='2'"});
    std::vector<DetailBlock> out;
    EXPECT_FALSE(ReadDetailBlocks(shortRow, 2, &out).ok());
}

// Letter case and surrounding blanks are ignored, so " AccountSetId = 12 " gives 12. The digits
// must end the text, so "accountsetid=5 or 1=1" is refused as a whole instead of being read as 5.
TEST(DetailBlocksTest, RowKeysAreKeyEqualsNumberOnly) {
    struct Case {
        const char* text;
        bool ok;
        int64_t id;
    } cases[] = {
        {"accountsetid=5", true, 5}, {" AccountSetId = 12 ", true, 12}, {"accountsetid=5 or 1=1", false, 0},
        {"accountsetid=5=5", false, 0}, {"cfgkey=5", false, 0}, {"accountsetid=", false, 0},
        {"accountsetid='5'", false, 0}, {"5", false, 0},
    };
    for (const auto& c : cases) {
        int64_t id = 0;
        EXPECT_EQ(ParseRowKey(c.text, "accountsetid", &id).ok(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(id, c.id) << c.text;
        }
    }
}

TEST(FileNamesTest, BackupNamesAndPlainNames) {
    const DateTime t = DateTime::fromParts(2021, 6, 26, 14, 3, 9);
    // The date parts are padded to fourteen digits, so hour 14, minute 3, second 9 ends in 140309;
    // the optional third argument is appended as "_3".
    EXPECT_EQ(BackupFileName(1, t), "1_20210626140309.bak");
    EXPECT_EQ(BackupFileName(12, t, 3), "12_20210626140309_3.bak");
    struct Case {
        const char* name;
        int64_t account;  // 0: not a backup name
    } backups[] = {
        {"1_20210626140309.bak", 1},        {"backup/1_20210626140309.bak", 1}, {"backup\\7_20210626140309_2.bak", 7},
        {"../1_20210626140309.bak", 0},     {"backup/../1_20210626140309.bak", 0}, {"x/1_20210626140309.bak", 0},
        {"1_2021062614030.bak", 0},         {"1_20210626140309.db", 0},         {"1_20210626140309_.bak", 0},
        {"_20210626140309.bak", 0},         {"1_20210626140309.bak/", 0},       {"", 0},
        {"backup/backup/1_20210626140309.bak", 0},
    };
    // An empty optional becomes 0 here, so the refused names can share one column with the account
    // numbers. One leading "backup" folder is accepted with either slash; a second one, another
    // folder or ".." is not.
    for (const auto& c : backups) {
        auto a = BackupAccountOf(c.name);
        EXPECT_EQ(a.value_or(0), c.account) << c.name;
    }
    // A device name is reserved only as the whole part before the first dot, in either letter
    // case: "con" fails, while "CONTROL.fr3", "com10.fr3" and "a.con" pass.
    for (const char* ok : {"ss_receipt1.fr3", "收据样式.fr3", "a b.fr3", "CONTROL.fr3", "com10.fr3", "lpt.fr3", "NULL",
                           "a.con", "{0A1B2C3D-0000-4000-8000-00000000000A}.jpg"})
        EXPECT_TRUE(IsPlainFileName(ok)) << ok;
    // Besides any folder part, every name a Windows workstation could not store under.
    for (const char* bad : {"", "../x.fr3", "a/b.fr3", "a\\b.fr3", "C:x.fr3", ".hidden", "x..fr3", "a\nb", "CON", "con",
                            "Con.fr3", "PRN.txt", "aux", "NUL.tar.gz", "COM1", "com9.fr3", "LPT1", "lpt3.fr3", "CON .fr3",
                            "COM\xC2\xB9.fr3", "CONIN$", "a*.fr3", "a?.fr3", "a\"b.fr3", "a<b", "a>b", "a|b", "name.",
                            "name ", "{0A1B2C3D-0000-4000-8000-00000000000A}.j?g"})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
}

// The reply text is the JSON library's own (ASCII, \u escapes, bad UTF-8 replaced) byte for byte,
// with the plain texts copied at once.
TEST(ReplyTextTest, IsTheLibrarysTextToTheByte) {
    // The bytes 0xFF and 0xFE never occur in valid UTF-8. The JSON library's default dump throws
    // on them, so the expected text has to be made with the replace handler.
    const std::string badUtf8 = std::string("ab\xff\xfe") + "c";
    std::string longPlain;
    // The text is built only from letters, digits, "+" and "/", none of which JSON has to escape,
    // and it grows past 200 KB to count as long.
    for (int i = 0; longPlain.size() < 200 * 1024; ++i) longPlain += "QUJD+/" + std::to_string(i);
    const std::vector<Json> objects = {
        Json::object(),
        Json::parse(R"({"msg":"","datacontent":"eyJWZXJzaW9uIjoxfQ==","datapage":"1","datacount":"5"})"),
        Json::parse(R"({"msg":"登录已失效，请重新登录！","myresult":"2"})"),
        Json::parse(R"({"a\"b":"quote \" and back\\slash / slash","ctl":"tab\tnew\nline\u0001\u007f"})"),
        Json::parse(R"({"n":12,"f":1.5,"t":true,"z":null,"arr":[1,"二",{"x":"y"}],"o":{"k":"值"}})"),
        Json::parse(R"({"emoji":"😀 ok","mixed":"plain then 中文"})"),
        Json{{"bad", badUtf8}, {"key" + badUtf8, "v"}},
        // A whole read's rows first (taken over as the reply's buffer), then the short members.
        Json{{"datacontent", longPlain}, {"datapage", "1"}, {"datacount", 7}, {"msg", "说明"}},
        Json{{"datacontent", longPlain}},
        // Long but not plain, or not first: copied as any text.
        Json{{"datacontent", longPlain + "\"" + badUtf8}, {"msg", ""}},
        Json{{"a", "x"}, {"datacontent", longPlain}},
    };
    for (const Json& o : objects) {
        SCOPED_TRACE(o.dump(-1, ' ', true, Json::error_handler_t::replace).substr(0, 200));
        Json reply = Json::object();
        reply["result"] = Json::array({o});
        const std::string expected = reply.dump(-1, ' ', true, Json::error_handler_t::replace);
        EXPECT_EQ(Dispatcher::ReplyText(o), expected);
        // A copy is moved from, because o is still needed whole; the reply built from a value
        // given away must equal the one built from a value that is kept.
        Json taken = o;
        EXPECT_EQ(Dispatcher::ReplyText(std::move(taken)), expected);
    }
    // Anything but an object answers an empty one.
    EXPECT_EQ(Dispatcher::ReplyText(Json::array({1, 2})), "{\"result\":[{}]}");
    EXPECT_EQ(Dispatcher::ReplyText(Json("x")), "{\"result\":[{}]}");
}

// The context owns the body: a member moved out, or the whole body, is never read afterwards as
// an emptied value by mistake.
TEST(MethodContextTest, WhatWasTakenOutOfTheBodyIsNotReadAgain) {
    // Declared first and so destroyed last: the store is closed before its directory goes.
    qv::test::TempDir dir;
    std::unique_ptr<Store> store;
    ASSERT_TRUE(Store::Open({dir.path(), {}, std::string("pw")}, &store).ok());
    SessionManager sessions(store->system(), store->settings());
    LoginThrottle throttle(5, std::chrono::seconds(60));
    Services services{*store, sessions, throttle};

    MethodContext ctx(services, Json::parse(R"({"filedata":"QUJD","name":"x","n":"7"})"));
    EXPECT_EQ(ctx.take("filedata"), "QUJD");
    EXPECT_THROW(ctx.str("filedata"), std::logic_error);
    EXPECT_THROW(ctx.has("filedata"), std::logic_error);
    EXPECT_THROW(ctx.take("filedata"), std::logic_error);
    // Once a single member has been taken, the whole body is refused too, since it would show that
    // member emptied.
    EXPECT_THROW(ctx.body(), std::logic_error);
    EXPECT_THROW(ctx.takeBody(), std::logic_error);
    // The other members read as they came.
    EXPECT_EQ(ctx.str("name"), "x");
    EXPECT_EQ(ctx.integer("n"), 7);

    // A new context is needed here, as the first one no longer gives out its body.
    MethodContext whole(services, Json::parse(R"({"rows":"1"})"));
    EXPECT_EQ(whole.body()["rows"], "1");
    const Json taken = whole.takeBody();
    EXPECT_EQ(taken["rows"], "1");
    // "other" was never in the body, yet it throws as well: after takeBody the context can't tell
    // an absent member from a lost one, so it answers for neither.
    for (const char* member : {"rows", "other"}) {
        EXPECT_THROW(whole.str(member), std::logic_error) << member;
        EXPECT_THROW(whole.integer(member), std::logic_error) << member;
    }
    EXPECT_THROW(whole.body(), std::logic_error);
}
