/*
 * Checks how the raw text of an HTTP request head is read: where it ends, what body it announces,
 * which path it names and what a given header holds. The tests pass literal heads straight to the
 * parsing functions, so no connection is involved.
 */
#include <gtest/gtest.h>

#include "server/http/RequestHead.h"

using namespace qv::server;

TEST(RequestHeadTest, TheHeadEndsAtTheFirstBlankLine) {
    // One line end, half of a second one, and bare line feeds all fail to make a blank line.
    EXPECT_FALSE(HeadEnd("POST / HTTP/1.1\r\nHost: x\r\n"));
    EXPECT_FALSE(HeadEnd("POST / HTTP/1.1\r\nHost: x\r\n\r"));
    EXPECT_FALSE(HeadEnd("POST / HTTP/1.1\nHost: x\n\n"));
    // The result counts the blank line itself: 15 characters of request line plus 4 for the two
    // line ends make 19.
    EXPECT_EQ(HeadEnd("POST / HTTP/1.1\r\n\r\n"), 19u);
    // 15 + 2 + 4 + 4 gives 25; the later blank line belongs to the body and is not considered.
    EXPECT_EQ(HeadEnd("POST / HTTP/1.1\r\nA: b\r\n\r\nbody\r\n\r\n"), 25u);
}

TEST(RequestHeadTest, TheAnnouncedBodyIsReadFromTheHeaders) {
    struct Case {
        const char* head;
        bool chunked;
        // Empty both when the header is missing and when its value can't be read; bad tells the
        // two apart.
        std::optional<uint64_t> length;
        bool bad;
    } cases[] = {
        {"POST / HTTP/1.1\r\nHost: x\r\n\r\n", false, std::nullopt, false},
        {"POST / HTTP/1.1\r\nContent-Length: 42\r\n\r\n", false, 42, false},
        {"POST / HTTP/1.1\r\ncontent-length:7\r\n\r\n", false, 7, false},
        {"POST / HTTP/1.1\r\nCONTENT-LENGTH: \t 1000000000000 \r\n\r\n", false, 1000000000000ull, false},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 9\r\n\r\n", false, 5, false},
        {"POST / HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n", false, std::nullopt, true},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", false, std::nullopt, true},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", false, std::nullopt, true},
        {"POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", false, std::nullopt, true},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", true, std::nullopt, false},
        {"POST / HTTP/1.1\r\ntransfer-encoding: gzip, chunked\r\nContent-Length: 3\r\n\r\n", true, 3, false},
        {"POST /Content-Length: 5 HTTP/1.1\r\nX-Content-Length: 5\r\n\r\n", false, std::nullopt, false},
    };
    // Spaces and tabs around a value are dropped, and the first of two lengths wins, 5 over 9.
    // Twenty nines exceed the 64-bit maximum of 18446744073709551615 and so count as bad, like a
    // sign, trailing letters or no digits. Chunked and a length can be reported together.
    for (const auto& k : cases) {
        const AnnouncedBody b = ReadAnnouncedBody(k.head);
        EXPECT_EQ(b.chunked, k.chunked) << k.head;
        EXPECT_EQ(b.length, k.length) << k.head;
        EXPECT_EQ(b.badLength, k.bad) << k.head;
    }
}

TEST(RequestHeadTest, TheRequestLineNamesThePath) {
    const struct {
        const char* head;
        const char* path;
    } cases[] = {
        {"POST /QRVSrv/22.2/TServerMethods1/XT_LoginUser/ HTTP/1.1\r\nHost: x\r\n\r\n",
         "/QRVSrv/22.2/TServerMethods1/XT_LoginUser/"},
        {"POST /a/b/?x=1 HTTP/1.1\r\n\r\n", "/a/b/"},
        {"GET / HTTP/1.1\r\n\r\n", "/"},
        {"POST /no-version\r\n\r\n", "/no-version"},
        {"GARBAGE\r\n\r\n", ""},
    };
    // The query is cut off at the question mark, a missing version still leaves the path, and a
    // line without a space gives an empty one.
    for (const auto& c : cases) EXPECT_EQ(RequestPath(c.head), c.path) << c.head;
}

TEST(RequestHeadTest, AHeaderIsFoundByItsNameInAnyCase) {
    const struct {
        const char* head;
        const char* name;
        // An empty value means the header is there with nothing after the colon; nullopt means it
        // is absent.
        std::optional<std::string_view> value;
    } cases[] = {
        {"POST / HTTP/1.1\r\nX-QV-Queue-Notice: 1\r\n\r\n", "X-QV-Queue-Notice", "1"},
        {"POST / HTTP/1.1\r\nHost: x\r\nx-qv-queue-notice:\t 1 \r\n\r\n", "X-QV-Queue-Notice", "1"},
        {"POST / HTTP/1.1\r\nX-QV-Queue-Notice: 0\r\nX-QV-Queue-Notice: 1\r\n\r\n", "X-QV-Queue-Notice", "0"},
        {"POST / HTTP/1.1\r\nX-QV-Queue-Notice:\r\n\r\n", "X-QV-Queue-Notice", ""},
        {"POST / HTTP/1.1\r\nHost: x\r\n\r\n", "X-QV-Queue-Notice", std::nullopt},
        {"POST /X-QV-Queue-Notice: 1 HTTP/1.1\r\nX-QV-Queue-Notices: 1\r\n\r\n", "X-QV-Queue-Notice", std::nullopt},
    };
    // The whole name must match at the start of a header line, so neither the longer
    // X-QV-Queue-Notices nor the same text in the request line is taken. Of repeated headers the
    // first counts.
    for (const auto& c : cases) EXPECT_EQ(HeaderValue(c.head, c.name), c.value) << c.head;
}
