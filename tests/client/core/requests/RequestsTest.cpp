// The request layer and the shared special requests against a loopback server
// that answers with the reply forms the failure table names.
#include <gtest/gtest.h>

#include "client/core/requests/BillRequests.h"
#include "client/core/session/ClientIdentity.h"
#include "common/DatasetStream.h"
#include "tests/support/client/FakeServer.h"
#include "client/core/session/Globals.h"
#include "common/MemTable.h"
#include "client/core/requests/Requests.h"

using namespace qv;

namespace {

// Parses the recorded body, so tests can check single members without depending on the full text.
Json Body(const RecordedRequest& r) { return Json::parse(r.body); }

// Returns the member names in document order. Comparing this list checks the order of a request's
// members, which a lookup by name would not.
std::vector<std::string> Keys(const Json& j) {
    std::vector<std::string> k;
    for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
    return k;
}

// Builds a reply table with the real encoder, so the client decodes what a server would send. Ids
// start at 1. With rows = 0 the result is still an encoded table with two fields and no rows,
// which is different from an empty string.
std::string Datacontent(int rows) {
    MemTable t;
    t.addField("houseid", FieldType::Int32);
    t.addField("name", FieldType::WideString, 40);
    t.open();
    for (int i = 0; i < rows; ++i) {
        t.append();
        t.field("houseid").setInteger(i + 1);
        t.field("name").setString("业主" + std::to_string(i + 1));
        t.post();
    }
    return EncodeDatacontent(t);
}

// Each test gets its own server, client and destination table, but the session values are globals
// shared by the whole process, so they are set before and reset after every test.
class Requests : public ::testing::Test {
protected:
    void SetUp() override {
        // The base address ends with a slash because the method name is appended to it directly.
        gBaseUrl = QString::fromStdString(server.url("/QRVSrv/22.2/TServerMethods1/"));
        gAccountId = 1;
        gOperatorId = 2;
        // The value -1 is neither a real count nor the 0 left by a failure, so a test can tell
        // "not touched" from "reset".
        gPageCount = gRowCount = -1;
    }
    void TearDown() override {
        gBaseUrl.clear();
        gAccountId = gOperatorId = 0;
    }
    // Changes just the base address, so the same calls run into a failed connection instead of a
    // bad reply.
    void pointAtClosedPort() {
        gBaseUrl = QStringLiteral("http://127.0.0.1:%1/QRVSrv/22.2/TServerMethods1/").arg(ClosedPort());
    }
    FakeServer server;
    HttpClient http;
    MemTable dest;
};

// The reply gives datapage as a string and datacount as a number on purpose: both forms must be
// read.
TEST_F(Requests, GetPackDataSendsItsMembersInOrder) {
    server.reply("/QRVSrv/22.2/TServerMethods1/AA_GetPackData/",
                 R"({"result":[{"datacontent":")" + Datacontent(2) + R"(","datapage":"3","datacount":250}]})");
    GetPackData(dest, http, 1, QStringLiteral("v_aa_houseList a"), QStringLiteral("*"), QStringLiteral("houseid asc"),
                2, QStringLiteral("name like '%O''Brien%'"));
    const RecordedRequest q = server.last();
    EXPECT_EQ(q.path, "/QRVSrv/22.2/TServerMethods1/AA_GetPackData/");
    const Json b = Body(q);
    // Numbers travel as strings, and the condition is sent as it was passed, with its doubled
    // quote intact.
    EXPECT_EQ(Keys(b), (std::vector<std::string>{"loginflag", "accountid", "opid", "flag", "tablename", "fldname",
                                                  "sort", "curpage", "condition"}));
    EXPECT_EQ(b["accountid"], "1");
    EXPECT_EQ(b["curpage"], "2");
    EXPECT_EQ(b["condition"], "name like '%O''Brien%'");
    ASSERT_TRUE(dest.isOpen());
    EXPECT_EQ(dest.recordCount(), 2);
    // Loading leaves the cursor on the first row, index 0.
    EXPECT_EQ(dest.recNo(), 0);
    EXPECT_EQ(gPageCount, 3);
    EXPECT_EQ(gRowCount, 250);
}

// Shows how far a partly usable reply gets. The table is taken first, then the page count, then
// the row count, and whatever follows a failed step stays 0.
TEST_F(Requests, GetPackDataFailureForms) {
    struct Case {
        const char* name;
        std::string reply;
        bool open;
        int pages, rows;
    };
    const std::string two = Datacontent(2);
    // The two numeric cases show the order. With datapage "x" the table opens but both counts are
    // 0, although datacount is a valid 2. With datacount "?" the page count 1 is kept and just the
    // row count is 0. An encoded table without rows opens, while an empty datacontent leaves the
    // table closed.
    const Case cases[] = {
        {"empty datacontent", R"({"result":[{"datacontent":"","datapage":"1","datacount":"0"}]})", false, 0, 0},
        {"missing datacontent", R"({"result":[{"datapage":"1","datacount":"0"}]})", false, 0, 0},
        {"zero-row table", R"({"result":[{"datacontent":")" + Datacontent(0) + R"(","datapage":"0","datacount":"0"}]})",
         true, 0, 0},
        {"bad base64", R"({"result":[{"datacontent":"@@@","datapage":"1","datacount":"2"}]})", false, 0, 0},
        {"datapage not numeric", R"({"result":[{"datacontent":")" + two + R"(","datapage":"x","datacount":"2"}]})",
         true, 0, 0},
        {"datacount not numeric", R"({"result":[{"datacontent":")" + two + R"(","datapage":"1","datacount":"?"}]})",
         true, 1, 0},
        {"not json", "<html>500</html>", false, 0, 0},
        {"wrong shape", R"({"result":{"datacontent":""}})", false, 0, 0},
    };
    for (const Case& c : cases) {
        server.reply("/QRVSrv/22.2/TServerMethods1/AA_GetPackData/", c.reply);
        // Reset for each case, so that an expected 0 proves the call wrote it. The table is
        // deliberately not reset: the bad base64 case follows one that opened it and must close it
        // again.
        gPageCount = gRowCount = -1;
        GetPackData(dest, http, 0, QStringLiteral("aa_department"), QStringLiteral("*"), QStringLiteral("name asc"), 1,
                    QString());
        EXPECT_EQ(dest.isOpen(), c.open) << c.name;
        if (c.open && std::string(c.name) == "zero-row table") {
            EXPECT_EQ(dest.recordCount(), 0);
        }
        EXPECT_EQ(gPageCount, c.pages) << c.name;
        EXPECT_EQ(gRowCount, c.rows) << c.name;
    }
}

// The first call opens the table, so that finding it closed afterwards is the effect of the failed
// second call and not its initial state.
TEST_F(Requests, GetPackDataAgainstAStoppedServerLeavesTheTableClosed) {
    server.reply("/QRVSrv/22.2/TServerMethods1/AA_GetPackData/",
                 R"({"result":[{"datacontent":")" + Datacontent(1) + R"(","datapage":"1","datacount":"1"}]})");
    GetPackData(dest, http, 0, QStringLiteral("t"), QStringLiteral("*"), QString(), 1, QString());
    ASSERT_TRUE(dest.isOpen());
    pointAtClosedPort();
    GetPackData(dest, http, 0, QStringLiteral("t"), QStringLiteral("*"), QString(), 1, QString());
    EXPECT_FALSE(dest.isOpen());
    EXPECT_EQ(gPageCount, 0);
    EXPECT_EQ(gRowCount, 0);
}

// A successful insert makes two requests: the insert itself, then a read of the single new row
// through the id in mytbid. With mytbid 42 and key departmentid, the read uses the condition
// departmentid=42.
TEST_F(Requests, InsertDataReloadsTheNewRowByItsKey) {
    server.reply("/QRVSrv/22.2/TServerMethods1/AA_Insert1/", R"({"result":[{"msg":"","mytbid":"42"}]})");
    server.reply("/QRVSrv/22.2/TServerMethods1/AA_GetPackData/",
                 R"({"result":[{"datacontent":")" + Datacontent(1) + R"(","datapage":"1","datacount":"1"}]})");
    const QString msg = InsertData(1, dest, http, QStringLiteral("aa_department"), QStringLiteral("name,useflag"),
                                   QStringLiteral("'东区',0"), QStringLiteral("name='东区'"), QStringLiteral("名称"),
                                   QStringLiteral("departmentid"), 0, 0, 0, QStringLiteral("aa_department"));
    // An empty text means success; anything else is a message for the user.
    EXPECT_EQ(msg, QString());
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    const Json ins = Body(reqs[0]);
    EXPECT_EQ(Keys(ins), (std::vector<std::string>{"loginflag", "accountid", "opid", "tbname", "fldname", "fldcontent",
                                                    "condition", "repeat", "tbid", "billflag", "billid", "referbillid"}));
    EXPECT_EQ(ins["fldcontent"], "'东区',0");
    // The caller does not pass the reload's sort, flag or page: the sort comes from the key name
    // plus " asc", and the other two are fixed at 0 and 1.
    const Json reload = Body(reqs[1]);
    EXPECT_EQ(reload["tablename"], "aa_department");
    EXPECT_EQ(reload["fldname"], "*");
    EXPECT_EQ(reload["sort"], "departmentid asc");
    EXPECT_EQ(reload["condition"], "departmentid=42");
    EXPECT_EQ(reload["flag"], "0");
    EXPECT_EQ(reload["curpage"], "1");
    EXPECT_TRUE(dest.isOpen());
}

// The reload needs both an empty msg and a usable number in mytbid. If the id is absent or not
// numeric, the insert still counts as successful but nothing is read back. If msg itself is
// absent, the default failure text is returned even when an id is present.
TEST_F(Requests, InsertDataResults) {
    struct Case {
        const char* reply;
        const char* msg;
        size_t requests;  // 2 when it reloaded
    };
    const Case cases[] = {
        {R"({"result":[{"msg":"名称【东区】已存在！","mytbid":"0"}]})", "名称【东区】已存在！", 1},
        {R"({"result":[{"msg":""}]})", "", 1},
        {R"({"result":[{"msg":"","mytbid":"abc"}]})", "", 1},
        {R"({"result":[{"mytbid":"5"}]})", "保存失败！", 1},
        {R"({"result":[]})", "保存失败！", 1},
    };
    for (const Case& c : cases) {
        // Forgets the requests of the previous case, so the size checked below counts this case
        // alone.
        server.clear();
        server.reply("/QRVSrv/22.2/TServerMethods1/AA_Insert1/", c.reply);
        const QString msg = InsertData(1, dest, http, QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("1"),
                                       QString(), QString(), QStringLiteral("tid"), 0, 0, 0, QStringLiteral("t"));
        EXPECT_EQ(msg, QString::fromUtf8(c.msg)) << c.reply;
        EXPECT_EQ(server.requests().size(), c.requests) << c.reply;
    }
}

// Covers both outcomes on one table. A refused update must stop after its own request and leave
// the three loaded rows alone; an accepted one is followed by a reload.
TEST_F(Requests, UpdateDataReloadsOnlyAfterSuccess) {
    server.reply("/QRVSrv/22.2/TServerMethods1/AA_GetPackData/",
                 R"({"result":[{"datacontent":")" + Datacontent(3) + R"(","datapage":"1","datacount":"3"}]})");
    GetPackData(dest, http, 0, QStringLiteral("t"), QStringLiteral("*"), QString(), 1, QString());
    ASSERT_EQ(dest.recordCount(), 3);
    server.clear();
    server.reply("/QRVSrv/22.2/TServerMethods1/AA_Update1/", R"({"result":[{"msg":"数据重复，请重新输入！"}]})");
    EXPECT_EQ(UpdateData(1, dest, http, QStringLiteral("aa_department"), QStringLiteral("name='北区'"),
                         QStringLiteral("departmentid=3"), QStringLiteral("name='北区'"),
                         QStringLiteral("departmentid=3"), QStringLiteral("aa_department"),
                         QStringLiteral("departmentid")),
              QStringLiteral("数据重复，请重新输入！"));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(dest.recordCount(), 3);  // kept its old rows

    server.clear();
    server.reply("/QRVSrv/22.2/TServerMethods1/AA_Update1/", R"({"result":[{"msg":""}]})");
    // The middle condition differs from the other two here, so the check on the reload shows that
    // it uses departmentid=3 and not departmentid<0.
    EXPECT_EQ(UpdateData(1, dest, http, QStringLiteral("aa_department"), QStringLiteral("name='北区'"),
                         QStringLiteral("departmentid=3"), QStringLiteral("departmentid<0"),
                         QStringLiteral("departmentid=3"), QStringLiteral("aa_department"),
                         QStringLiteral("departmentid")),
              QString());
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(Keys(Body(reqs[0])), (std::vector<std::string>{"loginflag", "accountid", "opid", "tbname", "fldcontent",
                                                              "checkid", "checkfld", "condition"}));
    EXPECT_EQ(Body(reqs[1])["condition"], "departmentid=3");
    EXPECT_EQ(Body(reqs[1])["sort"], "departmentid asc");
}

// Without a reply each write returns its own fixed text, so the caller can show the result
// directly and needs no separate error path.
TEST_F(Requests, WritesAgainstAStoppedServerGiveTheirDefaultTexts) {
    pointAtClosedPort();
    EXPECT_EQ(DeleteData(http, QStringLiteral("aa_department"), QStringLiteral("departmentid=1")),
              QStringLiteral("删除失败！"));
    EXPECT_EQ(UpdateData(0, dest, http, QStringLiteral("t"), QStringLiteral("a=1"), QString(), QString(), QString(),
                         QString(), QString()),
              QStringLiteral("保存失败！"));
    // A proflag of 7 lies outside the named actions and falls back to the delete text.
    EXPECT_EQ(YesNoDelBill(http, 0, 7, 0, 5), QStringLiteral("删除失败！"));
    // Only the text differs by edit flag: 2 reports a failed change, while 1 and 0 both report a
    // failed reset.
    EXPECT_EQ(ChangeLoginPwd(http, 2, QStringLiteral("a"), QStringLiteral("b"), 2), QStringLiteral("修改密码失败！"));
    EXPECT_EQ(ChangeLoginPwd(http, 1, QString(), QString(), 9), QStringLiteral("重置密码失败！"));
    EXPECT_EQ(ChangeLoginPwd(http, 0, QString(), QString(), 2), QStringLiteral("重置密码失败！"));
    SendLogout(http);  // returns; nothing to report
}

TEST_F(Requests, BillStateRequestAndItsDefaults) {
    // The reply is valid JSON but has no msg member, which forces the default text for every
    // proflag.
    server.reply("/QRVSrv/22.2/TServerMethods1/AA_YesNoDelBill/", R"({"result":[{"nomsg":""}]})");
    // Indexed by proflag. Values 4 and 5 share the delete text.
    const char* defaults[] = {"审核失败！", "反审核失败！", "作废失败！", "反作废失败！", "删除失败！", "删除失败！"};
    for (int proflag = 0; proflag < 6; ++proflag)
        EXPECT_EQ(YesNoDelBill(http, 0, proflag, -100, 77), QString::fromUtf8(defaults[proflag]));
    // The last recorded request comes from the final pass of the loop, hence proflag 5. The
    // negative billflag is sent as the string "-100".
    const Json b = Body(server.last());
    EXPECT_EQ(b.dump(), R"({"loginflag":"0","accountid":"1","opid":"2","modalflag":"0","proflag":"5",)"
                        R"("billflag":"-100","tbid":"77"})");
    // A msg from the server takes the place of the default text.
    server.reply("/QRVSrv/22.2/TServerMethods1/AA_YesNoDelBill/", R"({"result":[{"msg":"单据已审核，不能删除！"}]})");
    EXPECT_EQ(YesNoDelBill(http, 0, 4, 0, 77), QStringLiteral("单据已审核，不能删除！"));
}

// Both bodies are compared as whole strings, which fixes member order, string-typed numbers and
// unescaped Chinese text at once.
TEST_F(Requests, LogoutAndPasswordBodies) {
    gClientGuid = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    gLoginClient = QStringLiteral("127.0.0.1[获取外网IP失败]:6222");
    gLoginMachine = QStringLiteral("PC@host@00-11-22-33-44-55@os@22.2.0.0000(Build2021062601)");
    gOperatorName = QStringLiteral("管理员");
    // The cookie check below asks for this host and port, so the session server must be set before
    // the logout is sent.
    SetSessionServer("127.0.0.1", server.port());
    // The logout reply itself sets a cookie. The empty result afterwards therefore shows that the
    // cookie is dropped once the reply has been handled, not merely before sending.
    server.on("/QRVSrv/22.2/TServerMethods1/XT_LoginUser/", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "S=1");
        res.set_content(R"({"result":[{"msg":""}]})", "application/json");
    });
    SendLogout(http);
    // The operator appears as both old and new id, and the password is empty.
    EXPECT_EQ(Body(server.last()).dump(),
              R"x({"loginflag":"0","accountid":"1","loginguid":"{00000000-0000-0000-0000-000000000001}",)x"
              R"x("loginstatus":"-1","oldopid":"2","newopid":"2","pwd":"","loginclt":"127.0.0.1[获取外网IP失败]:6222",)x"
              R"x("loginmachine":"PC@host@00-11-22-33-44-55@os@22.2.0.0000(Build2021062601)"})x");
    EXPECT_EQ(SessionCookieFor("127.0.0.1", server.port()), "");  // forgotten at logout

    server.reply("/QRVSrv/22.2/TServerMethods1/XT_LoginPWD/", R"({"result":[{"msg":"原密码错误！"}]})");
    // The password goes into JSON and not into an SQL fragment, so its quote is not doubled. The
    // op member is filled from gOperatorName.
    EXPECT_EQ(ChangeLoginPwd(http, 2, QStringLiteral("o'ld"), QStringLiteral("新"), 2), QStringLiteral("原密码错误！"));
    EXPECT_EQ(Body(server.last()).dump(),
              R"({"loginflag":"0","accountid":"1","editflag":"2","oldpwd":"o'ld","newpwd":"新","oldopid":"2",)"
              R"("newopid":"2","op":"管理员"})");
    // The session server and operator name are not covered by TearDown, so they are put back here
    // for later tests.
    SetSessionServer("", 0);
    gOperatorName.clear();
}

