// What a request body may cost the server before it is known to be wanted: a method that needs
// a session is refused from its head, a method without files takes only a small body, a trickle
// is cut, all bodies together hold a bounded share, and a burst of large requests leaves no
// resident memory behind.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "tests/e2e/server/AttachmentSupport.h"
#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/RawSocket.h"
#include "tests/support/e2e/ProcessStatus.h"

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// Starts a server process for each test and checks at what point a request body is refused and how
// much memory it has cost by then. The admission tests write to raw sockets, so they can hold
// back, trickle or abandon a body; the memory test uses full clients in parallel. Where a body may
// be refused midway, sending and reading overlap, through a polling loop or a sender thread,
// because the answer can arrive before the body is through. Memory is judged as growth over an
// idle figure, so that figure has to be taken before the load begins.
constexpr const char* kSessionRefusal = "登录已失效，请重新登录！";

long StatusMb(pid_t pid, const char* key) { return static_cast<long>(qv::test::ProcessStatusMb(pid, key)); }

long ResidentMb(pid_t pid) { return StatusMb(pid, "VmRSS:"); }

// Starts the peak of resident memory again from the present (false when the system refuses).
bool ResetPeak(pid_t pid) {
    std::ofstream f("/proc/" + std::to_string(pid) + "/clear_refs");
    f << "5";
    // The stream buffers the write, so a refusal by the kernel shows in good() only after this
    // flush.
    f.flush();
    return f.good();
}

// Frames data as one HTTP chunk: the size in hex, then the bytes, so 1 MB starts with "100000".
// Empty data would yield "0" and two line ends, which is the end of a chunked body, so callers
// pass data here and add that end themselves.
std::string Chunk(std::string_view data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + std::string(data) + "\r\n";
}

// The session token of a logged-in client, as its Cookie header line.
std::string CookieLine(QvClient& c) {
    // The name and the value are the last two tab-separated fields of a line, so the search runs
    // from the end: a line ending in tab, QVSESSION, tab, abc gives "Cookie: QVSESSION=abc".
    for (const std::string& line : c.cookies()) {
        const size_t tab = line.rfind('\t');
        const size_t nameTab = tab == std::string::npos ? std::string::npos : line.rfind('\t', tab - 1);
        if (nameTab != std::string::npos && line.substr(nameTab + 1, tab - nameTab - 1) == "QVSESSION")
            return "Cookie: QVSESSION=" + line.substr(tab + 1) + "\r\n";
    }
    // Without a session cookie the result is empty, and a head built with it simply carries no
    // Cookie line.
    return {};
}

// A body of an upload with `bytes` of file text in it (valid JSON, never a stored file).
std::string UploadBody(size_t bytes) {
    std::string body = R"({"loginflag":"0","accountid":"1","opid":"1","editflag":"0","fileflag":"0","filedata":")";
    // The letter A needs no escaping in JSON and belongs to the Base64 alphabet, so the text can
    // grow to any size without changing the form of the body.
    body.append(bytes, 'A');
    body += R"(","filename":"x.txt","fldname":"","fldcontent":"","tbid":"0"})";
    return body;
}

}  // namespace

