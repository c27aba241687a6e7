// A data file that is not one stops the start with its name, and stays as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "tests/e2e/server/E2eFixture.h"

using namespace qv;
using namespace qv::test;

namespace {

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Maps each entry directly in the directory to its size, with 0 for anything but a regular file.
// Comparing two listings shows files added, removed or resized, though not changed contents of
// equal length.
std::map<std::string, uintmax_t> Listing(const std::filesystem::path& dir) {
    std::map<std::string, uintmax_t> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out[e.path().filename().string()] = e.is_regular_file() ? e.file_size() : 0;
    return out;
}

}  // namespace

TEST(DamagedFile, IsNamedInTheRefusalAndLeftAsItWas) {
    struct Case {
        const char* file;
        const char* name;
    } cases[] = {{"accounts/act_1.db", "act_1.db"}, {"system.db", "system.db"}};
    for (const auto& k : cases) {
        const auto dir = NewTempPath("qv-e2e-damaged");
        {
            // This first run creates real data files; its scope ends before they are read and
            // damaged, so the second server is the only one to meet the damage.
            ServerProcess first({"--admin-password", "pw"}, dir);
            ASSERT_TRUE(first.running()) << first.output();
        }
        const auto path = dir / k.file;
        std::string bytes = ReadAll(path);
        ASSERT_GT(bytes.size(), 100u) << k.file;
        // Overwrites the first 100 bytes in place with the repeated text, ending in "garb"; length
        // and remainder stay as they were. The size check above keeps the index in range.
        for (size_t i = 0; i < 100; ++i) bytes[i] = static_cast<char>("garbage!"[i % 8]);
        {
            std::ofstream f(path, std::ios::binary | std::ios::trunc);
            f << bytes;
        }
        // Taken after the damage and before the second start, so any journal or backup left beside
        // the file would show as a difference.
        const auto before = Listing(path.parent_path());

        ServerProcess second({}, dir);
        EXPECT_FALSE(second.running()) << k.file;
        EXPECT_NE(second.output().find(std::string("数据文件") + k.name + "已损坏或不是有效的数据文件"), std::string::npos)
            << second.output();
        EXPECT_EQ(second.waitForExit(20), 1);
        EXPECT_TRUE(ReadAll(path) == bytes) << k.file << " was changed";
        EXPECT_EQ(Listing(path.parent_path()), before) << "no file was added beside " << k.file;
        // With an error code, a failed cleanup does not throw and fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}