// A report reply has no page or row totals, so the shared counts must keep the -1 from SetUp.
TEST_F(Requests, ReportLoadsItsTableOrStaysClosed) {
    server.reply("/QRVSrv/22.2/TServerMethods1/RE_Report/", R"({"result":[{"datacontent":")" + Datacontent(2) + R"("}]})");
    GetReport(dest, http, 0, 1, 0, QString(), QString(), QStringLiteral("1=1"), QStringLiteral("b.by_zg"),
              QStringLiteral("b.by_zg"), QStringLiteral("by_name asc"));
    EXPECT_EQ(dest.recordCount(), 2);
    EXPECT_EQ(gPageCount, -1);  // untouched
    EXPECT_EQ(Keys(Body(server.last())),
              (std::vector<std::string>{"loginflag", "accountid", "opid", "modalflag", "reportflag", "dateflag",
                                        "startdate", "enddate", "condition1", "condition2", "condition3", "sort"}));
    // The table is still open from the first report, so this shows that an empty datacontent
    // closes it.
    server.reply("/QRVSrv/22.2/TServerMethods1/RE_Report/", R"({"result":[{"datacontent":""}]})");
    GetReport(dest, http, 0, 0, 0, QString(), QString(), QStringLiteral("1=1"), QString(), QString(), QString());
    EXPECT_FALSE(dest.isOpen());
}

