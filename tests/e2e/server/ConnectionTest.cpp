// Connecting, the envelope and requests that are not understood.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "server/storage/Catalog.h"
#include "tests/e2e/server/E2eFixture.h"

using namespace qv;
using namespace qv::test;

namespace {

// The two database versions are compared with the server's own constants, so raising one of those
// needs no edit here; the server version is a literal and must be changed by hand along with the
// server's.
void ExpectVersions(const Reply& r) {
    EXPECT_EQ(r.str("srv_version"), "2021062601");
    EXPECT_EQ(r.str("srv_sys_dbver"), std::to_string(server::kSystemDbVersion));
    EXPECT_EQ(r.str("srv_act_dbver"), std::to_string(server::kAccountDbVersion));
}

}  // namespace

TEST_F(E2eTest, ConnectWithTheShippedCredentialsAndNoAccessCode) {
    QvClient c(server->baseUrl());
    Reply r = c.link("");
    ASSERT_TRUE(r.ok()) << r.raw;
    EXPECT_EQ(r.str("linkstatus"), "ok");
    EXPECT_EQ(r.str("srv_status"), "1");
    EXPECT_EQ(r.str("srv_pwd"), "1");
    ExpectVersions(r);
    // Member order is part of the protocol.
    std::vector<std::string> keys;
    for (auto it = r.result.begin(); it != r.result.end(); ++it) keys.push_back(it.key());
    // Only the first six keys are compared, so a member added after srv_pwd passes, while one put
    // in among them or moved fails.
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6),
              (std::vector<std::string>{"linkstatus", "srv_version", "srv_sys_dbver", "srv_act_dbver", "srv_status",
                                        "srv_pwd"}));
}

TEST_F(E2eTest, ConnectWithWrongHeadersGetsNoOkButItsVersions) {
    QvClient c(server->baseUrl());
    // Either half being wrong must be enough: the first pair has only a wrong password, the second
    // only a wrong user, the third neither. Only the first entry spells out std::pair, because the
    // element type of the list is deduced from it and the bare braces then convert to it.
    for (auto [user, pwd] : {std::pair{"Iftcbt_Jqtdw", "Tab_Visit479"}, {"someone", "Tab_Visit478"}, {"", ""}}) {
        Reply r = c.link("", user, pwd);
        // A refused connection is still a well-formed reply; the refusal shows only in linkstatus.
        ASSERT_TRUE(r.ok()) << r.raw;
        EXPECT_EQ(r.str("linkstatus"), "no") << user << "/" << pwd;
        ExpectVersions(r);
    }
}

