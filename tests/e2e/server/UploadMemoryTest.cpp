// What a large upload costs the server while it is processed and stored: four logged-in uploads
// of 45 MB, started together into a real owner, raise the server's peak resident memory by
// about twice their bodies (the text as it arrived and its parse, each let go as the next
// exists), bounded here at three times, not by the four or five times of a copy at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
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
    {
        server::Connection db;
        ASSERT_TRUE(server::Connection::Open(s.process->dataDir() / "accounts" / "act_1.db", false, &db).ok());
        ASSERT_TRUE(db.exec("INSERT INTO aa_house(houseid, name, tablecode, useflag, departmentid) "
                            "VALUES(5001, '上传业主', 'UP-1', 0, 1)")
                        .ok());
    }
    QvClient admin(s.process->baseUrl());
    ASSERT_EQ(admin.login(1, 1, "pw").str("myresult"), "0");
    std::vector<NewFile> files(kUploads);
    std::vector<Json> uploads;
    size_t bodyBytes = 0;
    for (NewFile& file : files) {
        file.record = 5001;
        file.stored = NewStoredName(".txt");
        file.username = "说明.txt";
        file.showflag = 0;
        file.bytes = std::string((kBodyMb << 20) * 3 / 4, 'q');
        uploads.push_back(AddBody(admin, file));
        bodyBytes = uploads.back().dump().size();
        ASSERT_GT(bodyBytes, (kBodyMb << 20) * 99 / 100);
    }
    ASSERT_TRUE(admin.read("aa_department", "*", "").ok());
    const double idle = ProcessStatusMb(pid, "VmRSS:");
    ASSERT_GT(idle, 0);
    {
        std::ofstream reset("/proc/" + std::to_string(pid) + "/clear_refs");
        reset << "5";
    }
    using Clock = std::chrono::steady_clock;
    std::vector<std::string> answers(kUploads);
    std::vector<Clock::time_point> sent(kUploads), answered(kUploads);
    std::latch ready(kUploads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kUploads; ++i)
        threads.emplace_back([&, i] {
            QvClient c(s.process->baseUrl());
            for (const auto& line : admin.cookies()) c.setCookie(line);
            // All four bodies are on their way at once: the peak is that of uploads that overlap.
            ready.arrive_and_wait();
            sent[i] = Clock::now();
            const Reply r = c.post("AA_PostFile", uploads[i]);
            answered[i] = Clock::now();
            answers[i] = r.ok() ? r.str("msg") : "no answer: " + r.raw.substr(0, 200);
        });
    for (auto& t : threads) t.join();
    const double peak = ProcessStatusMb(pid, "VmHWM:");
    ASSERT_LT(*std::max_element(sent.begin(), sent.end()), *std::min_element(answered.begin(), answered.end()))
        << "an upload was answered before the last one was sent";
    // Each stored whole, as an attachment of the owner.
    for (int i = 0; i < kUploads; ++i) {
        EXPECT_EQ(answers[i], "") << i;
        const auto path = s.process->dataDir() / "attachments" / "1" / files[i].stored;
        std::error_code ec;
        EXPECT_EQ(std::filesystem::file_size(path, ec), files[i].bytes.size()) << path;
    }
    const double bodies = static_cast<double>(kUploads) * static_cast<double>(bodyBytes) / (1 << 20);
    std::printf("server memory: %.0f MB idle, %.0f MB at most for %.0f MB of bodies stored (%.2f a MB)\n", idle, peak,
                bodies, (peak - idle) / bodies);
    EXPECT_LT(peak - idle, 3 * bodies) << idle << " MB idle, " << peak << " MB at most";
}
