// Every request body counts against the limit, however it is framed, and a refused body is
// never held in memory.
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <thread>

#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/RawSocket.h"

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// Sends bodies in different framings to a server with a small limit and checks the status, the
// message and the closing of the connection. The first test runs a table of complete requests,
// each on its own socket; the second streams one endless chunked body and watches the server's
// memory meanwhile. Both end with an ordinary client, which shows that the server still answers
// after the refusals.
const std::string kLinkBody = R"({"loginflag":"0","cltpwd":""})";

// Builds one HTTP chunk with its size in hex, so 2000 bytes are announced as "7d0". The closing
// zero chunk is left to the caller, which lets a test leave a body unfinished.
std::string Chunk(std::string_view data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + std::string(data) + "\r\n";
}

std::string Gzip(const std::string& data) {
    z_stream z{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own, as "Content-Encoding: gzip" requires.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // deflateBound covers the worst case, so one call with Z_FINISH completes the stream; the
    // buffer is cut to the real length afterwards.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Resident memory of a process in MB (0 when it cannot be read).
long ResidentMb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long kb = 0;
    // Reads the first word of each line and skips the rest until the key matches. The value is in
    // kB, and the division rounds down to whole MB.
    while (f >> key) {
        if (key == "VmRSS:") {
            f >> kb;
            return kb / 1024;
        }
        f.ignore(1 << 16, '\n');
    }
    return 0;
}

// Only a part of the message, because the full text goes on to name the configured limit, which
// differs between the two tests.
constexpr const char* kTooLarge = "超过服务器允许的大小";

}  // namespace

