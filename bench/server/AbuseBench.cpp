// What a hostile client costs the real server, each figure beside its anchor from the same run:
//   - log growth per 1000 requests whose members are 512 KB (without a session, and with one
//     where the answer names the value), against the same requests with short members;
//   - wrong passwords checked before the lock when 64 threads send them for one operator from
//     one address, against login_max_failures (the bound) and against one client sending them
//     one after another;
//   - a login from a second address while one address storms the login with a right password,
//     against the same login on the idle server.
// Exit 1 when an anchor fails (no log line for a plain request, no lock for the single client,
// a failed idle login).
//   bench_server_abuse [--requests 1000] [--kb 512]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "server/storage/Database.h"
#include "server/storage/PasswordHash.h"
#include "tests/e2e/server/QvClient.h"
#include "tests/e2e/server/ServerProcess.h"

using namespace qv;
using namespace qv::test;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kPassword = "bench-Pw1";
constexpr int kMaxFailures = 5;  // the server's default login_max_failures

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

uintmax_t LogBytes(const std::filesystem::path& dir) {
    uintmax_t total = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind("server.log", 0) == 0) total += e.file_size(ec);
    return total;
}

int AddOperator(const ServerProcess& server, const std::string& code, const std::string& password) {
    server::Connection c;
    if (!server::Connection::Open(server.dataDir() / "accounts" / "act_1.db", false, &c).ok()) return 0;
    server::Stmt s(c, "INSERT INTO aa_staff(name, namecode, tablecode, useflag, loginflag_p, gly_flag, pwd) "
                      "VALUES(?, '', ?, 0, 1, 0, ?)");
    s.bind(1, "测速" + code).bind(2, code).bind(3, server::HashPassword(password));
    return s.run().ok() ? static_cast<int>(c.lastInsertId()) : 0;
}

// Log bytes written for `count` requests of `method` with `member` set to `value`.
double LogGrowth(const ServerProcess& server, QvClient& client, const char* method, const char* member,
                 const std::string& value, int count) {
    const uintmax_t before = LogBytes(server.dataDir());
    for (int i = 0; i < count; ++i) {
        Json b;
        b["loginflag"] = "0";
        b["accountid"] = std::to_string(client.account);
        b["opid"] = std::to_string(client.op);
        b[member] = value;
        client.post(method, b);
    }
    return static_cast<double>(LogBytes(server.dataDir()) - before);
}

bool IsLocked(const std::string& msg) { return msg.find("密码错误次数过多") != std::string::npos; }

// Wrong passwords checked before the operator is locked: `threads` clients, `each` attempts each.
int CheckedBeforeLock(const ServerProcess& server, int op, int threads, int each, bool* lockedAtEnd) {
    std::atomic<int> checked{0};
    std::vector<std::thread> storm;
    for (int t = 0; t < threads; ++t) {
        storm.emplace_back([&, t] {
            QvClient c(server.baseUrl());
            for (int n = 0; n < each; ++n)
                if (c.login(1, op, "wrong-" + std::to_string(t) + "-" + std::to_string(n)).str("msg") ==
                    "密码错误，请重新输入！")
                    ++checked;
        });
    }
    for (auto& t : storm) t.join();
    *lockedAtEnd = IsLocked(QvClient(server.baseUrl()).login(1, op, "wrong-again").str("msg"));
    return checked.load();
}

