// Session globals, reply reading and the client identity texts.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "client/core/session/ClientIdentity.h"
#include "client/core/session/Globals.h"
#include "client/core/requests/ReplyReader.h"
#include "client/core/requests/Requests.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/platform/widgets/grid/GridHelpers.h"

using namespace qv;

// Checks the parts that other client code builds on: name tables and texts held in globals, the
// reading of server replies, the request envelope, and the texts that identify the client machine.
// Replies are read in two steps: the result object is first found in the JSON text, then single
// members are taken from it as text or as a whole number. Several tests write to session globals
// such as the account or the web address, so they set what they need before they use it.
TEST(Globals, NameTablesExistBeforeStartUp) {
    ASSERT_EQ(ChargeFlagNames.size(), 6);
    EXPECT_EQ(ChargeFlagNames[5], QStringLiteral("公摊能耗类"));
    ASSERT_EQ(CycleFlagNames.size(), 12);
    EXPECT_EQ(CycleFlagNames[10], QStringLiteral("平方"));
    EXPECT_EQ(CycleFlagNames[11], QStringLiteral("其它"));
    ASSERT_EQ(GtFlagNames.size(), 2);
    EXPECT_EQ(GtFlagNames[1], QStringLiteral("按面积公摊"));
}

TEST(Globals, ConnectionDefinitionNamesShareOneNewGuidPerRun) {
    InitGlobalTexts();
    // Copies, not references: the second InitGlobalTexts() below replaces the globals, and the old
    // names are needed for comparison.
    const QString con = gConDefConCfg, grid = gConDefGridCfg, print = gConDefPrintCfg;
    const QRegularExpression form(QStringLiteral(R"(^\{[0-9A-F-]{36}\}_Pool_Clt_(ConCfg|GridCfg|PrintCfg)_22\.2$)"));
    EXPECT_TRUE(form.match(con).hasMatch()) << con.toStdString();
    EXPECT_TRUE(form.match(grid).hasMatch()) << grid.toStdString();
    // 38 characters are the GUID with its braces (36 + 2), the part the three names share within
    // one initialisation.
    EXPECT_EQ(con.left(38), grid.left(38));
    EXPECT_EQ(con.left(38), print.left(38));
    InitGlobalTexts();
    EXPECT_NE(con.left(38), gConDefConCfg.left(38));
    EXPECT_EQ(gTextLoading, QStringLiteral("正在加载数据，请稍候......"));
    EXPECT_EQ(gTextExiting, QStringLiteral("正在退出系统，请稍候......"));
    EXPECT_EQ(gNoDataText, QStringLiteral("提示：当前没有可显示的数据！"));
    EXPECT_EQ(gNoDataText, GridNoDataText());  // the grids' empty text, not a copy of it
}

TEST(Globals, BaseUrlOfTheDefaultServer) {
    SetStartupDefaults();
    EXPECT_EQ(BuildBaseUrl(gServerHost, gServerPort),
              QStringLiteral("http://127.0.0.1:6222/QRVSrv/22.2/TServerMethods1/"));
}

TEST(Replies, ResultObjectIsElementZeroOfTheFirstMembersArray) {
    struct Case {
        const char* reply;
        bool found;
    };
    // The name of the first member does not matter, but its value must be an array whose element 0
    // is an object. In the second case "anything" is used, and the "result" after it, which holds
    // a number, is ignored.
    const Case cases[] = {
        {R"({"result":[{"msg":""}]})", true},
        {R"({"anything":[{"msg":"x"},{"msg":"y"}],"result":[1]})", true},
        {R"({"result":[]})", false},
        {R"({"result":{"msg":""}})", false},
        {R"({"result":["msg"]})", false},
        {R"([{"msg":""}])", false},
        {R"({})", false},
        {"<html>502 Bad Gateway</html>", false},
        {"", false},
        // The whole text must be JSON, also after the result object.
        {R"({"result":[{"msg":""}],"x":[1,}])", false},
        {R"({"result":[{"msg":""}]} trailing)", false},
        {R"({"result":[{"msg":"","o":{"a":[1,-2,3.5,true,null]}}]})", true},
    };
    for (const Case& c : cases) EXPECT_EQ(FindResultObject(c.reply).has_value(), c.found) << c.reply;
    EXPECT_EQ(*ResultText(*FindResultObject(R"({"a":[{"msg":"x"},{"msg":"y"}]})"), "msg"), QStringLiteral("x"));
}

