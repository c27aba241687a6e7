// The smaller pictures: their sizes, what they look like, and the limits on pictures from outside.
#include <gtest/gtest.h>

#include <chrono>

#include "server/storage/attachments/Thumbnails.h"
#include "tests/support/pictures/TestPictures.h"

using namespace qv::server;
using namespace qv::test;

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Thumbnails t;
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

TEST(Thumbnails, PicturesOutsideTheLimitsOrFormatsGetNone) {
    ThumbnailLimits limits;
    Thumbnails t;
    EXPECT_EQ(MakeThumbnails(MakePng(30000, 30000), limits, &t), ThumbnailResult::OverLimit);
    limits.maxPixels = 1000;
    EXPECT_EQ(MakeThumbnails(MakeJpeg(40, 30, 1), limits, &t), ThumbnailResult::OverLimit);
    limits = {};
    limits.maxTime = std::chrono::milliseconds(0);
    EXPECT_EQ(MakeThumbnails(MakeJpeg(2000, 1500, 1), limits, &t), ThumbnailResult::OverLimit);
    limits = {};
    EXPECT_EQ(MakeThumbnails("GIF89a....", limits, &t), ThumbnailResult::NotAPicture);
    EXPECT_EQ(MakeThumbnails("%PDF-1.4", limits, &t), ThumbnailResult::NotAPicture);
    std::string cut = MakeJpeg(200, 200, 1);
    cut.resize(cut.size() / 3);
    EXPECT_EQ(MakeThumbnails(cut, limits, &t), ThumbnailResult::Broken);
    std::string cutPng = MakePng(200, 200);
    cutPng.resize(60);
    EXPECT_EQ(MakeThumbnails(cutPng, limits, &t), ThumbnailResult::Broken);
}
