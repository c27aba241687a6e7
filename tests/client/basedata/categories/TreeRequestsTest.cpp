// The three "AA_Tree1/" requests: posted to the method's path, the server's
// message handed back unchanged, and the default texts when no usable reply
// comes (a reply of another shape, a reply without "msg", a closed port).
#include <gtest/gtest.h>

#include "client/basedata/categories/TreeRequests.h"
#include "client/core/session/Globals.h"
#include "tests/support/client/FakeServer.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

// Ends in a slash, so the method name is appended directly.
const char* kBase = "/QRVSrv/22.2/TServerMethods1/";

class TreeRequests : public ::testing::Test {
protected:
    // The requests take their address and ids from globals, which must be set before sendAll runs.
    void SetUp() override {
        gBaseUrl = QString::fromStdString(server.url(kBase));
        gAccountId = 1;
        gOperatorId = 2;
    }
    // Globals outlive the test, so they are cleared to keep the fake server's address out of later
    // ones.
    void TearDown() override {
        gBaseUrl.clear();
        gAccountId = gOperatorId = 0;
    }
    // Each of the three requests, with what it returns.
    std::vector<QString> sendAll() {
        TreeInsert ins{QStringLiteral("aa_housetype"), QStringLiteral("'甲','J',-1"), QStringLiteral("tablecode='qrv2020'"),
                       QStringLiteral("housetypeid"), -1, QString()};
        TreeUpdate upd{QStringLiteral("aa_housetype"), QStringLiteral("tablecode='X'"), QStringLiteral("'X'"),
                       QStringLiteral("housetypeid"), 5, -1};
        // A braced list is evaluated from left to right, so the requests go out as insert, update,
        // delete all. The expectations below rely on that order.
        return {PostTreeInsert(http, ins), PostTreeUpdate(http, upd), PostTreeDeleteAll(http, QStringLiteral("aa_housetype"))};
    }
    FakeServer server;
    HttpClient http;
};

TEST_F(TreeRequests, EachFormGoesToTheTreeMethodAndHandsBackTheServersMessage) {
    server.reply(std::string(kBase) + "AA_Tree1/", R"({"result":[{"msg":"编号【X】已存在，请重新输入！"}]})");
    for (const QString& msg : sendAll()) EXPECT_EQ(msg, QStringLiteral("编号【X】已存在，请重新输入！"));
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 3u);
    // One value per request in the order of sendAll. All three share one path, so treeflag is what
    // tells them apart.
    const char* flags[] = {"0", "1", "2"};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].method, "POST");
        EXPECT_EQ(sent[i].path, std::string(kBase) + "AA_Tree1/");
        EXPECT_EQ(Json::parse(sent[i].body).value("treeflag", ""), flags[i]);
    }
}

TEST_F(TreeRequests, WithoutAUsableReplyTheDefaultTexts) {
    // Same order as sendAll: insert and update share the text for a failed save, the delete has
    // its own.
    const std::vector<QString> defaults = {QStringLiteral("保存失败！"), QStringLiteral("保存失败！"),
                                           QStringLiteral("删除失败！")};
    // The second reply has a msg, but outside the result list, and the third has the list without
    // a msg. Neither may pass for the empty message that means success.
    struct Case {
        const char* what;
        std::string reply;  // empty: the port is closed
    } cases[] = {
        {"not JSON", "<html>busy</html>"},
        {"another shape", R"({"msg":""})"},
        {"no msg", R"({"result":[{"mytbid":"3"}]})"},
        {"a closed port", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This case has to stay last: it turns gBaseUrl away from the fake server and nothing in
        // the loop turns it back.
        if (c.reply.empty())
            gBaseUrl = QStringLiteral("http://127.0.0.1:%1%2").arg(ClosedPort()).arg(QString::fromLatin1(kBase));
        else
            server.reply(std::string(kBase) + "AA_Tree1/", c.reply);
        EXPECT_EQ(sendAll(), defaults);
    }
}

TEST_F(TreeRequests, AnEmptyMessageIsSuccess) {
    // The empty msg must come back as it is, not be replaced by a default text as a missing one
    // is. The extra mytbid member does not matter.
    server.reply(std::string(kBase) + "AA_Tree1/", R"({"result":[{"msg":"","mytbid":"9"}]})");
    for (const QString& msg : sendAll()) EXPECT_EQ(msg, QString());
}

}  // namespace
