// The guarded zip reader: a good archive reads, and each lie a hostile archive may tell is
// refused with its kind and a reason naming it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "client/platform/zip/GuardedZip.h"
#include "tests/support/documents/TestZip.h"

using namespace qv::zip;

namespace {

std::string Bytes(const QByteArray& b) { return b.toStdString(); }

// Two entries: a.txt deflated, s.txt stored; no archive comment.
std::string TwoEntries() {
    return Bytes(qvtest::BuildZip({{QStringLiteral("a.txt"), QByteArray(5000, 'a') + "tail"},
                                   {QStringLiteral("s.txt"), "stored", false}}));
}

// The value is copied in the host's byte order, which fits zip's little-endian fields on a
// little-endian machine. memcpy also works at odd offsets, where a cast pointer would not be
// allowed. There is no bounds check, so at + 2 must not pass the end of b.
void Set16(std::string& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void Set32(std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
uint32_t Get32(const std::string& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// The end record takes 22 bytes when the archive has no comment, so it starts 22 bytes before the
// end. A comment, or an archive shorter than 22 bytes, would make this offset wrong.
size_t EndAt(const std::string& b) { return b.size() - 22; }
// Offset 16 of the end record holds where the central directory starts. The damage cases add field
// offsets to it: 8 for flags, 10 for method, 16 for CRC, 20 for packed size, 24 for full size and
// 42 for the local header's position.
size_t DirAt(const std::string& b) { return Get32(b, EndAt(b) + 16); }  // the first directory entry

// Opens, then reads every entry; the first refusal.
ZipResult OpenAndReadAll(const std::string& bytes, ZipLimits limits = {}, uint64_t maxBytes = kNoEntryCap) {
    // A fault may show up at opening or only when an entry's data is read. Running both steps lets
    // one table cover either without saying which step refuses.
    GuardedZip zip;
    if (auto r = zip.open(bytes, limits); !r) return r;
    std::string out;
    for (const auto& e : zip.entries())
        if (auto r = zip.extract(e, out, maxBytes); !r) return r;
    return ZipResult::Ok();
}

}  // namespace

TEST(GuardedZip, ReadsStoredAndDeflatedEntries) {
    const std::string bytes = TwoEntries();
    GuardedZip zip;
    ASSERT_TRUE(zip.open(bytes));
    ASSERT_EQ(zip.entries().size(), 2u);
    std::string out;
    ASSERT_TRUE(zip.extract(*zip.find("a.txt"), out));
    EXPECT_EQ(out, std::string(5000, 'a') + "tail");
    // The same string is used for both entries, so the comparison below also shows that extract
    // replaces the old content instead of adding to it.
    ASSERT_TRUE(zip.extract(*zip.find("s.txt"), out));
    EXPECT_EQ(out, "stored");
    EXPECT_EQ(zip.find("b.txt"), nullptr);
    EXPECT_TRUE(zip.checkAll());
}

TEST(GuardedZip, RefusesWhatItCannotTrust) {
    // The last two members have defaults, so a row that only damages bytes runs under the normal
    // limits, and a row about limits leaves the bytes alone.
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        ZipFault fault;
        const char* reasonPart;
        ZipLimits limits = {};
        uint64_t maxBytes = kNoEntryCap;
    };
    // Rows that write near EndAt change the end record: 4 is the disk number, 12 the directory's
    // size and 16 its offset, where all ones is the ZIP64 marker. The limit rows rest on the sizes
    // of the two entries, 5004 and 6 bytes: 5004 passes the cap of 100, and it passes the total of
    // 4000, which the message shows as 0MB. The last row keeps 21 bytes, one less than an end
    // record needs.
    const std::vector<Case> cases = {
        {"bytes after the end record", [](std::string& b) { b += "junk"; }, ZipFault::Damaged, "找不到目录结尾"},
        {"a split archive", [](std::string& b) { Set16(b, EndAt(b) + 4, 1); }, ZipFault::Unsupported, "分卷"},
        {"zip64", [](std::string& b) { Set32(b, EndAt(b) + 16, 0xFFFFFFFFu); }, ZipFault::Unsupported, "ZIP64"},
        {"a directory past its end", [](std::string& b) { Set32(b, EndAt(b) + 12, 0x10000); }, ZipFault::Damaged,
         "目录位置错误"},
        {"a local header that disagrees", [](std::string& b) { Set32(b, 22, 1); }, ZipFault::Damaged,
         "文件头与目录不符：a.txt"},
        {"a local header pointing nowhere", [](std::string& b) { Set32(b, DirAt(b) + 42, 7); }, ZipFault::Damaged,
         "文件头错误：a.txt"},
        {"an entry reaching into the directory", [](std::string& b) { Set32(b, DirAt(b) + 20, 0x100000); },
         ZipFault::Damaged, "数据被截断：a.txt"},
        {"a CRC that does not match", [](std::string& b) { Set32(b, DirAt(b) + 16, 12345); }, ZipFault::Damaged,
         "校验和不符：a.txt"},
        {"a size that does not match", [](std::string& b) {
             // The size is changed in the directory and in the first local header, which begins at
             // byte 0 and keeps its full size at offset 22. Changing one alone would be refused as
             // a disagreement between the two, as in the row that sets only offset 22. With both
             // at 10, the lie shows only when the data inflates to 5004 bytes.
             Set32(b, DirAt(b) + 24, 10);
             Set32(b, 22, 10);
         },
         ZipFault::Damaged, "解压后的大小与声明不符：a.txt"},
        {"an encrypted entry", [](std::string& b) { Set16(b, DirAt(b) + 8, 1); }, ZipFault::Unsupported, "加密"},
        {"an unknown method", [](std::string& b) { Set16(b, DirAt(b) + 10, 12); }, ZipFault::Unsupported,
         "不支持的压缩方式（12）：a.txt"},
        {"too many entries", [](std::string&) {}, ZipFault::TooManyEntries, "文件过多（2个）", ZipLimits{.maxEntries = 1}},
        {"an entry over its cap", [](std::string&) {}, ZipFault::TooLarge, "a.txt", {}, 100},
        {"over the total", [](std::string&) {}, ZipFault::TooLarge, "超过0MB", ZipLimits{.maxTotalInflated = 4000}},
        {"too short", [](std::string& b) { b.resize(21); }, ZipFault::Damaged, "文件太短"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh archive, so no damage carries over to the next row.
        std::string bytes = TwoEntries();
        c.damage(bytes);
        const ZipResult r = OpenAndReadAll(bytes, c.limits, c.maxBytes);
        EXPECT_EQ(r.fault, c.fault) << r.reason;
        EXPECT_NE(r.reason.find(c.reasonPart), std::string::npos) << r.reason;
    }
}

TEST(GuardedZip, EntriesSharingBytesAreRefused) {
    const std::string bytes = Bytes(qvtest::BuildOverlappingZip({QStringLiteral("a.txt"), "x"},
                                                                {QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    GuardedZip zip;
    // One stored body is listed under two names. The refusal comes from open itself, before any
    // entry is read.
    const ZipResult r = zip.open(bytes);
    EXPECT_EQ(r.fault, ZipFault::Damaged);
    EXPECT_NE(r.reason.find("相互重叠"), std::string::npos) << r.reason;
}

TEST(GuardedZip, TheRatioIsJudgedOnTheBytesReadSoFar) {
    // 8 MB of one letter inflates far beyond 200 to 1; it stops as soon as it passes the grace.
    const std::string bytes = Bytes(qvtest::BuildZip({{QStringLiteral("bomb.txt"), QByteArray(8 << 20, 'a')}}));
    GuardedZip zip;
    // Opening succeeds although the entry is far over the ratio, so the refusal has to come from
    // read below.
    ASSERT_TRUE(zip.open(bytes));
    size_t seen = 0;
    // The callback adds up the bytes handed over before the refusal, which shows how far the
    // reader went.
    const ZipResult r = zip.read(zip.entries()[0], [&](const char*, size_t n) { seen += n; });
    EXPECT_EQ(r.fault, ZipFault::BadRatio);
    EXPECT_NE(r.reason.find("压缩比异常（超过200倍）：bomb.txt"), std::string::npos) << r.reason;
    // The bound is 2,097,152 bytes, a quarter of the 8,388,608 the entry holds, so a reader that
    // inflates everything first and judges afterwards fails here.
    EXPECT_LT(seen, size_t(2) << 20);
}
