// The server log's own rules: values cut to a prefix with their length, rotation by size with a
// bounded number of older files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "server/http/ServerLog.h"
#include "tests/server/support/TempDir.h"

using namespace qv;
using namespace qv::server;

namespace {
std::string FileText(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
}  // namespace

TEST(ServerLogTest, ValuesAreCutToAPrefixWithTheirLength) {
    const struct {
        std::string value;
        size_t keep;
        std::string expected;
    } cases[] = {
        {"1", 32, "1"},
        {std::string(32, 'a'), 32, std::string(32, 'a')},
        {std::string(33, 'a'), 32, std::string(32, 'a') + "…(33B)"},
        {std::string(5 << 20, '7'), 8, "77777777…(5242880B)"},
        // Never half a character: "账套" is 6 bytes, 4 keeps the first one only.
        {"账套名称", 4, "账…(12B)"},
        {"a\r\nb\x01", 32, "a  b "},
    };
    for (const auto& k : cases) EXPECT_EQ(ServerLog::Cut(k.value, k.keep), k.expected) << k.value.substr(0, 40);
}

TEST(ServerLogTest, TheFileRotatesBySizeKeepingTheNewestFiles) {
    test::TempDir dir;
    const auto path = dir / "server.log";
    {
        ServerLog log;
        ASSERT_TRUE(log.open(path, {8192, 2}));
        // 100 lines of about 300 bytes: rotated every 8 KB, about 3 times.
        for (int i = 0; i < 100; ++i) log.info("line " + std::to_string(i) + " " + std::string(280, 'x'));
        // A line past the longest is cut too.
        log.error(std::string(1 << 20, 'y'));
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "server.log.1"));
    EXPECT_TRUE(std::filesystem::exists(dir / "server.log.2"));
    EXPECT_FALSE(std::filesystem::exists(dir / "server.log.3"));
    for (const char* name : {"server.log", "server.log.1", "server.log.2"})
        EXPECT_LE(std::filesystem::file_size(dir / name), 8192u) << name;
    const std::string current = FileText(path);
    EXPECT_NE(current.find("…(1048576B)"), std::string::npos);
    EXPECT_LT(current.size(), ServerLog::kMaxLine + 8192);
    const std::string kept = FileText(dir / "server.log.2") + FileText(dir / "server.log.1") + current;
    EXPECT_NE(kept.find("line 99 "), std::string::npos) << "the newest lines are kept";
    EXPECT_EQ(kept.find("line 0 "), std::string::npos) << "the oldest lines went";

    // With no older file to keep, the log starts again in place.
    const auto alone = dir / "alone.log";
    ServerLog log;
    ASSERT_TRUE(log.open(alone, {4096, 0}));
    for (int i = 0; i < 40; ++i) log.info(std::string(200, 'z'));
    EXPECT_LE(std::filesystem::file_size(alone), 4096u);
    EXPECT_FALSE(std::filesystem::exists(dir / "alone.log.1"));
}
