// What a large upload costs the server while it is processed: four logged-in uploads of 45 MB
// at once raise the server's peak resident memory by about twice their bodies (the text as it
// arrived and its parse, each let go as the next exists), bounded here at three times, not by
// the four or five times of a copy at every step.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "tests/e2e/server/AttachmentSupport.h"
#include "tests/e2e/server/E2eFixture.h"
#include "tests/support/e2e/ProcessStatus.h"

using namespace qv;
using namespace qv::test;

TEST(UploadMemory, FourLargeUploadsCostAboutTwiceTheirBodies) {
    constexpr int kUploads = 4;
    constexpr size_t kBodyMb = 45;
    ConfiguredServer s("");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    const pid_t pid = s.process->pid();
    QvClient admin(s.process->baseUrl());
    ASSERT_EQ(admin.login(1, 1, "pw").str("myresult"), "0");
    NewFile file;
    file.record = 999999;  // no such owner: read, parsed and decoded, then refused, so nothing is stored
    file.stored = NewStoredName(".txt");
    file.username = "说明.txt";
    file.showflag = 0;
    file.bytes = std::string((kBodyMb << 20) * 3 / 4, 'q');
    const Json upload = AddBody(admin, file);
    const size_t bodyBytes = upload.dump().size();
    ASSERT_GT(bodyBytes, (kBodyMb << 20) * 99 / 100);
    ASSERT_TRUE(admin.read("aa_department", "*", "").ok());
    const double idle = ProcessStatusMb(pid, "VmRSS:");
    ASSERT_GT(idle, 0);
    {
        std::ofstream reset("/proc/" + std::to_string(pid) + "/clear_refs");
        reset << "5";
    }
    std::vector<std::string> answers(kUploads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kUploads; ++i)
        threads.emplace_back([&, i] {
            QvClient c(s.process->baseUrl());
            for (const auto& line : admin.cookies()) c.setCookie(line);
            answers[i] = c.post("AA_PostFile", upload).str("msg");
        });
    for (auto& t : threads) t.join();
    const double peak = ProcessStatusMb(pid, "VmHWM:");
    for (const std::string& a : answers) EXPECT_EQ(a, "业主不存在或已被删除：999999");
    const double bodies = static_cast<double>(kUploads) * static_cast<double>(bodyBytes) / (1 << 20);
    std::printf("server memory: %.0f MB idle, %.0f MB at most for %.0f MB of bodies (%.2f a MB)\n", idle, peak, bodies,
                (peak - idle) / bodies);
    EXPECT_LT(peak - idle, 3 * bodies) << idle << " MB idle, " << peak << " MB at most";
}
