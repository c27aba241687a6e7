// An office that starts at once: many operators log in together from one address. Logins past
// the hashes that run at once wait their turn for a bounded time, holding no worker meanwhile.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A login over a socket of its own, with or without the header that asks to be told of a wait
// in line: everything the server sent until it closed or the reply was complete.
std::string RawLogin(int port, int opId, int index, bool askNotice) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return "no connection";
    }
    Json b;
    b["loginflag"] = "0";
    b["accountid"] = "1";
    b["loginguid"] = "{0F8FAD5B-D9CB-469F-A165-" + std::to_string(300000000000 + index) + "}";
    b["loginstatus"] = "1";
    b["oldopid"] = std::to_string(opId);
    b["newopid"] = std::to_string(opId);
    b["pwd"] = kPassword;
    b["loginclt"] = "127.0.0.1[127.0.0.1]:6222";
    b["loginmachine"] = "PC@test@eth0@Linux@22.2(Build2021062601)";
    const std::string body = b.dump();
    std::string request = "POST /QRVSrv/22.2/TServerMethods1/XT_LoginUser/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Type: application/json;UTF-8;\r\nConnection: close\r\n";
    if (askNotice) request += "X-QV-Queue-Notice: 1\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return got;
}

}  // namespace

// A login that waits in line for its password check is told so at once when it asks (an
// interim "102 Processing" before its reply); one that does not ask, or finds a place, is not.
TEST(LoginMorning, ALoginWaitingInLineIsToldSoWhenItAsks) {
    ConfiguredServer s("password_hash_parallel = 1\nlogin_wait_seconds = 60\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    constexpr int kLogins = 24;
    const std::vector<int> ids = AddOperators(*s.process, "told", kLogins, kPassword);
    // Alone, a login finds its place at once.
    const std::string alone = RawLogin(s.process->port(), ids[0], 0, true);
    EXPECT_EQ(alone.rfind("HTTP/1.1 200", 0), 0u) << alone;
    EXPECT_EQ(alone.find("102 Processing"), std::string::npos) << alone;
    std::vector<std::string> replies(kLogins);
    std::atomic<int> ready{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kLogins; ++i)
        clients.emplace_back([&, i] {
            ++ready;
            while (ready < kLogins) std::this_thread::yield();
            replies[static_cast<size_t>(i)] = RawLogin(s.process->port(), ids[static_cast<size_t>(i)], i + 1, i % 2 == 0);
        });
    for (auto& t : clients) t.join();
    int told = 0;
    for (int i = 0; i < kLogins; ++i) {
        const std::string& r = replies[static_cast<size_t>(i)];
        SCOPED_TRACE(i);
        // Every login got in, the told ones after their interim answer.
        const size_t final = r.find("HTTP/1.1 200");
        ASSERT_NE(final, std::string::npos) << r;
        EXPECT_NE(r.find("\"myresult\":\"0\""), std::string::npos) << r;
        const std::string processing = "HTTP/1.1 102 Processing\r\n\r\n";
        const bool interim = r.rfind(processing, 0) == 0;
        if (i % 2 != 0) {
            EXPECT_FALSE(interim) << r;
        }
        if (interim) ++told;
        EXPECT_EQ(r.find("102 Processing", interim ? processing.size() : 0), std::string::npos) << "told once: " << r;
    }
    // One hash at a time: most of those that asked waited in line.
    EXPECT_GT(told, 0);
    std::printf("%d of %d logins that asked were told they wait in line\n", told, kLogins / 2);
}

// The line's wait is long here: on a loaded test machine 64 password checks can outlast the
// default 30 s, and what this test shows is that the line serves every login, not that its
// default is long enough (bench_server_logins measures that).
TEST(LoginMorning, SixtyFourOperatorsLoggingInAtOnceAllGetIn) {
    ConfiguredServer s("login_wait_seconds = 600\n");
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