// Offers 90 MB without a valid session and requires the refusal while most of it is still unsent,
// with the server's memory sampled all the while.
TEST(BodyAdmission, AnAnonymousBodyIsAnsweredBeforeItIsRead) {
    ConfiguredServer s("");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    const pid_t pid = s.process->pid();
    const std::string body = UploadBody(90u << 20);
    std::string chunked;
    // The JSON around the 90 MB of text makes the body slightly longer than 90 pieces, so a short
    // 91st chunk carries the remainder; substr stops at the end by itself.
    for (size_t at = 0; at < body.size(); at += 1 << 20) chunked += Chunk(std::string_view(body).substr(at, 1 << 20));
    chunked += "0\r\n\r\n";
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    struct Case {
        const char* what;
        std::string head;
        const std::string* rest;  // nothing: the client waits for leave before it sends
    } cases[] = {
        {"no cookie", MethodHead("AA_PostFile", length), &body},
        {"a made-up session", MethodHead("AA_PostFile", length + "Cookie: QVSESSION=0123456789abcdef0123456789abcdef\r\n"),
         &body},
        {"in chunks", MethodHead("AA_PostFile", "Transfer-Encoding: chunked\r\n"), &chunked},
        {"another method that needs a session", MethodHead("AA_InputData", length), &body},
        {"waiting for leave to send", MethodHead("AA_PostFile", length + "Expect: 100-continue\r\n"), nullptr},
    };
    const long idle = ResidentMb(pid);
    ASSERT_GT(idle, 0);
    // Has to come after the start-up and before the first case, so that the kernel's peak covers
    // these requests alone.
    const bool peakReset = ResetPeak(pid);
    long peak = idle;
    for (const auto& k : cases) {
        RawSocket c(s.process->port());
        ASSERT_TRUE(c.connected()) << k.what;
        ASSERT_TRUE(c.send(k.head)) << k.what;
        size_t sent = 0;
        bool answered = false;
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        // Looks for an answer before each write. A case without a rest skips the loop and goes
        // straight to reading the answer, which must come although no body byte was sent.
        while (k.rest && sent < k.rest->size() && std::chrono::steady_clock::now() < deadline) {
            if (c.readable(0ms)) {
                answered = true;
                break;
            }
            // A write may take less than the 256 KB offered, so the position advances by what was
            // really taken.
            const long n = c.sendSome(std::string_view(*k.rest).substr(sent, 256 * 1024));
            if (n < 0) break;
            sent += static_cast<size_t>(n);
            // Nothing was taken, so pause up to 5 ms rather than spin; an arriving answer ends the
            // pause early.
            if (n == 0) c.readable(5ms);
            peak = std::max(peak, ResidentMb(pid));
        }
        const std::string a = c.answer(20s);
        if (k.rest) {
            EXPECT_TRUE(answered) << k.what << ": answered only after " << (sent >> 20) << " MB";
            // A quarter is about 22 MB. Some slack is needed because the socket buffers on both
            // sides accept bytes that the server never reads.
            EXPECT_LT(sent, k.rest->size() / 4) << k.what << ": most of the body was still unsent";
        }
        EXPECT_EQ(AnswerStatus(a), 200) << k.what << "\n" << a.substr(0, 300);
        // The refusal travels as a normal 200 answer, so only the message tells it from a success.
        EXPECT_EQ(AnswerMessage(a), kSessionRefusal) << k.what;
        // The unsent rest of the body would otherwise be taken for the next request on this
        // connection, so the server has to announce the close and carry it out.
        EXPECT_NE(a.find("Connection: close"), std::string::npos) << k.what;
        EXPECT_TRUE(c.closedWithin(10s)) << k.what;
        std::printf("%s: answered after %zu KB of %zu MB\n", k.what, sent >> 10, k.rest ? k.rest->size() >> 20 : 0);
    }
    // The kernel's figure also catches spikes between two samples. Without the reset it would
    // include the start-up, so then the samples alone count.
    if (peakReset) peak = std::max(peak, StatusMb(pid, "VmHWM:"));
    // Holding a single 90 MB body whole would already break this bound.
    EXPECT_LT(peak - idle, 40) << "resident " << idle << " MB idle, " << peak << " MB at most";
    std::printf("server memory: %ld MB idle, %ld MB at most%s\n", idle, peak, peakReset ? " (peak of the kernel)" : "");
    QvClient after(s.process->baseUrl());
    EXPECT_EQ(after.link().str("linkstatus"), "ok");
}