// The median seconds of `n` administrator logins from 127.0.0.2; false when one failed.
bool LoginSeconds(const ServerProcess& server, int n, double* median) {
    std::vector<double> times;
    QvClient office(server.baseUrl());
    office.setLocalAddress("127.0.0.2");
    office.guid = "{0F8FAD5B-D9CB-469F-A165-70867728952B}";
    for (int i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        const Reply r = office.login(1, 1, kPassword);
        times.push_back(Seconds(Clock::now() - t0));
        if (r.str("myresult") != "0") {
            std::printf("  the login from the second address was refused: %s\n", r.str("msg").c_str());
            return false;
        }
    }
    std::sort(times.begin(), times.end());
    *median = times[times.size() / 2];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int requests = 1000, kb = 512;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--requests")) requests = std::max(10, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--kb")) kb = std::max(1, std::atoi(argv[i + 1]));
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    ServerProcess server({"--admin-password", kPassword});
    if (!server.running()) {
        std::printf("server did not start: %s\n", server.output().c_str());
        return 1;
    }
    int failures = 0;

    // Log growth.
    {
        const std::string huge(static_cast<size_t>(kb) * 1024, '7');
        QvClient anonymous(server.baseUrl());
        anonymous.parseReplies = false;
        anonymous.op = 1;
        QvClient admin(server.baseUrl());
        if (admin.login(1, 1, kPassword).str("myresult") != "0") {
            std::printf("administrator login failed\n");
            return 1;
        }
        admin.op = 1;
        admin.parseReplies = false;
        const struct {
            const char* what;
            QvClient* client;
            const char* method;
            const char* member;
            const char* plain;
        } cases[] = {
            {"no session (XT_Warn, accountid)", &anonymous, "XT_Warn", "accountid", "1"},
            {"session (XT_Refresh, refreshflag echoed)", &admin, "XT_Refresh", "refreshflag", "9"},
        };
        for (const auto& k : cases) {
            const double plain = LogGrowth(server, *k.client, k.method, k.member, k.plain, requests);
            const double hostile = LogGrowth(server, *k.client, k.method, k.member, huge, requests);
            const double per = 1000.0 / requests;
            std::printf("log growth per 1000 requests, %s:\n", k.what);
            std::printf("  members of %d KB:   %12.0f bytes\n", kb, hostile * per);
            std::printf("  short members:      %12.0f bytes (anchor)\n", plain * per);
            if (plain <= 0) {
                std::printf("  no ratio: the plain requests wrote no log line\n");
                ++failures;
                continue;
            }
            std::printf("  ratio hostile/plain: %11.2f\n", hostile / plain);
        }
    }

    // Wrong passwords checked per lock period.
    {
        const int single = AddOperator(server, "bench-one", "Right-pw-1");
        const int stormed = AddOperator(server, "bench-64", "Right-pw-1");
        if (!single || !stormed) {
            std::printf("no operators for the lock figures\n");
            return 1;
        }
        bool singleLocked = false, stormLocked = false;
        const int one = CheckedBeforeLock(server, single, 1, kMaxFailures + 3, &singleLocked);
        const int many = CheckedBeforeLock(server, stormed, 64, 8, &stormLocked);
        std::printf("wrong passwords checked before the lock (login_max_failures %d):\n", kMaxFailures);
        std::printf("  64 threads x 8 attempts: %5d%s\n", many, stormLocked ? "" : " (not locked at the end)");
        std::printf("  one client in a row:     %5d (anchor)\n", one);
        if (!singleLocked || one <= 0) {
            std::printf("  no ratio: the single client was not locked\n");
            ++failures;
        } else {
            std::printf("  ratio 64 threads/limit:  %8.2f\n", static_cast<double>(many) / kMaxFailures);
            std::printf("  ratio 64 threads/single: %8.2f\n", static_cast<double>(many) / one);
        }
    }

    // A login from a second address during a storm of logins from one address.
    {
        double idle = 0;
        if (!LoginSeconds(server, 5, &idle)) {
            std::printf("no ratio: the idle login failed\n");
            return 1;
        }
        std::printf("administrator login from a second address (median of 5):\n");
        std::printf("  on the idle server:                          %8.3f s (anchor)\n", idle);
        const struct {
            const char* what;
            const char* password;
        } storms[] = {{"right passwords", "Storm-pw-1"}, {"wrong passwords", "not-it"}};
        for (const auto& k : storms) {
            const int stormOp = AddOperator(server, std::string("bench-flood-") + k.password, "Storm-pw-1");
            if (!stormOp) return 1;
            std::atomic<bool> stop{false};
            std::atomic<int> replies{0}, busy{0};
            std::vector<std::thread> storm;
            for (int t = 0; t < 64; ++t) {
                storm.emplace_back([&, t] {
                    QvClient c(server.baseUrl());
                    c.guid = "{0F8FAD5B-D9CB-469F-A165-" + std::to_string(200000000000 + t) + "}";
                    while (!stop) {
                        if (c.login(1, stormOp, k.password).str("msg").find("服务器正忙") != std::string::npos) ++busy;
                        ++replies;
                    }
                });
            }
            while (replies < 64) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            double during = 0;
            const bool ok = LoginSeconds(server, 5, &during);
            stop = true;
            for (auto& t : storm) t.join();
            if (!ok) {
                std::printf("  during a storm of 64 threads, %s: refused (%d storm logins, %d told busy)\n", k.what,
                            replies.load(), busy.load());
                continue;
            }
            std::printf("  during a storm of 64 threads, %s: %8.3f s, ratio %.2f (%d storm logins, %d told busy)\n",
                        k.what, during, during / idle, replies.load(), busy.load());
        }
    }
    return failures == 0 ? 0 : 1;
}