TEST(BodyLimit, BodiesAreCountedHoweverTheyAreFramed) {
    ConfiguredServer s("body_limit_mb = 1\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    // 1,126,400 bytes, just past the limit of 1,048,576.
    const std::string over(1100 * 1024, 'x');
    struct Case {
        const char* what;
        std::string request;
        int status;
        const char* message;  // part of the answer's "msg"
    } cases[] = {
        {"chunked within the limit", MethodHead("AA_LinkSrv", "Transfer-Encoding: chunked\r\n") + Chunk(kLinkBody) + "0\r\n\r\n",
         200, ""},
        {"chunked over the limit", MethodHead("AA_LinkSrv", "Transfer-Encoding: chunked\r\n") + Chunk(over) + "0\r\n\r\n",
         413, kTooLarge},
        {"many small chunks over the limit",
         [&] {
             std::string r = MethodHead("AA_LinkSrv", "Transfer-Encoding: chunked\r\n");
             // 600 chunks of 2000 bytes make 1,200,000 bytes: no chunk comes near the limit, only
             // their sum passes it.
             for (int i = 0; i < 600; ++i) r += Chunk(std::string(2000, 'y'));
             return r + "0\r\n\r\n";
         }(),
         413, kTooLarge},
        {"a compressed body that unpacks past the limit",
         [&] {
             // 8 MB of one repeated character packs into a few KB, so the declared length is far
             // below the limit and only counting the unpacked bytes can refuse it.
             const std::string packed = Gzip(std::string(8 << 20, '0'));
             return MethodHead("AA_LinkSrv", "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(packed.size()) +
                                                 "\r\n") + packed;
         }(),
         413, kTooLarge},
        {"a length past the limit, body never sent", MethodHead("AA_LinkSrv", "Content-Length: 1000000000000\r\n"), 413,
         kTooLarge},
        {"a length past the limit with Expect", MethodHead("AA_LinkSrv", "Content-Length: 5000000\r\nExpect: 100-continue\r\n"),
         413, kTooLarge},
        {"a length that is no number", MethodHead("AA_LinkSrv", "Content-Length: 12abc\r\n") + kLinkBody, 400, "不完整或格式不正确"},
        {"a chunk size that is no number",
         MethodHead("AA_LinkSrv", "Transfer-Encoding: chunked\r\n") + "zz\r\n" + kLinkBody, 400, "不完整或格式不正确"},
        {"a body to another path", "POST /other HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunk(over), 404,
         "请求地址不正确"},
        {"a body with another method",
         "PUT /QRVSrv/22.2/TServerMethods1/AA_LinkSrv/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunk(over),
         405, "请求地址不正确"},
    };
    for (const auto& k : cases) {
        RawSocket c(s.process->port());
        ASSERT_TRUE(c.connected()) << k.what;
        // The server may answer before it took the whole request: the rest is sent meanwhile.
        std::thread sender([&] { c.send(k.request); });
        const std::string a = c.answer(10s);
        sender.join();
        EXPECT_EQ(AnswerStatus(a), k.status) << k.what << "\n" << a.substr(0, 300);
        // An empty expected text is found in any message, so the accepted case is checked by its
        // status alone.
        EXPECT_NE(AnswerMessage(a).find(k.message), std::string::npos) << k.what << ": " << AnswerMessage(a);
        // An accepted request may keep its connection; a refused one must lose it, since unread
        // body bytes may still follow.
        if (k.status != 200) {
            EXPECT_NE(a.find("Connection: close"), std::string::npos) << k.what;
            EXPECT_TRUE(c.closedWithin(10s)) << k.what << ": the rest of the request is not read as a request";
        }
    }
    // The server goes on answering.
    QvClient after(s.process->baseUrl());
    EXPECT_EQ(after.link().str("linkstatus"), "ok");
}

// Streams up to 200 MB against a limit of 16 MB and never sends the closing chunk, so the server
// cannot wait for the end of the body before it refuses.
TEST(BodyLimit, AHugeChunkedBodyIsRefusedWithoutFillingTheMemory) {
    ConfiguredServer s("body_limit_mb = 16\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    const long before = ResidentMb(s.process->pid());
    ASSERT_GT(before, 0);
    RawSocket c(s.process->port());
    ASSERT_TRUE(c.send(MethodHead("AA_LinkSrv", "Transfer-Encoding: chunked\r\n")));
    const std::string chunk = Chunk(std::string(64 * 1024, 'x'));
    constexpr size_t kTotal = 200u << 20;
    size_t sent = 0;
    long peak = before;
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (sent < kTotal && std::chrono::steady_clock::now() < deadline) {
        if (c.readable(0ms)) {
            answered = true;
            break;
        }
        // Repeats the same framed chunk of 65,545 bytes. After a partial write the remainder gives
        // the place to resume: with 65,645 bytes sent, the next write starts at byte 100 of the
        // chunk, so the framing stays intact.
        const long n = c.sendSome(std::string_view(chunk).substr(sent % chunk.size()));
        if (n < 0) break;
        sent += static_cast<size_t>(n);
        // The socket took nothing, so wait briefly; an answer arriving meanwhile is seen at the
        // top of the loop.
        if (n == 0) c.readable(5ms);
        peak = std::max(peak, ResidentMb(s.process->pid()));
    }
    const std::string a = c.answer(20s);
    // One more sample after the answer, because the loop may have ended before memory use reached
    // its highest point.
    peak = std::max(peak, ResidentMb(s.process->pid()));
    EXPECT_TRUE(answered) << "the server answered before the 200 MB were sent";
    EXPECT_LT(sent, kTotal);
    EXPECT_EQ(AnswerStatus(a), 413) << a.substr(0, 300);
    EXPECT_NE(AnswerMessage(a).find(kTooLarge), std::string::npos);
    // At most the limit (and its growth) was held: far from the 200 MB sent.
    EXPECT_LT(peak - before, 80) << "resident " << before << " MB before, " << peak << " MB at most";
    std::printf("server memory: %ld MB before, %ld MB at most, %zu MB sent before the refusal\n", before, peak, sent >> 20);
    QvClient after(s.process->baseUrl());
    EXPECT_EQ(after.link().str("linkstatus"), "ok");
}
