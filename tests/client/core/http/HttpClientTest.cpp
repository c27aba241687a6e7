// HttpClient against a loopback server: headers, the session cookie's reach,
// redirects, connection reuse and one request at a time per client.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "tests/support/client/FakeServer.h"
#include "client/core/http/HttpClient.h"

using namespace qv;

namespace {

// Has the path answer with a success reply that also sets the given cookie. The text is captured
// by value because the handler is called long after this function has returned.
void SetCookieReply(FakeServer& s, const std::string& path, const std::string& cookie) {
    s.on(path, [cookie](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", cookie);
        res.set_content(R"({"result":[{"msg":""}]})", "application/json");
    });
}

}  // namespace

// The header values are compared literally, down to the trailing semicolons. The body holds
// Chinese characters, so it also shows that the UTF-8 bytes arrive unchanged.
TEST(HttpClient, PostCarriesTheStandardHeadersAndTheBody) {
    FakeServer s;
    HttpClient http;
    const std::string body = "{\"loginflag\":\"0\",\"name\":\"门牌号\"}";
    const HttpResponse r = http.post(s.url("/QRVSrv/22.2/TServerMethods1/AA_Delete1/"), body);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    const RecordedRequest q = s.last();
    EXPECT_EQ(q.method, "POST");
    EXPECT_EQ(q.body, body);
    EXPECT_EQ(q.header("Accept"), "application/json;");
    EXPECT_EQ(q.header("Accept-Charset"), "UTF-8");
    EXPECT_EQ(q.header("Accept-Encoding"), "UTF-8");
    EXPECT_EQ(q.header("Accept-Language"), "zh-CN");
    EXPECT_EQ(q.header("Content-Type"), "application/json;UTF-8;");
    // With an Expect header a client may hold the body back until the server sends an interim
    // reply.
    EXPECT_FALSE(q.hasHeader("Expect"));
    EXPECT_FALSE(q.hasHeader("Cookie"));
}

TEST(HttpClient, ExtraHeadersAreAdded) {
    FakeServer s;
    HttpClient http;
    // The extra headers belong to the single call and are given as name and value pairs.
    ASSERT_TRUE(http.post(s.url("/x"), "{}", {{"DSAuthUser", "u"}, {"DSAuthPassword", "p"}}).ok);
    EXPECT_EQ(s.last().header("DSAuthUser"), "u");
    EXPECT_EQ(s.last().header("DSAuthPassword"), "p");
}