// Sends bodies of just over 2 MB with a valid session, so that the method alone decides between
// acceptance and a 413.
TEST(BodyAdmission, OnlyTheMethodsThatCarryFilesOrRowsTakeLargeBodies) {
    ConfiguredServer s("");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    QvClient admin(s.process->baseUrl());
    ASSERT_EQ(admin.login(1, 1, "pw").str("myresult"), "0");
    const std::string cookie = CookieLine(admin);
    ASSERT_FALSE(cookie.empty());
    // Spaces after a JSON value are still valid JSON, so the padding changes the size of a body
    // and nothing else.
    const std::string filler(2u << 20, ' ');
    // Left without its closing brace, so that each case can add its own fields before closing it.
    const std::string envelope = R"({"loginflag":"0","accountid":"1","opid":"1")";
    struct Case {
        const char* method;
        std::string body;
        bool large;  // may carry 2 MB
    } cases[] = {
        {"AA_GetPackData", envelope + R"(,"tablename":"aa_house","fldname":"*","condition":"1=1","sort":"","flag":"0"})" + filler, false},
        {"AA_Insert1", envelope + ",\"tablename\":\"aa_house\"}" + filler, false},
        {"AA_OA_Mysms", envelope + ",\"snddata\":[]}" + filler, false},
        {"AA_LinkSrv", R"({"loginflag":"0","cltpwd":""})" + filler, false},
        {"XT_LoginUser", R"({"loginflag":"0","accountid":"1","opid":"1","loginpwd":"x"})" + filler, false},
        {"AA_PostFile", UploadBody(2u << 20), true},
        {"AA_InputData", envelope + "}" + filler, true},
        {"AA_EditBill", envelope + "}" + filler, true},
    };
    for (const auto& k : cases) {
        RawSocket c(s.process->port());
        ASSERT_TRUE(c.connected()) << k.method;
        // Sends from a second thread because a refusal can arrive while the rest of the body is
        // still being written. It uses c and k by reference, so it is joined before either goes
        // out of scope.
        std::thread sender([&] {
            c.send(MethodHead(k.method, cookie + "Content-Length: " + std::to_string(k.body.size()) + "\r\n") + k.body);
        });
        const std::string a = c.answer(30s);
        sender.join();
        if (k.large) {
            EXPECT_EQ(AnswerStatus(a), 200) << k.method << "\n" << a.substr(0, 300);
            // These bodies may still be refused for what they contain; only a refusal for their
            // size would be wrong here.
            EXPECT_EQ(AnswerMessage(a).find("超过服务器允许的大小"), std::string::npos) << k.method << ": " << AnswerMessage(a);
        } else {
            EXPECT_EQ(AnswerStatus(a), 413) << k.method << "\n" << a.substr(0, 300);
            EXPECT_EQ(AnswerMessage(a), "请求内容超过服务器允许的大小（1MB）！") << k.method;
            EXPECT_TRUE(c.closedWithin(10s)) << k.method;
        }
    }
    // The session is untouched by the refusals.
    EXPECT_EQ(admin.read("aa_department", "*", "").str("msg"), "");
}

// Neither body is ever completed: 8 MB and 80 KB of 60 MB, or 280 KB of 1 MB. An answer can
// therefore come only from the server giving up. The first 8 MB equal 512 s at 16 KB a second, so
// a large head start must not buy the trickle time.
TEST(BodyAdmission, ATrickledBodyIsCutOff) {
    ConfiguredServer s("body_timeout_seconds = 2\n");  // the pace of the defaults: 16 KB a second
    ASSERT_TRUE(s.process->running()) << s.process->output();
    QvClient admin(s.process->baseUrl());
    ASSERT_EQ(admin.login(1, 1, "pw").str("myresult"), "0");
    const std::string cookie = CookieLine(admin);
    struct Case {
        const char* what;
        std::string head;
        size_t first;  // sent at once, then 1 KB every half second
    } cases[] = {
        {"a large upload of a session", MethodHead("AA_PostFile", cookie + "Content-Length: 60000000\r\n"), 8u << 20},
        {"a small body without a session", MethodHead("AA_LinkSrv", "Content-Length: 1000000\r\n"), 200u << 10},
    };
    for (const auto& k : cases) {
        RawSocket c(s.process->port());
        ASSERT_TRUE(c.send(k.head)) << k.what;
        ASSERT_TRUE(c.send(std::string(k.first, ' '))) << k.what;
        bool answered = false;
        // Far longer than the pace needs, far shorter than the body's idle time-out would allow
        // a trickle: it never stops for 2 s.
        for (int i = 0; i < 80 && !answered; ++i) {
            // The wait for an answer also sets the pace: 1 KB per 500 ms is 2 KB a second, an
            // eighth of what is required, while the gaps stay well under the 2 s time-out.
            answered = c.readable(500ms);
            if (!answered && c.sendSome(std::string(1024, ' ')) < 0) break;
        }
        ASSERT_TRUE(answered) << k.what << ": the trickle went on for 40 s";
        const std::string a = c.answer(10s);
        EXPECT_EQ(AnswerStatus(a), 408) << k.what << "\n" << a.substr(0, 300);
        EXPECT_EQ(AnswerMessage(a), "请求内容发送得太慢，服务器已停止接收！") << k.what;
        EXPECT_TRUE(c.closedWithin(10s)) << k.what;
    }
    EXPECT_EQ(admin.read("aa_department", "*", "").str("msg"), "");
}

