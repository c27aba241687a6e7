// The gateway address setting and the form a message is posted as.
#include <gtest/gtest.h>

#include "server/sms/GatewayPost.h"

using namespace qv::server;

namespace {

// A missing port becomes 80 for http and 443 for https, and a missing path becomes "/", also in
// front of a query: "?k=v" turns into "/?k=v". An IPv6 host keeps its brackets, which set its
// colons apart from the one before the port.
TEST(GatewayAddress, OnlyHttpAndHttpsAddressesWithAHostAreTaken) {
    struct Case {
        const char* url;
        bool ok;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://127.0.0.1:8080/sms/send", true, "http", "127.0.0.1", 8080, "/sms/send"},
        {"https://gw.example.com/api?x=1", true, "https", "gw.example.com", 443, "/api?x=1"},
        {"http://gw.example.com", true, "http", "gw.example.com", 80, "/"},
        {"http://gw.example.com?k=v", true, "http", "gw.example.com", 80, "/?k=v"},
        {"http://[::1]:8080/sms", true, "http", "[::1]", 8080, "/sms"},
        {"http://[::1]/sms", true, "http", "[::1]", 80, "/sms"},
        {"ftp://gw.example.com/sms", false, "", "", 0, ""},
        {"file:///etc/passwd", false, "", "", 0, ""},
        {"gw.example.com/sms", false, "", "", 0, ""},
        {"http://", false, "", "", 0, ""},
        {"http://user:pw@gw.example.com/", false, "", "", 0, ""},
        {"http://gw.example.com:0/", false, "", "", 0, ""},
        {"http://gw.example.com:99999/", false, "", "", 0, ""},
        {"http://gw.example.com:80a/", false, "", "", 0, ""},
        {"http://gw example.com/", false, "", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto a = ParseGatewayAddress(c.url);
        // A mismatch ends the test here, so the fields below are read only from an address that
        // was parsed.
        ASSERT_EQ(a.has_value(), c.ok);
        if (!a) continue;
        EXPECT_EQ(a->scheme, c.scheme);
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->path, c.path);
    }
}

TEST(GatewayForm, EveryValueIsPercentEncodedAsUtf8) {
    // "&", "=" and "%" have a meaning in a form body and must be encoded inside a value. A space
    // becomes %20, not "+", and 停 becomes its three UTF-8 bytes, %E5%81%9C.
    EXPECT_EQ(GatewayFormBody({"acc&1", "p=w d", "13800000001", "停水 100%"}),
              "account=acc%261&password=p%3Dw%20d&mobile=13800000001&content=%E5%81%9C%E6%B0%B4%20100%25");
}

}  // namespace