TEST(ConnectionSettings, AccessCodeAndCredentialsAreSettings) {
    ConfiguredServer s("access_code = 2468\ndsauth_password = Other_Pass12\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    QvClient c(s.process->baseUrl());
    Reply good = c.link("2468", "Iftcbt_Jqtdw", "Other_Pass12");
    EXPECT_EQ(good.str("linkstatus"), "ok");
    EXPECT_EQ(good.str("srv_pwd"), "1");
    // The access code and the credentials are judged apart: a wrong or absent code leaves
    // linkstatus at "ok" and turns only srv_pwd to "0".
    Reply badCode = c.link("1357", "Iftcbt_Jqtdw", "Other_Pass12");
    EXPECT_EQ(badCode.str("linkstatus"), "ok");
    EXPECT_EQ(badCode.str("srv_pwd"), "0");
    Reply noCode = c.link("", "Iftcbt_Jqtdw", "Other_Pass12");
    EXPECT_EQ(noCode.str("srv_pwd"), "0");
    // With no user and password given, link() sends the shipped ones. The setting has replaced
    // that password, so the right access code does not help.
    Reply oldPassword = c.link("2468");
    EXPECT_EQ(oldPassword.str("linkstatus"), "no");
}

TEST(ConnectionSettings, PausedServiceSaysSoAndServesNothingElse) {
    ConfiguredServer s("srv_status = 0\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    QvClient c(s.process->baseUrl());
    // The connection test is still answered while the service is paused, which is how a client
    // learns of the pause before it tries to log in.
    EXPECT_EQ(c.link().str("srv_status"), "0");
    Reply login = c.login(1, 1, "pw");
    EXPECT_EQ(login.str("myresult"), "2");
    EXPECT_NE(login.str("msg").find("暂停"), std::string::npos) << login.raw;
}

TEST(ConnectionSettings, BodiesOverTheLimitAreRefusedWithAMessage) {
    ConfiguredServer s("body_limit_mb = 1\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    QvClient c(s.process->baseUrl());
    Json body;
    body["loginflag"] = "0";
    // 1100 * 1024 is 1,126,400 bytes, just over 1 MiB (1,048,576), so the password member alone
    // passes the limit.
    body["cltpwd"] = std::string(1100 * 1024, 'x');
    Reply r = c.post("AA_LinkSrv", body);
    ASSERT_TRUE(r.ok()) << r.raw.substr(0, 200);
    EXPECT_NE(r.str("msg").find("超过服务器允许的大小"), std::string::npos);
    // The connection and the server go on working.
    EXPECT_EQ(c.link().str("linkstatus"), "ok");
}

TEST_F(E2eTest, RequestsThatAreNotUnderstoodGetAMessage) {
    QvClient c(server->baseUrl());
    struct Case {
        const char* path;
        std::string body;
        const char* expected;
        // Cases that give three values leave this false and go out through the client that never
        // logged in.
        bool loggedIn = false;
    } cases[] = {
        {"AA_NoSuchMethod/", R"({"loginflag":"0"})", "不支持"},
        {"AA_LinkSrv/", "this is not json", "JSON"},
        {"AA_LinkSrv/", R"(["an","array"])", "JSON"},
        {"AA_LinkSrv/", "", "JSON"},
        {"AA_GetPackData/", R"({"loginflag":"0","accountid":"1")", "JSON", true},
        // Without a session its body is never read.
        {"AA_GetPackData/", R"({"loginflag":"0","accountid":"1")", "登录已失效"},
        {"../../etc/passwd", "{}", "请求地址不正确"},
    };
    for (const auto& k : cases) {
        // Both operands are lvalues of one type, so this picks a client by reference and copies
        // neither. The same cut-off body is sent both ways: with a session it fails as JSON,
        // without one the session is refused first.
        Reply r = (k.loggedIn ? *admin : c).postRaw(k.path, k.body);
        ASSERT_TRUE(r.ok()) << k.path << " " << r.raw;
        EXPECT_NE(r.str("msg").find(k.expected), std::string::npos) << k.path << " → " << r.str("msg");
        EXPECT_TRUE(r.ascii);
    }
}

TEST_F(E2eTest, RepliesArePureAsciiWithEscapes) {
    Reply r = admin->read("xt_accountset a", "cfgkey,name", "cfgkey='amtunit'");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.ascii);
    Reply bad = admin->read("没有的表", "*", "");
    EXPECT_TRUE(bad.ascii);
    EXPECT_NE(bad.raw.find("\\u"), std::string::npos);
    Json info;
    info["loginflag"] = "0";
    Reply profile = admin->post("XT_GetUserInfo", info);
    EXPECT_TRUE(profile.ascii);
    for (const char* k : {"reg_name", "reg_linkman", "reg_tel", "reg_fax", "reg_adr", "reg_zip"})
        EXPECT_TRUE(profile.result.contains(k)) << k;
    // Parsing the reply turns the escapes back into the original text, so nothing is lost by
    // sending ASCII only.
    EXPECT_EQ(profile.str("reg_name"), "演示物业服务有限公司");
}

TEST_F(E2eTest, ABurstOfAnonymousConnectionTestsLeavesALoggedInReaderServed) {
    constexpr int kClients = 64, kEach = 15;
    std::atomic<int> finished{0}, wrong{0};
    std::vector<std::thread> burst;
    for (int t = 0; t < kClients; ++t) {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference, which holds because every thread is joined before the test returns.
        burst.emplace_back([&, t] {
            QvClient c(server->baseUrl());
            for (int i = 0; i < kEach; ++i) {
                // Neighbouring clients start on opposite answers: client 0 sends right, wrong,
                // right and client 1 wrong, right, wrong. Of the 960 requests 480 are right, so
                // both outcomes are mixed throughout the burst.
                const bool right = (i + t) % 2 == 0;
                Reply r = c.link("", "Iftcbt_Jqtdw", right ? "Tab_Visit478" : "Guess-" + std::to_string(i));
                if (r.str("linkstatus") != (right ? "ok" : "no")) ++wrong;
            }
            ++finished;
        });
    }
    double worst = 0;
    int reads = 0, failed = 0;
    // Reading goes on until the last client has finished, so the slowest read covers the whole
    // burst; the minimum of five keeps a very quick burst from leaving too few samples.
    do {
        const auto t0 = std::chrono::steady_clock::now();
        if (admin->read("aa_department", "*", "").str("msg") != "") ++failed;
        worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        ++reads;
    } while (finished < kClients || reads < 5);
    // Joining comes before the checks, and before the vector goes away: destroying a thread that
    // is still joinable ends the program.
    for (auto& t : burst) t.join();
    EXPECT_EQ(wrong.load(), 0) << "every connection test got its right answer";
    EXPECT_EQ(failed, 0);
    EXPECT_LT(worst, 5.0) << "a read waited for the connection tests";
    std::printf("%d connection tests; %d reads meanwhile, the slowest %.3f s\n", kClients * kEach, reads, worst);
}
