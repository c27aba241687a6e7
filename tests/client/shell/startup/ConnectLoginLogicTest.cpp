/*
 * Checks the connect and login logic without opening a window: the conditions of the pick lists,
 * the request bodies, the typed connection values and the judgement of the server's reply. Results
 * are mostly compared as exact text, so spacing and key order count. Several functions read
 * session globals, which the tests set before calling them. The last test alone starts a loopback
 * server, because it is about waiting for replies.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/client/QStringPrinter.h"

#include "client/shell/startup/ConnectLogic.h"
#include "client/core/session/Globals.h"
#include "client/shell/startup/LoginLogic.h"
#include "client/core/requests/BillRequests.h"
#include "tests/support/client/FakeServer.h"

using namespace qv;

TEST(LoginLogic, PickerConditions) {
    // PickConditionFor puts the list's fixed condition in front of the search. An empty search
    // yields 1=1, so the "and" still has a right-hand side.
    EXPECT_EQ(PickConditionFor(kPickAccountSets, SearchConditionFor(kPickAccountSets, QString())),
              QStringLiteral("a.useflag=0 and  1=1"));
    EXPECT_EQ(PickConditionFor(kPickOperators, SearchConditionFor(kPickOperators, QString())),
              QStringLiteral("a.loginflag_p=1 and  1=1"));
    EXPECT_EQ(PickConditionFor(kPickAccountSets, SearchConditionFor(kPickAccountSets, QStringLiteral("演示"))),
              QStringLiteral("a.useflag=0 and  a.accountname like '%演示%'"));
    // The quote is doubled, o'k becoming o''k, because a single one would end the SQL text early.
    // An operator is searched by code, by name, by namecode and by the name of the joined b.
    EXPECT_EQ(PickConditionFor(kPickOperators, SearchConditionFor(kPickOperators, QStringLiteral("o'k"))),
              QStringLiteral("a.loginflag_p=1 and  (a.tablecode like '%o''k%' or  (a.name like '%o''k%' or "
                             "a.namecode like '%o''k%') or b.name like '%o''k%')"));
}

TEST(LoginLogic, LoginBodiesOfTheFourModes) {
    // LoginUserBody takes these three from the session rather than from the request, so fixed
    // values are needed for an exact comparison.
    gClientGuid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    gLoginClient = QStringLiteral("192.168.1.5[获取外网IP失败]:6222");
    gLoginMachine = QStringLiteral("PC@host@AA-BB@Linux@22.2.0.0000(Build2021062601)");
    struct Case {
        int mode;
        const char* status;
        const char* oldopid;
    } cases[] = {{kLoginStartup, "1", "9"}, {kLoginChangeOperator, "2", "3"}, {kLoginLock, "3", "9"},
                 {kLoginChangeAccountSet, "1", "9"}};
    // Only the change of operator sends handingOverId, 3, as oldopid; the other modes send the new
    // operator's own id, 9. Changing the account set shares status 1 with start-up.
    for (const Case& c : cases) {
        LoginRequest r;
        r.mode = c.mode;
        r.accountId = 2;
        r.operatorId = 9;
        r.handingOverId = 3;
        r.password = QStringLiteral("密码");
        const std::string expected = std::string(R"({"loginflag":"0","accountid":"2","loginguid":"{11111111-2222-3333-4444-555555555555}","loginstatus":")") +
                                     c.status + R"(","oldopid":")" + c.oldopid +
                                     R"json(","newopid":"9","pwd":"密码","loginclt":"192.168.1.5[获取外网IP失败]:6222","loginmachine":"PC@host@AA-BB@Linux@22.2.0.0000(Build2021062601)"})json";
        EXPECT_EQ(LoginUserBody(r).text(), expected) << c.mode;
    }
    EXPECT_EQ(LoginDataBody(0, 0, kPickAccountSets, QStringLiteral("a.useflag=0 and  1=1")).text(),
              R"({"loginflag":"0","accountid":"0","opid":"0","loadflag":"0","condition":"a.useflag=0 and  1=1"})");
}

TEST(ConnectLogic, InputChecks) {
    int field = 0;
    // The out parameter tells which input to correct: 1 for the address, 2 for the port.
    EXPECT_EQ(ConnectInputsProblem({0, QString(), QStringLiteral("6222"), QString()}, &field),
              QStringLiteral("请重新输入服务器IP/域名/帐号！"));
    EXPECT_EQ(field, 1);
    EXPECT_EQ(ConnectInputsProblem({0, QStringLiteral("127.0.0.1"), QStringLiteral("62a"), QString()}, &field),
              QStringLiteral("端口号应为整数！"));
    EXPECT_EQ(field, 2);
    // A leading zero does not matter, "06222" is still a whole number. An empty result means that
    // there is no problem.
    EXPECT_EQ(ConnectInputsProblem({1, QStringLiteral("srv.example.com"), QStringLiteral("06222"), QString()}, &field),
              QString());
}

TEST(ConnectLogic, FirstAttemptWithoutAStoredRowUsesTheStartupDefaults) {
    // Has to run first: without a stored row the inputs come from the defaults that it sets.
    SetStartupDefaults();
    EXPECT_EQ(InputsFromStored(std::nullopt),
              (ConnectInputs{0, QStringLiteral("127.0.0.1"), QStringLiteral("6222"), QString()}));
    SrvCfgRow row{1, QStringLiteral("srv.example.com"), 7000, QString()};
    EXPECT_EQ(InputsFromStored(row), (ConnectInputs{1, QStringLiteral("srv.example.com"), QStringLiteral("7000"), QString()}));
    // A stored code that does not read back counts as empty.
    row.srvpwd = QStringLiteral("plain-code");
    EXPECT_EQ(InputsFromStored(row).accessCode, QString());
}

TEST(ConnectLogic, JudgementOfTheConnectionReply) {
    const QString general = GeneralConnectFailureText();
    EXPECT_TRUE(general.startsWith(QStringLiteral("连接服务器失败！\r\n\r\n可能原因：\r\n\r\n1、服务器程序未运行或已停止服务；")));
    EXPECT_TRUE(general.endsWith(QStringLiteral("3、验证码不正确。\r\n\r\n建议：请检查是否正确配置！")));
    const std::string versions = R"("srv_version":"2021062601","srv_sys_dbver":"5","srv_act_dbver":"4")";
    // A specific message needs a complete reply. With linkstatus ok, status 0 gives the
    // not-started text and srv_pwd 0 the wrong-code text. If srv_pwd is missing, the general text
    // comes even though srv_status is 1, and a version that is no number leads there too.
    struct Case {
        std::string reply;
        QString result;
    } cases[] = {
        {R"({"linkstatus":"ok",)" + versions + R"(,"srv_status":"1","srv_pwd":"1"})", QString()},
        {R"({"linkstatus":"ok",)" + versions + R"(,"srv_status":"0","srv_pwd":"1"})", QStringLiteral("服务器还未开启服务，请先开启！")},
        {R"({"linkstatus":"ok",)" + versions + R"(,"srv_status":"1","srv_pwd":"0"})", QStringLiteral("您填写的验证码不正确，请重新输入！")},
        {R"({"linkstatus":"no",)" + versions + R"(,"srv_status":"1","srv_pwd":"1"})", general},
        {R"({"linkstatus":"ok",)" + versions + R"(})", general},
        {R"({"linkstatus":"ok",)" + versions + R"(,"srv_status":"1"})", general},
        {R"({"linkstatus":"ok","srv_version":"x","srv_sys_dbver":"5","srv_act_dbver":"4","srv_status":"1","srv_pwd":"1"})", general},
    };
    for (const Case& c : cases) EXPECT_EQ(JudgeLinkReply(Json::parse(c.reply)), c.result) << c.reply;
    EXPECT_EQ(JudgeLinkReply(std::nullopt), general);
    // The versions are stored as soon as they are read, also when the attempt fails.
    gServerBuild = gServerSysDbVersion = gServerActDbVersion = 0;
    // The globals were set to zero just before, so the three numbers can only come from this
    // reply, although its linkstatus "no" makes the attempt fail.
    EXPECT_EQ(JudgeLinkReply(Json::parse(R"({"linkstatus":"no","srv_version":"2021062602","srv_sys_dbver":"6","srv_act_dbver":"7"})")),
              general);
    EXPECT_EQ(gServerBuild, 2021062602);
    EXPECT_EQ(gServerSysDbVersion, 6);
    EXPECT_EQ(gServerActDbVersion, 7);
}

// A login and a password change may wait their turn at the server for longer than a client's
// usual reply time-out: both wait for their answer, and the client's time-out is as it was after.
TEST(LoginLogic, LoginAndPasswordChangeWaitLongerThanTheUsualReplyTimeOut) {
    FakeServer server;
    const auto late = [](std::string json) {
        // The text is captured by value, because the handler runs long after late has returned.
        return [json](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content(json, "application/json");
        };
    };
    server.on("/QRVSrv/22.2/TServerMethods1/XT_LoginUser/",
              late(R"({"result":[{"myresult":"2","msg":"密码错误，请重新输入！"}]})"));
    server.on("/QRVSrv/22.2/TServerMethods1/XT_LoginPWD/", late(R"({"result":[{"msg":"旧密码错误，请重新输入！"}]})"));
    // The requests are addressed through this global, so it is set once the server can tell its
    // URL and cleared at the end, before the server is gone.
    gBaseUrl = QString::fromStdString(server.url("/QRVSrv/22.2/TServerMethods1/"));
    // The replies take 1500 ms, three times this time-out, so the server's messages below can only
    // arrive if both calls wait longer.
    HttpClient http(500);
    LoginRequest r;
    r.accountId = 1;
    r.operatorId = 1;
    r.password = QStringLiteral("x");
    EXPECT_EQ(PostLogin(http, r).message, QStringLiteral("密码错误，请重新输入！"));
    // The longer wait belongs to the one call; the client is back at 500 ms for whatever it is
    // used for next.
    EXPECT_EQ(http.responseTimeout(), 500);
    EXPECT_EQ(ChangeLoginPwd(http, 2, QStringLiteral("a"), QStringLiteral("b"), 1), QStringLiteral("旧密码错误，请重新输入！"));
    EXPECT_EQ(http.responseTimeout(), 500);
    gBaseUrl.clear();
}
