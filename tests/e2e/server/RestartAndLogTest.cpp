// What lasts over a restart of the program, and what its log never holds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/server/E2eFixture.h"

using namespace qv;
using namespace qv::test;

TEST(ServerRestart, LoginsAndDataOutliveTheProgram) {
    const auto dir = NewTempPath("qv-e2e-restart");
    {
        ServerProcess first({}, dir);
        ASSERT_TRUE(first.running()) << first.output();
        // Without --admin-password the password goes to an owner-only file, never to the output.
        EXPECT_NE(first.output().find("admin-password.txt"), std::string::npos) << first.output();
    }
    std::string password;
    {
        std::ifstream f(dir / "admin-password.txt");
        std::string line;
        while (std::getline(f, line))
            if (line.rfind("初始密码：", 0) == 0) password = line.substr(std::string("初始密码：").size());
    }
    ASSERT_FALSE(password.empty());
    QvClient c("");
    {
        ServerProcess second({"--admin-password", "ignored-now"}, dir);
        ASSERT_TRUE(second.running());
        EXPECT_EQ(second.output().find(password), std::string::npos);
        QvClient login(second.baseUrl());
        EXPECT_EQ(login.login(1, 1, "ignored-now").str("myresult"), "2") << "the password is set only once";
        ASSERT_EQ(login.login(1, 1, password).str("myresult"), "0");
        ASSERT_EQ(login.insert("aa_phrase", "name,namecode,defaultflag,useflag", "'留存','',0,0", "", "短信", "phraseid")
                      .str("msg"),
                  "");
        for (const auto& line : login.cookies()) c.setCookie(line);
    }
    ServerProcess third({}, dir);
    ASSERT_TRUE(third.running());
    QvClient again(third.baseUrl());
    for (const auto& line : c.cookies()) again.setCookie(line);
    again.account = 1;
    again.op = 1;
    Reply r = again.read("aa_phrase", "name", "name='留存'");
    EXPECT_EQ(r.str("msg"), "") << "the session of before the restart is still live";
    EXPECT_EQ(r.str("datacount"), "1");
    third.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST_F(E2eTest, TheLogNamesRequestsButNoSecret) {
    const int id = addOperator("op-log", "First-pw-1", {"0101902"});
    QvClient c(server->baseUrl());
    ASSERT_EQ(c.login(1, id, "First-pw-1").str("myresult"), "0");
    c.login(1, id, "Wrong-pw-2");
    Json b;
    b["loginflag"] = "0";
    b["accountid"] = "1";
    b["editflag"] = "2";
    b["oldpwd"] = "First-pw-1";
    b["newpwd"] = "Second-pw-3";
    b["oldopid"] = std::to_string(id);
    b["newopid"] = std::to_string(id);
    b["op"] = "x";
    ASSERT_EQ(c.post("XT_LoginPWD", b).str("msg"), "");
    const std::string set = "sendtype=0,defaulttemplet=0,webname='acct',webpwd='Gateway-pw-4',templet1='',templet2='',"
                            "templet3='',templet4='',templet5='',templet6=''";
    ASSERT_EQ(c.update("oa_smsconfig", set, "smsconfigid=1", "smsconfigid<0", "smsconfigid=1").str("msg"), "");
    EXPECT_NE(c.update("oa_smsconfig", "webpwd='Gateway-pw-5' x", "smsconfigid=1", "smsconfigid<0", "smsconfigid=1")
                  .str("msg"),
              "");
    c.link("Access-6");

    std::ifstream f(server->dataDir() / "server.log");
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string log = ss.str();
    EXPECT_NE(log.find("XT_LoginPWD"), std::string::npos);
    EXPECT_NE(log.find("AA_Update1"), std::string::npos);
    for (const char* secret : {"First-pw-1", "Wrong-pw-2", "Second-pw-3", "Gateway-pw-4", "Gateway-pw-5", "Access-6",
                               "Tab_Visit478", "$argon2", kAdminPassword})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}
