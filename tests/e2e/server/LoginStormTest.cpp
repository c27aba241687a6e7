// Many logins at once from one address: the wrong-password lock and the hashing line shared
// between addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <regex>
#include <thread>

#include "tests/e2e/server/E2eFixture.h"

using namespace qv;
using namespace qv::test;

namespace {

// Drives a running server with 64 client threads and checks from the outside how many wrong
// passwords of one operator get checked before the lock, and whether a second address can still
// log in while the first keeps the login busy. The first test sorts the replies by their message
// text into wrong password, locked, busy or other, so the exact Chinese texts are part of what is
// tested. The threads share atomic counters and captured locals, so they are joined before those
// are judged or go out of scope.
constexpr const char* kWrong = "密码错误，请重新输入！";
constexpr int kStormThreads = 64;

// The seconds of "密码错误次数过多，请N秒后再试！", or -1 for another text.
int64_t LockSeconds(const std::string& msg) {
    // Built once, on the first call; C++ makes that initialisation thread-safe, which matters
    // because the storm threads call this at the same time.
    static const std::regex locked("密码错误次数过多，请([0-9]+)秒后再试！");
    std::smatch m;
    // The whole text has to match: "密码错误次数过多，请60秒后再试！" gives 60, the same text with anything added
    // gives -1.
    return std::regex_match(msg, m, locked) ? std::stoll(m[1]) : -1;
}

}  // namespace

// The server's defaults: login_max_failures 5, login_lock_seconds 60.
TEST_F(E2eTest, AStormOfWrongPasswordsChecksAtMostTheLimitAndCannotStretchTheLock) {
    const int id = addOperator("op-storm64", "Right-pw-64", {});
    std::atomic<int> checked{0}, locked{0}, busy{0}, other{0};
    std::atomic<int64_t> longest{0};
    std::mutex firstMutex;
    std::string firstOther;
    std::vector<std::thread> storm;
    for (int t = 0; t < kStormThreads; ++t) {
        storm.emplace_back([&, t] {
            QvClient c(server->baseUrl());
            for (int n = 0; n < 8; ++n) {
                const std::string msg = c.login(1, id, "wrong-" + std::to_string(t) + "-" + std::to_string(n)).str("msg");
                if (msg == kWrong) {
                    ++checked;
                } else if (const int64_t wait = LockSeconds(msg); wait > 0) {
                    ++locked;
                    int64_t seen = longest.load();
                    // A failed exchange reloads seen with the current maximum, so the loop ends
                    // once this wait is stored or another thread has stored one at least as long.
                    while (wait > seen && !longest.compare_exchange_weak(seen, wait)) {
                    }
                } else if (msg.find("服务器正忙") != std::string::npos) {
                    ++busy;
                } else if (other++ == 0) {
                    // Only the thread that raised other from 0 gets here; the text is read after
                    // the joins.
                    std::lock_guard<std::mutex> lock(firstMutex);
                    firstOther = msg;
                }
            }
        });
    }
    for (auto& t : storm) t.join();
    EXPECT_EQ(other.load(), 0) << firstOther;
    // Of 64 × 8 = 512 attempts at most five may reach the password check, even when many arrive
    // before the first failure is counted.
    EXPECT_LE(checked.load(), 5) << "passwords checked before the lock";
    EXPECT_GT(locked.load(), 0);
    EXPECT_LE(longest.load(), 60) << "attempts during the lock made it longer";
    // The right password from the same address waits for the first lock only.
    const int64_t after = LockSeconds(QvClient(server->baseUrl()).login(1, id, "Right-pw-64").str("msg"));
    EXPECT_GT(after, 0);
    EXPECT_LE(after, 60);
    std::printf("%d threads × 8 wrong passwords: %d checked, %d refused as locked (longest %lld s), %d busy\n",
                kStormThreads, checked.load(), locked.load(), static_cast<long long>(longest.load()), busy.load());
}

// One address storms the login with the right or wrong passwords of one operator; the
// administrator at another address logs in meanwhile without being told the server is busy.
TEST_F(E2eTest, ASecondAddressLogsInWhileOneAddressStorms) {
    const struct {
        const char* what;
        const char* stormPassword;
        const char* officeAddress;
    } cases[] = {
        {"right passwords", "Storm-pw-1", "127.0.0.3"},
        {"wrong passwords", "not-the-password", "127.0.0.4"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const int id = addOperator(std::string("op-flood-") + k.officeAddress, "Storm-pw-1", {});
        std::atomic<bool> stop{false};
        std::atomic<int> replies{0};
        std::vector<std::thread> storm;
        for (int t = 0; t < kStormThreads; ++t) {
            storm.emplace_back([&, t] {
                QvClient c(server->baseUrl());
                // Adding t to a twelve-digit number keeps the last group at twelve digits and
                // gives each thread its own guid.
                c.guid = "{0F8FAD5B-D9CB-469F-A165-" + std::to_string(100000000000 + t) + "}";
                while (!stop) {
                    c.login(1, id, k.stormPassword);
                    ++replies;
                }
            });
        }
        while (replies < kStormThreads && !HasFailure()) std::this_thread::yield();
        // By now 64 storm replies have come back in total, so the office meets a login already
        // under load.
        QvClient office(server->baseUrl());
        office.setLocalAddress(k.officeAddress);
        office.guid = "{0F8FAD5B-D9CB-469F-A165-70867728951A}";
        for (int n = 0; n < 5; ++n) {
            const Reply r = office.login(1, 1, kAdminPassword);
            EXPECT_EQ(r.str("myresult"), "0") << "login " << n << ": " << r.str("msg");
        }
        EXPECT_EQ(office.read("aa_department", "*", "").str("msg"), "");
        // The storm loops end only through this flag, so it has to be set before the joins.
        stop = true;
        for (auto& t : storm) t.join();
    }
}
