// The server core run inside the test process (the end-to-end tests run the real program).
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "tests/server/support/TempDir.h"
#include "server/http/ServerApp.h"

using namespace qv;
using namespace qv::server;

namespace {

// Runs the server core inside the test process and talks to it over real HTTP with libcurl: a
// start on a free port, one request, a second server refused the same port, silence after stop,
// and a start refused for its configuration. Post sends a request and returns the reply text,
// which curl hands to Collect in pieces; Collect must return size * n, as any other count makes
// curl abort the transfer.
size_t Collect(char* p, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(p, size * n);
    return size * n;
}

// The result of the transfer is not looked at: when no server answers, the text stays empty, and
// the check after stop relies on that.
std::string Post(int port, const std::string& method, const std::string& body, long* status = nullptr) {
    CURL* c = curl_easy_init();
    std::string out;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/QRVSrv/22.2/TServerMethods1/" + method + "/";
    curl_slist* h = curl_slist_append(nullptr, "DSAuthUser: Iftcbt_Jqtdw");
    h = curl_slist_append(h, "DSAuthPassword: Tab_Visit478");
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &out);
    curl_easy_perform(c);
    if (status) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, status);
    curl_slist_free_all(h);
    curl_easy_cleanup(c);
    return out;
}

}  // namespace

TEST(ServerAppTest, RunsInProcessOnAFreePortAndStops) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    test::TempDir dir;
    ServerApp app;
    ServerOptions options;
    // Port 0 lets the system pick a free port, so the real number must be read from app.port()
    // after the start.
    options.port = 0;
    options.dataDir = dir / "data";
    options.adminPassword = "pw";
    Status s = app.start(options);
    ASSERT_TRUE(s.ok()) << s.message();
    ASSERT_GT(app.port(), 0);
    long status = 0;
    auto reply = nlohmann::ordered_json::parse(Post(app.port(), "AA_LinkSrv", R"({"loginflag":"0","cltpwd":""})", &status));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(reply["result"][0]["linkstatus"], "ok");

    // A second server cannot take the same port, and says so.
    ServerApp other;
    // Only the port clashes: the second server gets a data directory of its own, so the refusal
    // cannot come from a shared one.
    ServerOptions same = options;
    same.port = app.port();
    same.dataDir = dir / "other";
    Status taken = other.start(same);
    EXPECT_FALSE(taken.ok());
    EXPECT_NE(taken.message().find(std::to_string(app.port())), std::string::npos) << taken.message();

    // Read before stop, so that the last request goes to the port that did answer.
    const int port = app.port();
    app.stop();
    EXPECT_EQ(Post(port, "AA_LinkSrv", "{}"), "") << "nothing answers after stop";
}

TEST(ServerAppTest, AnUnreadableConfigurationStopsTheStart) {
    test::TempDir dir;
    ServerApp app;
    ServerOptions options;
    options.port = 0;
    options.dataDir = dir / "data";
    options.configFile = dir / "missing.conf";
    EXPECT_FALSE(app.start(options).ok());
}