// Both servers have the same host and differ only in their port, so the port must count when the
// client decides whether a cookie may be kept or sent. The session is state of the whole process,
// shared by both clients, which is why the order of the steps matters.
TEST(HttpClient, SessionCookieGoesToTheApplicationServerOnly) {
    FakeServer app, other;
    // Names the one address that counts as the session's server; it is set before the login so
    // that the login's cookie is accepted.
    SetSessionServer("127.0.0.1", app.port());
    SetCookieReply(app, "/login", "QRVSESSION=abc123; Path=/; HttpOnly");
    // Another address must not be able to plant a cookie either.
    SetCookieReply(other, "/", "QRVSESSION=evil; Path=/");
    // The two redirects cross the border in opposite directions: this one leads to the session's
    // server, the next one away from it.
    other.on("/to-app", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(app.url("/after-redirect"), 302);
    });
    app.on("/to-other", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(other.url("/landing"), 307);
    });

    HttpClient first, second;
    ASSERT_TRUE(first.post(app.url("/login"), "{}").ok);
    // Only the name and value are kept for sending; attributes such as Path and HttpOnly are not
    // part of them.
    EXPECT_EQ(SessionCookieFor("127.0.0.1", app.port()), "QRVSESSION=abc123");

    ASSERT_TRUE(second.post(app.url("/list"), "{}").ok);  // every client of the process sends it
    EXPECT_EQ(app.last().header("Cookie"), "QRVSESSION=abc123");

    ASSERT_TRUE(second.post(other.url("/elsewhere"), "{}").ok);
    EXPECT_FALSE(other.last().hasHeader("Cookie"));
    // Talking to the other port has not changed what is stored for the session's server.
    EXPECT_EQ(SessionCookieFor("127.0.0.1", app.port()), "QRVSESSION=abc123");

    // This request starts at the session's server, and the cookie must be left out once the
    // redirect leads elsewhere. The choice is therefore made for each hop, not once per call.
    const HttpResponse r = first.post(app.url("/to-other"), "{\"a\":1}");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.finalUrl, other.url("/landing"));
    EXPECT_EQ(other.last().path, "/landing");
    EXPECT_EQ(other.last().body, "{\"a\":1}");  // 307 keeps the method and body
    EXPECT_FALSE(other.last().hasHeader("Cookie"));

    // The reverse case: the first hop goes out without the cookie, and the hop to the session's
    // server gains it.
    ASSERT_TRUE(first.post(other.url("/to-app"), "{}").ok);
    EXPECT_EQ(app.last().path, "/after-redirect");
    EXPECT_EQ(app.last().method, "GET");  // 302 continues as a GET
    EXPECT_EQ(app.last().header("Cookie"), "QRVSESSION=abc123");

    // Clearing works on the shared session, so a client that has already sent the cookie stops
    // sending it.
    ClearSessionCookie();
    ASSERT_TRUE(first.post(app.url("/list"), "{}").ok);
    EXPECT_FALSE(app.last().hasHeader("Cookie"));

    // A change of server drops the old server's cookie.
    ASSERT_TRUE(first.post(app.url("/login"), "{}").ok);
    // Only the port changes, which is enough to make it a different server. Going back to the old
    // address afterwards must not bring its cookie back.
    SetSessionServer("127.0.0.1", other.port());
    EXPECT_EQ(SessionCookieFor("127.0.0.1", app.port()), "");
    ASSERT_TRUE(first.post(app.url("/list"), "{}").ok);
    EXPECT_FALSE(app.last().hasHeader("Cookie"));
    // The session server outlives the test, so it is reset for the tests that run later in the
    // same process.
    SetSessionServer("", 0);
}

// Max-Age=0 is the standard way for a server to delete a cookie. The entry must go altogether, not
// stay behind as "S=" with an empty value.
TEST(HttpClient, ExpiredCookieIsForgotten) {
    FakeServer app;
    SetSessionServer("127.0.0.1", app.port());
    SetCookieReply(app, "/login", "S=1; Path=/");
    SetCookieReply(app, "/logout", "S=; Max-Age=0; Path=/");
    HttpClient http;
    ASSERT_TRUE(http.post(app.url("/login"), "{}").ok);
    EXPECT_EQ(SessionCookieFor("127.0.0.1", app.port()), "S=1");
    ASSERT_TRUE(http.post(app.url("/logout"), "{}").ok);
    EXPECT_EQ(SessionCookieFor("127.0.0.1", app.port()), "");
    SetSessionServer("", 0);
}

TEST(HttpClient, ClientForOtherServicesKeepsOutOfTheSession) {
    FakeServer app;
    SetSessionServer("127.0.0.1", app.port());
    SetCookieReply(app, "/login", "S=1");
    HttpClient session, plain;
    // The switch belongs to this one client. It asks the session's own server after a login and
    // still sends no cookie, so the address alone does not decide.
    plain.setUseSessionCookie(false);
    ASSERT_TRUE(session.post(app.url("/login"), "{}").ok);
    ASSERT_TRUE(plain.get(app.url("/page")).ok);
    EXPECT_FALSE(app.last().hasHeader("Cookie"));
    EXPECT_EQ(app.last().method, "GET");
    SetSessionServer("", 0);
}

// The server sees the client's port. The same port on all three requests means one connection, as
// a new one would normally come from another port.
TEST(HttpClient, KeepsItsConnectionOpenBetweenRequests) {
    FakeServer s(FakeServer::Connections::KeptAlive);
    HttpClient http;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(http.post(s.url("/x"), "{}").ok);
    const auto reqs = s.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].remotePort, reqs[1].remotePort);
    EXPECT_EQ(reqs[1].remotePort, reqs[2].remotePort);
}