TEST(Replies, EscapedAndPlainNonAsciiReadTheSame) {
    const auto escaped = FindResultObject(R"({"result":[{"msg":"\u95e8\u724c\u53f7"}]})");
    const auto plain = FindResultObject("{\"result\":[{\"msg\":\"门牌号\"}]}");
    ASSERT_TRUE(escaped && plain);
    EXPECT_EQ(*ResultText(*escaped, "msg"), QStringLiteral("门牌号"));
    EXPECT_EQ(*ResultText(*plain, "msg"), QStringLiteral("门牌号"));
}

// A read's rows are taken out of the reply's text in place when they carry no escapes; the
// object then holds the other members only. With escapes (or anything but a string) the member
// stays in the object and nothing is given in place.
TEST(Replies, TheRowsOfAReadAreReadInPlace) {
    // A view is expected for the first case alone. The others hold an escape, a number, or no such
    // member, and just the first two of those keep "datacontent" in the object.
    struct Case {
        std::string reply;
        std::string inPlace;  // expected view, "" for none
        bool kept;            // "datacontent" still in the object
    };
    const Case cases[] = {
        {R"({"result":[{"datacontent":"eyJhIjoxfQ==","datapage":"1","datacount":"5"}]})", "eyJhIjoxfQ==", false},
        {R"({"result":[{"datacontent":"ab\/cd","msg":""}]})", "", true},
        {R"({"result":[{"datacontent":12}]})", "", true},
        {R"({"result":[{"msg":"x"}]})", "", false},
    };
    for (const Case& c : cases) {
        // Starts with a leftover value, so a reader that forgets to reset the view when there is
        // nothing in place is caught.
        std::string_view view = "stale";
        const auto r = ReadResultObject(c.reply, "datacontent", &view);
        ASSERT_TRUE(r) << c.reply;
        EXPECT_EQ(std::string(view), c.inPlace) << c.reply;
        if (!c.inPlace.empty()) {
            // The view must point inside the reply's own buffer, which proves that nothing was
            // copied. It also means the reply has to outlive the view.
            EXPECT_TRUE(view.data() > c.reply.data() && view.data() < c.reply.data() + c.reply.size());
        }
        EXPECT_EQ(r->contains("datacontent"), c.kept) << c.reply;
        EXPECT_EQ(ResultInt(*r, "datacount").value_or(-1), c.inPlace.empty() ? -1 : 5) << c.reply;
    }
    // The view argument may be null. The member is then read from the object, where the escape
    // "\/" has become a plain slash.
    EXPECT_EQ(*ResultText(*ReadResultObject(cases[1].reply, "datacontent", nullptr), "datacontent"),
              QStringLiteral("ab/cd"));
    // A broken text gives nothing, and no view into it.
    std::string_view view = "stale";
    // The rows are complete here and the text breaks off after them, so a view may have been found
    // already; it still has to be empty after the failure.
    EXPECT_FALSE(ReadResultObject(R"({"result":[{"datacontent":"eyJh"}],)", "datacontent", &view));
    EXPECT_TRUE(view.empty());
}