// Two unfinished bodies of 1,000,000 declared bytes fit into 2 MB, a third does not. Only about
// 200 KB of the two have arrived, so counting received bytes alone would still let the third in.
TEST(BodyAdmission, BodiesTogetherHoldNoMoreThanTheirShare) {
    // The long time-outs keep the two stalled requests from being cut off, which would free their
    // share before the third one asks for it.
    ConfiguredServer s("body_buffer_total_mb = 2\nheader_timeout_seconds = 60\nbody_timeout_seconds = 60\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    const std::string link = R"({"loginflag":"0","cltpwd":""})";
    const std::string head = MethodHead("AA_LinkSrv", "Content-Length: 1000000\r\n");
    std::vector<RawSocket> holding;
    for (int i = 0; i < 2; ++i) {
        holding.emplace_back(s.process->port());
        ASSERT_TRUE(holding.back().send(head + link + std::string(100000, ' '))) << i;
    }
    std::this_thread::sleep_for(300ms);  // both are being read
    RawSocket third(s.process->port());
    std::thread sender([&] { third.send(head + link + std::string(1000000 - link.size(), ' ')); });
    const std::string refused = third.answer(20s);
    sender.join();
    EXPECT_EQ(AnswerStatus(refused), 503) << refused.substr(0, 300);
    EXPECT_EQ(AnswerMessage(refused), "服务器连接数已满，请稍后再试！");
    // Once the two are gone their share is free again.
    holding.clear();
    // The server notices the closed connections in its own time, so the request is repeated with
    // pauses of 100 ms, at most 50 times.
    int status = 0;
    for (int i = 0; i < 50 && status != 200; ++i) {
        RawSocket again(s.process->port());
        std::thread send([&] { again.send(head + link + std::string(1000000 - link.size(), ' ')); });
        const std::string a = again.answer(20s);
        send.join();
        status = AnswerStatus(a);
        if (status != 200) std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(status, 200);
}

// Anonymous uploads (refused from their head) and uploads of a session (read, parsed, the file
// decoded, then refused for their record) from 16 clients at once.
TEST(ServerMemory, ABurstOfLargeRequestsLeavesNoResidentMemoryBehind) {
    ConfiguredServer s("");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    const pid_t pid = s.process->pid();
    QvClient admin(s.process->baseUrl());
    ASSERT_EQ(admin.login(1, 1, "pw").str("myresult"), "0");
    std::vector<std::string> cookies = admin.cookies();
    ASSERT_FALSE(cookies.empty());
    NewFile file;
    file.kind = 0;
    file.record = 999999;  // no such owner: the upload is refused after its file was read
    file.stored = NewStoredName(".txt");
    file.username = "说明.txt";
    file.showflag = 0;
    file.bytes = std::string(3800u << 10, 'q');  // about 5 MB in Base64
    const Json upload = AddBody(admin, file);
    // Proves that the upload is refused and, by running once before the idle reading, keeps what a
    // first upload leaves allocated out of the measured growth.
    Reply probe = admin.post("AA_PostFile", upload);
    ASSERT_TRUE(probe.ok()) << probe.raw.substr(0, 300);
    ASSERT_NE(probe.str("msg"), "") << "the upload must be refused, not stored";
    std::this_thread::sleep_for(500ms);
    const long idle = ResidentMb(pid);
    ASSERT_GT(idle, 0);

    // Integer division gives 200 / 16 = 12, then 6 rounds per client: 96 anonymous and 96 session
    // uploads, 192 in total.
    constexpr int kClients = 16, kEach = 200 / kClients / 2;
    std::atomic<int> anonymousRefused{0}, sessionAnswered{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < kClients; ++t) {
        clients.emplace_back([&] {
            QvClient anonymous(s.process->baseUrl());
            QvClient known(s.process->baseUrl());
            // Shares the admin's session through its cookies, so the 16 clients need no login of
            // their own.
            for (const auto& line : cookies) known.setCookie(line);
            known.op = admin.op;
            for (int i = 0; i < kEach; ++i) {
                if (anonymous.post("AA_PostFile", upload).str("msg") == kSessionRefusal) ++anonymousRefused;
                Reply r = known.post("AA_PostFile", upload);
                // Counts only a refusal of the record: an empty message would mean the file was
                // stored, and the session refusal that it was never looked at.
                if (r.ok() && r.str("msg") != kSessionRefusal && !r.str("msg").empty()) ++sessionAnswered;
            }
        });
    }
    for (auto& c : clients) c.join();
    EXPECT_EQ(anonymousRefused.load(), kClients * kEach);
    EXPECT_EQ(sessionAnswered.load(), kClients * kEach);
    std::this_thread::sleep_for(500ms);
    const long after = ResidentMb(pid);
    // Sixteen bodies of about 5 MB come to some 80 MB at once, so keeping them resident after the
    // burst would exceed this bound.
    EXPECT_LT(after - idle, 48) << "resident " << idle << " MB idle, " << after << " MB after the burst";
    std::printf("server memory: %ld MB idle, %ld MB after %d large requests\n", idle, after, 2 * kClients * kEach);
    EXPECT_EQ(admin.read("aa_department", "*", "").str("msg"), "");
}
