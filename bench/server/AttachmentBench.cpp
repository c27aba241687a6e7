// Pictures uploaded through "AA_PostFile/" one after another to the real server: JPEG photos of
// 4000 × 3000 pixels made here (a handful of different ones, each upload under a new stored
// name). Each picture is sent twice in turn, once as a picture (the server makes its "l_" and
// "s_" pictures) and once as another file (the same store, row and bytes without the picture
// work), so the machine's other load weighs on both alike. Printed: pictures per second, the
// same for the file anchor, and the share of the picture time spent making the two smaller
// pictures; beside it the smaller pictures made in this process alone. Nothing is asserted.
//   bench_attachments [--count 100] [--photos 8]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/storage/Database.h"
#include "server/storage/attachments/Thumbnails.h"
#include "tests/e2e/server/AttachmentSupport.h"
#include "tests/e2e/server/QvClient.h"
#include "tests/e2e/server/ServerProcess.h"
#include "tests/support/pictures/TestPictures.h"

using namespace qv;
using namespace qv::test;

namespace {
using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
constexpr const char* kPassword = "bench-Pw1";
}  // namespace

int main(int argc, char** argv) {
    // Each line reaches a log or a pipe as it is printed, so a run cut short still shows how far it got.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int count = 100, photos = 8;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--count")) count = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--photos")) photos = std::max(1, std::atoi(argv[i + 1]));
    }
    std::vector<std::string> pictures;
    for (int p = 0; p < photos; ++p) pictures.push_back(MakeJpeg(4000, 3000, static_cast<uint32_t>(p + 1), 90));
    size_t bytes = 0;
    for (const auto& p : pictures) bytes += p.size();
    std::printf("photos: %d of 4000x3000, %.1f MB on average\n", photos, bytes / 1e6 / photos);

    // The smaller pictures alone, in this process.
    const auto t0 = Clock::now();
    for (int i = 0; i < std::min(count, 50); ++i) {
        server::Thumbnails t;
        if (server::MakeThumbnails(pictures[static_cast<size_t>(i) % pictures.size()], {}, &t) != server::ThumbnailResult::Made) {
            std::printf("a picture made no smaller pictures\n");
            return 1;
        }
    }
    const double inProcess = Seconds(Clock::now() - t0) / std::min(count, 50);

    ServerProcess server({"--admin-password", kPassword});
    if (!server.running()) {
        std::printf("server did not start: %s\n", server.output().c_str());
        return 1;
    }
    {
        server::Connection c;
        if (!server::Connection::Open(server.dataDir() / "accounts" / "act_1.db", false, &c).ok() ||
            !c.exec("INSERT INTO aa_house(houseid, name, tablecode, useflag) VALUES(900001, '测速业主', 'BENCH', 0)").ok()) {
            std::printf("no owner\n");
            return 1;
        }
    }
    QvClient client(server.baseUrl());
    if (client.login(1, 1, kPassword).str("myresult") != "0") {
        std::printf("login failed\n");
        return 1;
    }
    double pictureSeconds = 0, fileSeconds = 0;
    for (int i = 0; i < count; ++i) {
        for (int showflag : {1, 0}) {
            NewFile f;
            f.record = 900001;
            f.stored = NewStoredName(showflag ? ".jpg" : ".bin");
            f.bytes = pictures[static_cast<size_t>(i) % pictures.size()];
            f.showflag = showflag;
            const Json body = AddBody(client, f);
            const auto start = Clock::now();
            Reply r = client.post("AA_PostFile", body);
            (showflag ? pictureSeconds : fileSeconds) += Seconds(Clock::now() - start);
            if (r.str("msg") != "") {
                std::printf("upload refused: %s\n", r.raw.c_str());
                return 1;
            }
        }
        if ((i + 1) % 25 == 0 && i + 1 < count) std::printf("  %d of %d pictures sent\n", i + 1, count);
    }
    const double pictureRate = count / pictureSeconds, fileRate = count / fileSeconds;
    const double share = std::max(0.0, (pictureSeconds - fileSeconds) / pictureSeconds);
    std::printf("pictures uploaded:        %8.2f per second (%d)\n", pictureRate, count);
    std::printf("same bytes as files:      %8.2f per second (anchor)\n", fileRate);
    std::printf("ratio picture/file:       %8.3f\n", pictureRate / fileRate);
    std::printf("share of smaller pictures: %7.1f %% of a picture upload\n", share * 100);
    std::printf("smaller pictures in-process: %.1f ms a picture (%.1f %% of a picture upload)\n", inProcess * 1000,
                inProcess / (pictureSeconds / count) * 100);
    return 0;
}
