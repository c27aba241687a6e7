#include <gtest/gtest.h>

#include "common/Base64.h"

using namespace qv;

TEST(Base64, KnownVectorsAndRoundTrip) {
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.plain), c.encoded);
        EXPECT_EQ(Base64Decode(c.encoded).value(), c.plain);
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(Base64Decode(Base64Encode(all)).value(), all);
}

TEST(Base64, ReaderIgnoresLineBreaksOnly) {
    EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy").value(), "foobar");
    EXPECT_EQ(Base64Decode("Zm9v\nYg==\n").value(), "foob");
    for (const char* bad : {"Zm9v YmFy", "Zm9", "Zm9vY", "Zg=", "Zg==Zg==", "Zm9v!", "Z===", "-_8="})
        EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
}