// These lookups read plain text and take what follows "ip:". The account name decides which page
// GetWanIp asks: getmywanip.php when it is empty, getwanip.php otherwise.
TEST_F(Requests, MakersWebServiceLookups) {
    gMakerWebUrl = QString::fromStdString(server.url(""));
    server.on("/api/getmywanip.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ip:203.0.113.7\r\n", "text/plain");
    });
    server.on("/api/getwanip.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ip:198.51.100.2", "text/plain");
    });
    server.on("/testip.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>没有地址</html>", "text/html");
    });
    gServerAccount.clear();
    // The rest of the reply is returned untrimmed, line end included, so a caller that compares
    // addresses has to allow for it.
    EXPECT_EQ(GetWanIp(), QStringLiteral("203.0.113.7\r\n"));
    gServerAccount = QStringLiteral("物业 一");
    EXPECT_EQ(GetWanIp(), QStringLiteral("198.51.100.2"));
    // The account name is percent-encoded as UTF-8, and its space becomes %20, not a plus sign.
    EXPECT_EQ(server.last().path,
              "/api/getwanip.php?type=2&softid=22&version=22.2&accountname=%E7%89%A9%E4%B8%9A%20%E4%B8%80");
    EXPECT_EQ(server.last().header("Accept"), "application/json;");
    // The page answers but has no "ip:" in it, and this lookup then returns an empty string.
    EXPECT_EQ(GetDemoServerIp(), QString());
    server.on("/testip.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ip:192.0.2.10", "text/plain");
    });
    EXPECT_EQ(GetDemoServerIp(), QStringLiteral("192.0.2.10"));
    // Registering a path again replaces its earlier answer. Without an address GetWanIp returns a
    // readable failure text, unlike the demo lookup, so its result cannot be tested for emptiness.
    server.on("/api/getwanip.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("nothing", "text/plain");
    });
    EXPECT_EQ(GetWanIp(), QStringLiteral("获取外网IP失败"));
    gServerAccount.clear();
    gMakerWebUrl.clear();
}

}  // namespace
