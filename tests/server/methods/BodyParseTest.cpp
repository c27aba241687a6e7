// The request body parser gives what the JSON library gives for every body it accepts, and
// refuses what the library refuses; its strings are made with exactly their room.
#include <gtest/gtest.h>

#include <string>

#include "server/methods/BodyParse.h"

using namespace qv::server;

TEST(BodyParse, AgreesWithTheJsonLibrary) {
    const std::string cases[] = {
        R"({})",
        R"( { "a" : "1" , "b" : 2 } )",
        R"({"accountid":"1","opid":1,"neg":-7,"f":1.5,"e":2e3,"t":true,"n":null,"z":false})",
        R"({"a":"x","b":"y","a":"z"})",  // a repeated name: its first place, its last value
        R"({"nested":{"k":[1,"2",[3],{"x":null}]},"empty":[],"o":{}})",
        R"({"esc":"\"quoted\" \\ back\\\\","crlf":"line1\r\nline2","u":"\u4e2d\u6587","pair":"\ud83d\ude00"})",
        R"({"tail\\":"\\","q\"":"\"\\\""})",
        "{\"raw\":\"中文 and ASCII\"}",
        R"({"a":1,})",
        R"({"a":01})",
        R"({"a":"unterminated})",
        R"({"a":"x"} trailing)",
        R"({"a":"\x"})",
        "{\"bad\":\"\xff\"}",
        R"({"a":"\ud800"})",
        R"([1,2)",
        "",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const Json expected = Json::parse(text, nullptr, false);
        Json ours;
        const bool ok = ParseBody(text, &ours);
        ASSERT_EQ(ok, !expected.is_discarded());
        if (ok) {
            EXPECT_EQ(ours.dump(), expected.dump());
        }
    }
}

TEST(BodyParse, ALargeTextGetsExactlyItsRoom) {
    const std::string file(3u << 20, 'Q');
    std::string text = R"({"accountid":"1","filedata":")";
    for (size_t at = 0; at < file.size(); at += 76) text += file.substr(at, 76) + "\\r\\n";
    text += R"(","filename":"x.txt"})";
    Json body;
    ASSERT_TRUE(ParseBody(text, &body));
    const std::string& data = body["filedata"].get_ref<const std::string&>();
    EXPECT_EQ(data.size(), file.size() + file.size() / 76 * 2 + (file.size() % 76 ? 2 : 0));
    // No doubling of a growing buffer: the room is the text's as it stood in the body.
    EXPECT_LE(data.capacity(), text.size());
    EXPECT_EQ(body["filename"], "x.txt");
}
