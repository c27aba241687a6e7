// The smaller pictures: their sizes, what they look like, and the limits on pictures from outside.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server/storage/attachments/Thumbnails.h"
#include "tests/support/pictures/TestPictures.h"

using namespace qv::server;
using namespace qv::test;

// The scale brings the longer side to the box and the other side is rounded to the nearest pixel:
// 300x500 in 64 gives 300*64/500 = 38.4, so 38. A side never drops to zero: 10000x10 in 64 would
// be 0.064 high and becomes 1. Pictures already inside the box keep their size.
TEST(Thumbnails, FitInBoxKeepsTheShapeAndNeverEnlarges) {
    struct Case {
        int w, h, box, ew, eh;
    };
    for (const Case& c : std::vector<Case>{{4000, 3000, 256, 256, 192},
                                           {3000, 4000, 256, 192, 256},
                                           {256, 256, 256, 256, 256},
                                           {100, 50, 256, 100, 50},
                                           {10000, 10, 64, 64, 1},
                                           {1, 1, 64, 1, 1},
                                           {300, 500, 64, 38, 64}}) {
        int w = 0, h = 0;
        FitInBox(c.w, c.h, c.box, &w, &h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
}

// Both sizes are fitted from the source, in boxes of 256 and 64: 600x400 gives 256x171 and 64x43.
// The turned photo is stored as 400x300, but orientation 6 swaps its sides, so its sizes are those
// of a 300x400 picture.
TEST(Thumbnails, PicturesGetBothSizesAsJpeg) {
    struct Case {
        const char* what;
        std::string bytes;
        int lw, lh, sw, sh;
    };
    const std::vector<Case> cases = {
        {"photo", MakeJpeg(4000, 3000, 2), 256, 192, 64, 48},
        {"portrait PNG", MakePng(300, 500), 154, 256, 38, 64},
        {"small JPEG", MakeJpeg(20, 10, 3), 20, 10, 20, 10},
        {"GIF", MakePicture(".gif", 600, 400), 256, 171, 64, 43},
        {"BMP", MakePicture(".bmp", 400, 600), 171, 256, 43, 64},
        {"TIFF", MakePicture(".tif", 1000, 100), 256, 26, 64, 6},
        {"WebP", MakePicture(".webp", 512, 512), 256, 256, 64, 64},
        {"photo taken turned", WithOrientation(MakeJpeg(400, 300, 5), 6), 192, 256, 48, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Thumbnails t;
        // Stops the test here on failure, since the sizes read below mean nothing unless both
        // pictures were made.
        ASSERT_EQ(MakeThumbnails(c.bytes, {}, &t), ThumbnailResult::Made);
        int w = 0, h = 0;
        ASSERT_TRUE(JpegSize(t.large, &w, &h));
        EXPECT_EQ(w, c.lw);
        EXPECT_EQ(h, c.lh);
        ASSERT_TRUE(JpegSize(t.small, &w, &h));
        EXPECT_EQ(w, c.sw);
        EXPECT_EQ(h, c.sh);
    }
}

// Each group starts from default limits and changes one, so a result can come only from the limit
// under test.
TEST(Thumbnails, PicturesOutsideTheLimitsOrFormatsGetNone) {
    ThumbnailLimits limits;
    Thumbnails t;
    EXPECT_EQ(MakeThumbnails(MakePng(30000, 30000), limits, &t), ThumbnailResult::OverLimit);
    // 40x30 is 1200 pixels, just over this limit; the small pictures below rely on the same sum.
    limits.maxPixels = 1000;
    EXPECT_EQ(MakeThumbnails(MakeJpeg(40, 30, 1), limits, &t), ThumbnailResult::OverLimit);
    limits = {};
    // Zero means no time at all, not an unlimited time.
    limits.maxTime = std::chrono::milliseconds(0);
    EXPECT_EQ(MakeThumbnails(MakeJpeg(2000, 1500, 1), limits, &t), ThumbnailResult::OverLimit);
    limits = {};
    // Relies on 64 million pixels taking longer than a millisecond to decode.
    limits.maxTime = std::chrono::milliseconds(1);
    EXPECT_EQ(MakeThumbnails(MakePng(8000, 8000), limits, &t), ThumbnailResult::OverLimit);
    limits = {};
    limits.maxPixels = 1000;
    for (const char* ext : {".gif", ".bmp", ".tif", ".webp"})
        EXPECT_EQ(MakeThumbnails(MakePicture(ext, 40, 30), limits, &t), ThumbnailResult::OverLimit) << ext;
    // Pictures decoded whole have the lower limit; those read row by row do not.
    limits = {};
    limits.maxWholePixels = 1000;
    // An interlaced PNG counts as decoded whole, while the plain PNG of the same size below
    // passes.
    for (const char* ext : {".gif", ".bmp", ".png[interlace=true]"})
        EXPECT_EQ(MakeThumbnails(MakePicture(ext, 40, 30), limits, &t), ThumbnailResult::OverLimit) << ext;
    for (const char* ext : {".tif", ".webp"})
        EXPECT_EQ(MakeThumbnails(MakePicture(ext, 40, 30), limits, &t), ThumbnailResult::Made) << ext;
    EXPECT_EQ(MakeThumbnails(MakeJpeg(40, 30, 1), limits, &t), ThumbnailResult::Made);
    EXPECT_EQ(MakeThumbnails(MakePng(40, 30), limits, &t), ThumbnailResult::Made);
    limits = {};
    // The signature is enough to recognise a GIF, so the damage after it gives Broken, not
    // NotAPicture.
    EXPECT_EQ(MakeThumbnails("GIF89a....", limits, &t), ThumbnailResult::Broken);
    EXPECT_EQ(MakeThumbnails("%PDF-1.4", limits, &t), ThumbnailResult::NotAPicture);
    EXPECT_EQ(MakeThumbnails(MakeEmf(320, 240), limits, &t), ThumbnailResult::NotAPicture);
    EXPECT_EQ(MakeThumbnails("a text file named .png", limits, &t), ThumbnailResult::NotAPicture);
    // Formats the decoders under libvips read but pictures here never come in.
    EXPECT_EQ(MakeThumbnails("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>", limits, &t),
              ThumbnailResult::NotAPicture);
    // A picture cut short must fail as a whole, not give thumbnails of the part that arrived.
    EXPECT_EQ(MakeThumbnails(MakeJpeg(4000, 3000, 2).substr(0, 5 * 1024), limits, &t), ThumbnailResult::Broken);
    std::string cut = MakeJpeg(200, 200, 1);
    cut.resize(cut.size() / 3);
    EXPECT_EQ(MakeThumbnails(cut, limits, &t), ThumbnailResult::Broken);
    std::string cutPng = MakePng(200, 200);
    // The PNG signature and header chunk take 33 bytes, so the size can still be read but the
    // picture data is cut off.
    cutPng.resize(60);
    EXPECT_EQ(MakeThumbnails(cutPng, limits, &t), ThumbnailResult::Broken);
}

TEST(Thumbnails, WorkersThumbnailSideBySide) {
    const std::vector<std::string> pictures = {MakeJpeg(1600, 1200, 4), MakePng(900, 600), MakePicture(".gif", 600, 400),
                                               MakePicture(".bmp", 600, 400), MakePicture(".tif", 600, 400),
                                               MakePicture(".webp", 600, 400)};
    std::vector<std::thread> workers;
    // Sized before the threads start and never resized; each worker writes only its own element,
    // so no lock is needed.
    std::vector<int> made(8, 0);
    for (size_t i = 0; i < made.size(); ++i)
        workers.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round)
                for (const std::string& p : pictures) {
                    Thumbnails t;
                    int w = 0, h = 0;
                    // The first picture is 4:3 and gives 192; the others are 3:2 and give 171.
                    // Comparing addresses works because p refers to the element itself.
                    if (MakeThumbnails(p, {}, &t) == ThumbnailResult::Made && JpegSize(t.large, &w, &h) && w == 256 &&
                        h == (&p == &pictures[0] ? 192 : 171))
                        ++made[i];
                }
        });
    for (auto& w : workers) w.join();
    // Three rounds of six pictures make 18; any failure in a worker leaves its count lower. The
    // counts are read only after the joins.
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i], 18) << "worker " << i;
}
