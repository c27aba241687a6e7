// What hostile and heavy requests leave in the real server's memory. Measured in one run on one
// server: resident memory idle (the anchor: the same process before any large request), after
// N large uploads without a session (refused from their head), and after N large uploads of a
// logged-in administrator (read, parsed and decoded, then refused for their record, so nothing
// is stored) and after N owner saves ("AA_EditMulit/") of as many fixed charge items as make the
// same size (refused for their owner), each sent by several clients at once. Printed per phase: resident memory after
// it, its ratio to idle, its peak during the phase (also as MB above idle per MB of the bodies
// the clients have in the server at once: target about 2) and the growth against the bytes sent.
// Four uploads of 45 MB at once: bench_server_memory --requests 4 --mb 45 --clients 4.
//   bench_server_memory [--requests 100] [--mb 5] [--clients 16]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/server/AttachmentSupport.h"
#include "tests/e2e/server/QvClient.h"
#include "tests/e2e/server/ServerProcess.h"
#include "tests/server/support/EditMulitBodies.h"
#include "tests/support/e2e/ProcessStatus.h"

using namespace qv;
using namespace qv::test;

namespace {

constexpr const char* kPassword = "bench-Pw1";
constexpr const char* kSessionRefusal = "登录已失效，请重新登录！";


bool ResetPeak(pid_t pid) {
    std::ofstream f("/proc/" + std::to_string(pid) + "/clear_refs");
    f << "5";
    f.flush();
    return f.good();
}

struct Options {
    int requests = 100;
    int mb = 5;
    int clients = 16;
};

// Runs `each` `requests` times spread over the clients; the number of answers it accepted.
int Spread(const Options& o, const std::function<bool(QvClient&)>& each, const std::string& baseUrl,
           const std::function<void(QvClient&)>& prepare) {
    std::atomic<int> next{0}, good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < o.clients; ++t) {
        threads.emplace_back([&] {
            QvClient c(baseUrl);
            prepare(c);
            while (next.fetch_add(1) < o.requests)
                if (each(c)) ++good;
        });
    }
    for (auto& t : threads) t.join();
    return good.load();
}

// One phase: its requests, then the memory it left, printed against the idle anchor.
bool Phase(const char* what, pid_t pid, double idle, const Options& o, const std::function<int()>& run) {
    const bool peakKnown = ResetPeak(pid);
    const auto t0 = std::chrono::steady_clock::now();
    const int good = run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double after = ProcessStatusMb(pid, "VmRSS:");
    const double peak = peakKnown ? ProcessStatusMb(pid, "VmHWM:") : -1;
    const double sent = static_cast<double>(o.requests) * o.mb;
    // The bodies that can be in the server at once: one a client.
    const double atOnce = static_cast<double>(std::min(o.clients, o.requests)) * o.mb;
    std::printf("%-44s %7.1f MB resident  ratio to idle %5.2f  peak %7.1f MB (%.2f MB a MB uploaded at once)  "
                "growth %6.1f MB of %.0f MB sent (%.3f)  %d/%d answered as expected in %.1f s\n",
                what, after, after / idle, peak, peakKnown ? (peak - idle) / atOnce : -1.0, after - idle, sent,
                (after - idle) / sent, good, o.requests, seconds);
    return good == o.requests && after > 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--requests")) o.requests = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--mb")) o.mb = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--clients")) o.clients = std::max(1, std::atoi(argv[i + 1]));
        else {
            std::printf("usage: bench_server_memory [--requests 100] [--mb 5] [--clients 16]\n");
            return 2;
        }
    }
    ServerProcess server({"--admin-password", kPassword});
    if (!server.running()) {
        std::printf("server did not start: %s\n", server.output().c_str());
        return 1;
    }
    QvClient admin(server.baseUrl());
    if (admin.login(1, 1, kPassword).str("myresult") != "0") {
        std::printf("login failed\n");
        return 1;
    }
    const std::vector<std::string> cookies = admin.cookies();
    NewFile file;
    file.record = 999999;  // no such owner
    file.stored = NewStoredName(".txt");
    file.username = "说明.txt";
    file.showflag = 0;
    file.bytes = std::string(static_cast<size_t>(o.mb) * 1024 * 1024 * 3 / 4, 'q');  // o.mb MB in Base64
    const Json upload = AddBody(admin, file);
    // The anchor: the server after a login and one read, before any large request.
    if (!admin.read("aa_department", "*", "").ok()) {
        std::printf("the anchor read failed\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double idle = ProcessStatusMb(server.pid(), "VmRSS:");
    if (idle <= 0) {
        std::printf("the server's resident memory cannot be read: no ratio\n");
        return 1;
    }
    std::printf("%d requests of %d MB from %d clients at once\n", o.requests, o.mb, o.clients);
    std::printf("%-44s %7.1f MB resident (anchor)\n", "idle", idle);
    bool ok = true;
    ok &= Phase("after the uploads without a session", server.pid(), idle, o, [&] {
        return Spread(o, [&](QvClient& c) { return c.post("AA_PostFile", upload).str("msg") == kSessionRefusal; },
                      server.baseUrl(), [](QvClient&) {});
    });
    // Requests of the logged-in administrator that the server reads whole and then refuses.
    auto refusedWithSession = [&](const char* what, const char* method, const Json& body) {
        return Phase(what, server.pid(), idle, o, [&] {
            return Spread(o,
                          [&](QvClient& c) {
                              Reply r = c.post(method, body);
                              return r.ok() && !r.str("msg").empty() && r.str("msg") != kSessionRefusal;
                          },
                          server.baseUrl(), [&](QvClient& c) {
                              for (const auto& line : cookies) c.setCookie(line);
                          });
        });
    };
    ok &= refusedWithSession("after the uploads of a session", "AA_PostFile", upload);
    // The owner editor's save with as many fixed charge items as make o.mb MB, of an owner that
    // does not exist: read, parsed and its rows checked, then refused, so nothing is stored.
    OwnerSave save = OwnerUpdate(1, 999999, "name='测速',");
    const std::string item = "1,'2026-12-16',0,0,1,1.5,'" + std::string(200, 'r') + "'";
    while (save.rows.inserts.size() * (item.size() + 120) < static_cast<size_t>(o.mb) << 20)
        save.rows.inserts.emplace_back("chargeitemid,startdate,startqty,endqty,qty,price,remark", item);
    ok &= refusedWithSession("after the owner saves of a session", "AA_EditMulit", OwnerSaveBody(save));
    if (!ok) {
        std::printf("some requests were not answered as expected\n");
        return 1;
    }
    return 0;
}