TEST(Replies, WholeNumbersAsTextOrJson) {
    // Fractions are refused rather than rounded, both as text ("1.5") and as a number (2.5).
    // Blanks around a number are accepted, so " 3 " gives 3.
    const auto r = FindResultObject(R"({"r":[{"a":"12","b":7,"c":"1.5","d":"x","e":2.5,"f":" 3 "}]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(ResultInt(*r, "a"), 12);
    EXPECT_EQ(ResultInt(*r, "b"), 7);
    EXPECT_FALSE(ResultInt(*r, "c"));
    EXPECT_FALSE(ResultInt(*r, "d"));
    EXPECT_FALSE(ResultInt(*r, "e"));
    EXPECT_EQ(ResultInt(*r, "f"), 3);
    EXPECT_FALSE(ResultInt(*r, "missing"));
}

TEST(Replies, EnvelopeMembersComeFirstAsStrings) {
    gAccountId = 3;
    gOperatorId = 17;
    RequestBody b = RequestBody::Envelope();
    // The number 0 is sent as the string "0". The doubled quote passes through unchanged: add()
    // does JSON text, and SQL quoting has to be done before it.
    b.add("flag", 0).add("tablename", QStringLiteral("v_aa_houseList a")).add("condition", QStringLiteral("name='它''s'"));
    EXPECT_EQ(b.text(),
              "{\"loginflag\":\"0\",\"accountid\":\"3\",\"opid\":\"17\",\"flag\":\"0\",\"tablename\":\"v_aa_houseList "
              "a\",\"condition\":\"name='它''s'\"}");
    // Put back to 0 because later envelopes would otherwise carry this account and operator.
    gAccountId = 0;
    gOperatorId = 0;
}

TEST(Identity, IpMarkerReading) {
    EXPECT_EQ(TextAfterIpMarker(QStringLiteral("ip:203.0.113.7")), QStringLiteral("203.0.113.7"));
    EXPECT_EQ(TextAfterIpMarker(QStringLiteral("your ip:1.2.3.4\r\n")), QStringLiteral("1.2.3.4\r\n"));
    // The first marker counts, and everything after it is returned, including a second marker or a
    // line end.
    EXPECT_EQ(TextAfterIpMarker(QStringLiteral("ip:a ip:b")), QStringLiteral("a ip:b"));
    EXPECT_EQ(TextAfterIpMarker(QStringLiteral("no address")), QString());
}

TEST(Identity, AccountLookupPathEncodesTheNameAsUtf8) {
    gServerAccount.clear();
    EXPECT_EQ(WanIpLookupPath(), QStringLiteral("/api/getmywanip.php"));
    // The name has a blank and an ampersand on purpose. They must become %20 and %26, since a bare
    // & would start a new query parameter.
    gServerAccount = QStringLiteral("物业 A&B");
    EXPECT_EQ(WanIpLookupPath(), QStringLiteral("/api/getwanip.php?type=2&softid=22&version=22.2&accountname="
                                                "%E7%89%A9%E4%B8%9A%20A%26B"));
    gServerAccount.clear();
}

TEST(Identity, WithoutTheMakersAddressLookupsFailAtOnce) {
    gMakerWebUrl.clear();
    // Without an address the two lookups differ: this one returns a failure text for display, the
    // other an empty string.
    EXPECT_EQ(GetWanIp(), QStringLiteral("获取外网IP失败"));
    EXPECT_EQ(GetDemoServerIp(), QString());
}

TEST(Identity, VersionAndMachineTexts) {
    // The fourth number is padded to at least four digits, so 5 becomes 0005, while 12345 is not
    // cut.
    EXPECT_EQ(FormatExeVersion(22, 2, 0, 5), QStringLiteral("22.2.0.0005"));
    EXPECT_EQ(FormatExeVersion(1, 0, 3, 12345), QStringLiteral("1.0.3.12345"));
    EXPECT_TRUE(GetExeVersion().startsWith(QStringLiteral("22.2.0.")));
    const QString mac = GetMacAddress();
    // A machine may have no usable network adapter, so an empty address is accepted and only a
    // filled one is checked for its form.
    if (!mac.isEmpty()) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{2}(-[0-9A-F]{2}){5}$")).match(mac).hasMatch())
            << mac.toStdString();
    }
    gClientBuild = 2021062601;
    // The text begins with '@', which makes part 0 empty; the remaining four parts follow from
    // index 1.
    const QStringList parts = GetMachineText().split(u'@');
    ASSERT_EQ(parts.size(), 5) << GetMachineText().toStdString();
    EXPECT_EQ(parts[0], QString());
    EXPECT_EQ(parts[1], GetLocalHostName());
    EXPECT_TRUE(parts[3].contains(QStringLiteral("-bit Edition")));
    EXPECT_EQ(parts[4], GetExeVersion() + QStringLiteral("(Build2021062601)"));
    gMakerWebUrl.clear();
    EXPECT_TRUE(GetClientAddressText().endsWith(QStringLiteral("[获取外网IP失败]")));
}

TEST(WindowHelpers, FileSizeLimit) {
    // The limit is 51200 KB, that is 50 MB, and is itself allowed.
    EXPECT_TRUE(IsFileSizeAllowed(51200));
    EXPECT_FALSE(IsFileSizeAllowed(51201));
    // Integer division drops the rest: 52429823 / 1024 gives 51200, so a file up to 1023 bytes
    // above 50 MB still passes. One byte more gives 51201, and the next line tests 51202.
    EXPECT_TRUE(IsFileSizeAllowed(static_cast<int>(52429823LL / 1024)));
    EXPECT_FALSE(IsFileSizeAllowed(static_cast<int>(52429824LL / 1024 + 1)));
}
