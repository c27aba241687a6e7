// An office that starts at once: many operators log in together from one address. Logins past
// the hashes that run at once wait their turn for a bounded time, holding no worker meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/server/E2eFixture.h"

using namespace qv;
using namespace qv::test;

namespace {

constexpr const char* kBusy = "登录的人太多，服务器正忙，请稍后再试！";
constexpr const char* kPassword = "Morning-pw-8";

struct Outcome {
    std::atomic<int> in{0}, busy{0}, other{0}, answered{0};
    std::string firstOther;
    std::mutex mutex;
};

// Every operator logs in on a client of his own, all released at the same moment.
void LogInTogether(const ServerProcess& p, const std::vector<int>& ids, Outcome& out) {
    std::atomic<int> ready{0};
    std::vector<std::thread> clients;
    for (size_t i = 0; i < ids.size(); ++i) {
        clients.emplace_back([&, i] {
            QvClient c(p.baseUrl());
            c.guid = "{0F8FAD5B-D9CB-469F-A165-" + std::to_string(200000000000 + i) + "}";
            ++ready;
            while (ready < static_cast<int>(ids.size())) std::this_thread::yield();
            const Reply r = c.login(1, ids[i], kPassword);
            if (r.str("myresult") == "0") {
                ++out.in;
            } else if (r.str("msg") == kBusy) {
                ++out.busy;
            } else if (out.other++ == 0) {
                std::lock_guard<std::mutex> lock(out.mutex);
                out.firstOther = r.raw;
            }
            ++out.answered;
        });
    }
    for (auto& t : clients) t.join();
}

}  // namespace

TEST(LoginMorning, SixtyFourOperatorsLoggingInAtOnceAllGetIn) {
    ConfiguredServer s("");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    const std::vector<int> ids = AddOperators(*s.process, "morning", 64, kPassword);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Outcome out;
        LogInTogether(*s.process, ids, out);
        EXPECT_EQ(out.in.load(), 64) << out.busy.load() << " told the server is busy";
        EXPECT_EQ(out.other.load(), 0) << out.firstOther;
    }
}

// One hash at a time and a second's wait: more logins than one hash a second can serve.
TEST(LoginMorning, ALoginPastTheWaitIsToldTheServerIsBusy) {
    ConfiguredServer s("password_hash_parallel = 1\nlogin_wait_seconds = 1\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    const std::vector<int> ids = AddOperators(*s.process, "late", 64, kPassword);
    Outcome out;
    LogInTogether(*s.process, ids, out);
    EXPECT_GT(out.in.load(), 0);
    EXPECT_GT(out.busy.load(), 0);
    EXPECT_EQ(out.other.load(), 0) << out.firstOther;
    std::printf("64 logins, one hash at a time, 1 s wait: %d in, %d told busy\n", out.in.load(), out.busy.load());
}

// Eight workers and one hash at a time: while the line still holds logins, a logged-in client's
// reads and its logout are answered.
TEST(LoginMorning, OtherRequestsAreServedWhileLoginsWait) {
    ConfiguredServer s("http_threads = 8\npassword_hash_parallel = 1\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    const std::vector<int> ids = AddOperators(*s.process, "queue", 64, kPassword);
    QvClient reader(s.process->baseUrl());
    ASSERT_EQ(reader.login(1, 1, "pw").str("myresult"), "0");
    Outcome out;
    std::thread storm([&] { LogInTogether(*s.process, ids, out); });
    while (out.answered == 0) std::this_thread::yield();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(reader.read("aa_department", "*", "").str("msg"), "") << i;
    // A logout checks no password: it does not queue behind the logins.
    EXPECT_EQ(reader.logout().str("msg"), "");
    const int answeredMeanwhile = out.answered.load();
    storm.join();
    // One hash at a time: a request that queued behind the logins would see most of them answered.
    EXPECT_LT(answeredMeanwhile, 32) << "the reads or the logout waited behind the logins";
    EXPECT_EQ(out.in.load() + out.busy.load(), 64) << out.firstOther;
    std::printf("reads answered while %d of 64 logins were answered (%d in)\n", answeredMeanwhile, out.in.load());
}