// Three threads share one client, and the server counts how many requests are in its handler at
// once. The client has to queue the callers, and all three must still succeed.
TEST(HttpClient, OneRequestAtATimePerClient) {
    FakeServer s;
    std::atomic<int> inside{0}, most{0};
    s.on("/slow", [&](const httplib::Request&, httplib::Response& res) {
        const int now = ++inside;
        int prev = most.load();
        // Raises the maximum without a lock. A failed exchange reloads prev, so the loop ends once
        // the stored value is at least this handler's count.
        while (now > prev && !most.compare_exchange_weak(prev, now)) {
        }
        // Holding each request for 150 ms gives the others time to arrive, so requests sent side
        // by side would overlap here.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        --inside;
        res.set_content(R"({"result":[{"msg":""}]})", "application/json");
    });
    HttpClient http;
    std::vector<std::thread> callers;
    std::atomic<int> ok{0};
    for (int i = 0; i < 3; ++i)
        callers.emplace_back([&] {
            if (http.post(s.url("/slow"), "{}").ok) ++ok;
        });
    // The threads use locals of this test by reference, so they must have ended before the counts
    // are read and the locals go away.
    for (auto& t : callers) t.join();
    EXPECT_EQ(ok.load(), 3);
    EXPECT_EQ(most.load(), 1);
}

// With nobody listening there is no HTTP status to report. The caller sees ok as false together
// with an error text.
TEST(HttpClient, RefusedConnectionIsNoReply) {
    HttpClient http;
    const HttpResponse r = http.post("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", "{}");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}

// A reply that keeps coming, a piece at a time, for longer than the response
// time-out is waited for; one that stops in the middle runs into it.
TEST(HttpClient, ResponseTimeoutLimitsTheWaitNotTheWholeTransfer) {
    struct Case {
        const char* name;
        int silentAfter;  // pieces sent before the server goes quiet; -1: never
        bool ok;
    };
    const Case cases[] = {{"slow but steady", -1, true}, {"silent in the middle", 3, false}};
    constexpr int kPieces = 16;       // one every 100 ms: about four time-outs of 400 ms in all
    const std::string piece(64, 'x');
    for (const Case& c : cases) {
        // Declared before the server, so they are destroyed after it; its handler uses both by
        // reference.
        std::atomic<bool> finished{false}, outwaited{false};
        FakeServer s;
        s.on("/stream", [&](const httplib::Request&, httplib::Response& res) {
            // The provider is called again for each piece, and n, kept inside the lambda, counts
            // the pieces sent so far.
            res.set_chunked_content_provider("application/json", [&, n = 0](size_t, httplib::DataSink& sink) mutable {
                // n starts at 0 and only grows, so -1 never matches. With 3 the reply goes quiet
                // after three pieces, about 300 ms in.
                if (n == c.silentAfter) {
                    // Quiet until the client has given up, or for long enough to show it never does.
                    for (int i = 0; i < 500 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    // The wait above lasts at most 500 * 10 ms = 5 s, far beyond the time-out of
                    // 400 ms. If it runs out first, the client was still waiting.
                    outwaited = !finished;
                    return false;
                }
                if (n == kPieces) {
                    // Ends the chunked reply properly, so that the client can tell a complete body
                    // from a broken one.
                    sink.done();
                    return true;
                }
                // Each gap is a quarter of the client's time-out, so no single wait comes near it
                // even though the sum is well above it.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ++n;
                return sink.write(piece.data(), piece.size());
            });
        });
        HttpClient http(400);
        const HttpResponse r = http.post(s.url("/stream"), "{}");
        // Lets the quiet handler stop at once and marks that the client came back before the
        // server gave up.
        finished = true;
        EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.error;
        if (c.ok) {
            // All 16 pieces of 64 bytes must arrive, 1024 in all, so a body cut off at the
            // time-out would not pass as a success.
            EXPECT_EQ(r.body.size(), piece.size() * kPieces) << c.name;
        }
        else EXPECT_FALSE(outwaited) << c.name << ": the client gave up only when the server hung up";
    }
}

// Here not even the headers come in time: the handler sleeps 1500 ms, five times the client's
// limit of 300 ms.
TEST(HttpClient, SilentServerRunsIntoTheResponseTimeout) {
    FakeServer s;
    s.on("/hang", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content("{}", "application/json");
    });
    HttpClient http(300);
    EXPECT_FALSE(http.post(s.url("/hang"), "{}").ok);
}
