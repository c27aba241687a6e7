// The sender behind the message queue, against a stand-in gateway on the
// loopback address that records what it is sent: nothing leaves the machine
// while "sms_gateway_url" is empty; once it is set, queued messages arrive
// with the account set's gateway account and are marked sent or failed; the
// server log never holds the password or a message text.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// A small HTTP server standing in for a message gateway.
class StandInGateway {
public:
    struct Post {
        std::string path, account, password, mobile, content;
    };
    StandInGateway() {
        server_.Post("/sms/send", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                posts_.push_back({req.path, req.get_param_value("account"), req.get_param_value("password"),
                                  req.get_param_value("mobile"), req.get_param_value("content")});
            }
            if (const std::chrono::seconds silent = silentFor.load(); silent > 0s) {
                // No answer within the sender's time-out; the wait ends early when the test ends.
                for (auto until = std::chrono::steady_clock::now() + silent;
                     std::chrono::steady_clock::now() < until && !stopping_;)
                    std::this_thread::sleep_for(20ms);
            }
            res.status = status.load();
            res.set_content("ok", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(5ms);
    }
    ~StandInGateway() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/sms/send"; }
    std::vector<Post> posts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return posts_;
    }
    std::atomic<int> status{200};
    std::atomic<std::chrono::seconds> silentFor{0s};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Post> posts_;
    std::atomic<bool> stopping_{false};
};

// A server of its own, configured for the stand-in or not at all.
class SmsSenderTest : public E2eTest {
protected:
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {}
    void SetUp() override {}
    void TearDown() override {
        admin.reset();
        delete server;
        server = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(configDir_, ec);
    }
    void startServer(const std::string& gatewayUrl) {
        configDir_ = NewTempPath("qv-e2e-sms");
        std::filesystem::create_directories(configDir_);
        const auto conf = configDir_ / "server.conf";
        std::ofstream(conf) << "sms_gateway_url = " << gatewayUrl << "\n";
        server = new ServerProcess({"--config", conf.string(), "--admin-password", kAdminPassword});
        ASSERT_TRUE(server->running()) << server->output();
        admin = adminClient();
        exec("UPDATE oa_smsconfig SET webname = 'gw-user', webpwd = 'Gw-Secret-9'");
    }
    std::string queue(const std::vector<Sms>& m) { return admin->post("AA_OA_Mysms", SmsBody(*admin, 4, m)).str("msg"); }
    // Waits until no queued message is waiting any more.
    bool allHandled() {
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (count("sm_sms", "billstate = 0") > 0)
            if (std::chrono::steady_clock::now() > until) return false;
            else std::this_thread::sleep_for(50ms);
        return true;
    }
    std::string states() {
        return scalar("SELECT group_concat(by_billstate || ':' || (senddate IS NOT NULL), ',') FROM "
                      "(SELECT * FROM v_oa_sms ORDER BY smsid)");
    }
    std::string serverLog() {
        std::ifstream in(server->dataDir() / "server.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path configDir_;
};

const std::vector<Sms> kTwo = {{0, "13800000001", "甲", "您的物业费已到期请缴纳"},
                               {0, "13900000002", "乙", "停水通知明天上午"}};

TEST_F(SmsSenderTest, QueuedMessagesReachTheGatewayWithTheAccountAndAreMarkedSent) {
    StandInGateway gw;
    startServer(gw.url());
    ASSERT_EQ(queue(kTwo), "");
    ASSERT_TRUE(allHandled());
    const auto posts = gw.posts();
    ASSERT_EQ(posts.size(), 2u);
    for (size_t i = 0; i < posts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(posts[i].path, "/sms/send");
        EXPECT_EQ(posts[i].account, "gw-user");
        EXPECT_EQ(posts[i].password, "Gw-Secret-9");
        EXPECT_EQ(posts[i].mobile, kTwo[i].mobile);
        EXPECT_EQ(posts[i].content, kTwo[i].content);
    }
    EXPECT_EQ(states(), "已发送:1,已发送:1");
    const std::string log = serverLog();
    EXPECT_NE(log.find("短信发送"), std::string::npos) << log;
    for (const std::string& secret : {std::string("Gw-Secret-9"), kTwo[0].content, kTwo[1].content})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(SmsSenderTest, AnyOtherAnswerNoAnswerOrNoAccountMarksAMessageFailed) {
    StandInGateway gw;
    gw.status = 500;
    startServer(gw.url());
    ASSERT_EQ(queue({kTwo[0]}), "");
    ASSERT_TRUE(allHandled());
    EXPECT_EQ(gw.posts().size(), 1u);
    EXPECT_EQ(states(), "发送失败:1");

    // Silent past the sender's time-out of 10 s.
    gw.status = 200;
    gw.silentFor = 15s;
    ASSERT_EQ(queue({kTwo[1]}), "");
    ASSERT_TRUE(allHandled());
    EXPECT_EQ(states(), "发送失败:1,发送失败:1");
    gw.silentFor = 0s;

    // Without a gateway account nothing is posted.
    exec("UPDATE oa_smsconfig SET webname = ''");
    const size_t before = gw.posts().size();
    ASSERT_EQ(queue({kTwo[0]}), "");
    ASSERT_TRUE(allHandled());
    exec("DELETE FROM oa_smsconfig");
    ASSERT_EQ(queue({kTwo[1]}), "");
    ASSERT_TRUE(allHandled());
    EXPECT_EQ(gw.posts().size(), before);
    EXPECT_EQ(states(), "发送失败:1,发送失败:1,发送失败:1,发送失败:1");
}

TEST_F(SmsSenderTest, WithoutAGatewaySettingNothingLeavesTheMachine) {
    StandInGateway gw;
    startServer("");
    ASSERT_EQ(queue(kTwo), "");
    ASSERT_EQ(count("sm_sms"), 2);
    // Nothing is expected to happen: give a running sender several of its passes.
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(gw.posts().empty());
    EXPECT_EQ(states(), "待发送:0,待发送:0");
    EXPECT_EQ(serverLog().find("短信发送已启动"), std::string::npos);
}

TEST_F(SmsSenderTest, AnAddressThatIsNotHttpStartsNoSender) {
    startServer("ftp://127.0.0.1/sms");
    EXPECT_NE(server->output().find("短信网关地址不正确"), std::string::npos) << server->output();
    ASSERT_EQ(queue({kTwo[0]}), "");
    EXPECT_EQ(states(), "待发送:0");
}

TEST_F(SmsSenderTest, TooManyMessagesAtOnceAreRefusedWithTheLimit) {
    startServer("");
    std::vector<Sms> many(1001, Sms{0, "13800000001", "甲", "一"});
    EXPECT_EQ(queue(many), "一次最多加入1000条短信，请分批发送！");
    EXPECT_EQ(count("sm_sms"), 0);
}

}  // namespace
