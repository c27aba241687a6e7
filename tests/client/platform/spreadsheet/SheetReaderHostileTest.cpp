// The reader against damaged and hostile files: each must end with a reason,
// promptly, without reading on past a limit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "client/platform/spreadsheet/SheetReader.h"
#include "client/platform/spreadsheet/XlsWriter.h"
#include "client/platform/spreadsheet/XlsxWriter.h"
#include "tests/client/platform/spreadsheet/ReaderFixtures.h"

#include <QFile>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::sheet;

namespace {

// Reads on a thread of its own; nothing when it has not ended after a bound
// far above any honest read of these small files (a hang, not a timing).
std::optional<ReadResult> ReadOrHang(const std::string& bytes, const ReadLimits& limits = {}) {
    auto done = std::make_shared<std::promise<ReadResult>>();
    auto future = done->get_future();
    std::thread([done, bytes, limits] { done->set_value(ReadWorkbookBytes(bytes, limits)); }).detach();
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return std::nullopt;
    return future.get();
}

std::string Reason(const std::optional<ReadResult>& r) {
    if (!r) return "<hang>";
    return IsRead(*r) ? "<read>" : std::get<ReadFailure>(*r).reason;
}

std::string XlsBytes() {
    std::string out;
    EXPECT_TRUE(BuildXls(qvtest::TwoSheetBook(), out));
    return out;
}

std::string XlsxBytes() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("b.xlsx").toStdString();
    EXPECT_TRUE(WriteXlsx(qvtest::TwoSheetBook(), path));
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll().toStdString();
}

uint32_t Get32(const std::string& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void Set32(std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Offset of the FAT entry of a sector in a compound file of 512-byte sectors.
size_t FatEntryAt(const std::string& cfb, uint32_t sector) {
    const uint32_t fatSector = Get32(cfb, 0x4C + 4 * (sector / 128));
    return 512 + static_cast<size_t>(fatSector) * 512 + (sector % 128) * 4;
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

TEST(SheetReaderHostile, TruncatedFilesFailWithAReason) {
    for (const auto& [format, bytes] : {std::pair{"xls", XlsBytes()}, std::pair{"xlsx", XlsxBytes()}}) {
        for (double part : {0.0, 0.1, 0.5, 0.9}) {
            SCOPED_TRACE(std::string(format) + " cut at " + std::to_string(part));
            const auto r = ReadOrHang(bytes.substr(0, std::max<size_t>(8, bytes.size() * part)));
            ASSERT_TRUE(r) << "hang";
            ASSERT_FALSE(IsRead(*r));
            EXPECT_FALSE(std::get<ReadFailure>(*r).reason.empty());
        }
    }
}

TEST(SheetReaderHostile, ZipBombsStopWhileInflating) {
    struct Case {
        const char* what;
        size_t zeros;
        uint32_t claimed;
        ReadLimits limits;
        const char* reasonPart;
    };
    ReadLimits smallTotal;
    smallTotal.maxInflatedBytes = 5 * 1024 * 1024;
    smallTotal.maxInflateRatio = 1e9;
    const Case cases[] = {
        {"ratio, honest sizes", 64u << 20, 64u << 20, {}, "压缩比"},
        {"ratio, sizes claimed small", 64u << 20, 100, {}, "压缩比"},
        {"total inflated", 8u << 20, 8u << 20, smallTotal, "超过5MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = ReadOrHang(qvtest::ZipOfZeros("xl/worksheets/sheet1.xml", c.zeros, c.claimed), c.limits);
        EXPECT_TRUE(Contains(Reason(r), c.reasonPart)) << Reason(r);
    }
}

TEST(SheetReaderHostile, LoopingSectorChainsEnd) {
    const std::string good = XlsBytes();
    const uint32_t dirStart = Get32(good, 0x30);
    std::string dirLoop = good;
    Set32(dirLoop, FatEntryAt(dirLoop, dirStart), dirStart);
    // The workbook stream is the directory's second entry; its chain loops back after one sector.
    const size_t entry1 = 512 + static_cast<size_t>(dirStart) * 512 + 128;
    const uint32_t bookStart = Get32(good, entry1 + 0x74);
    std::string bookLoop = good;
    Set32(bookLoop, FatEntryAt(bookLoop, bookStart + 1), bookStart);
    std::string fatLoop = good;
    Set32(fatLoop, FatEntryAt(fatLoop, bookStart), bookStart);
    for (const auto& [what, bytes] : {std::pair{"directory", dirLoop}, std::pair{"workbook", bookLoop},
                                      std::pair{"self", fatLoop}}) {
        SCOPED_TRACE(what);
        const auto r = ReadOrHang(bytes);
        ASSERT_TRUE(r) << "hang";
        ASSERT_FALSE(IsRead(*r));
        EXPECT_FALSE(std::get<ReadFailure>(*r).reason.empty());
    }
}

TEST(SheetReaderHostile, SheetsBeyondTheLimitsAreRefused) {
    const std::string longText(40000, 'x');
    ReadLimits tiny;
    tiny.maxFileBytes = 1000;
    struct Case {
        const char* what;
        std::string bytes;
        ReadLimits limits;
        const char* reasonPart;
    } cases[] = {
        {"row beyond 1048576", qvtest::XlsxWithSheetData("<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>"),
         {}, "行数超过1048576"},
        {"column beyond 16384", qvtest::XlsxWithSheetData("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"),
         {}, "列数超过16384"},
        {"cell longer than 32767", qvtest::XlsxWithSheetData("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", {longText}),
         {}, "超过32767个字符"},
        {"file over the size limit", XlsxBytes(), tiny, "文件超过"},
        {"xls over the size limit", XlsBytes(), tiny, "文件超过"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = ReadOrHang(c.bytes, c.limits);
        EXPECT_TRUE(Contains(Reason(r), c.reasonPart)) << Reason(r);
    }
    // The same small sheet inside the limits reads.
    const auto fine = ReadOrHang(qvtest::XlsxWithSheetData(
        "<row r=\"3\"><c r=\"B3\"><v>7</v></c><c r=\"C3\" t=\"s\"><v>0</v></c></row>", {std::string(32767, 'y')}));
    ASSERT_TRUE(fine && IsRead(*fine)) << Reason(fine);
    EXPECT_EQ(qvtest::Texts(std::get<Workbook>(*fine).sheets[0]),
              (std::vector<std::vector<std::string>>{{}, {}, {"", "7", std::string(32767, 'y')}}));
}

TEST(SheetReaderHostile, XlsDimensionClaimingTooManyRows) {
    std::string bytes = XlsBytes();
    // DIMENSIONS record (0x0200, 14 bytes): first row, last row + 1 (32 bits each), columns.
    const std::string head("\x00\x02\x0E\x00", 4);
    const size_t at = bytes.find(head);
    ASSERT_NE(at, std::string::npos);
    Set32(bytes, at + 4 + 4, 2000000);
    const auto r = ReadOrHang(bytes);
    ASSERT_TRUE(r) << "hang";
    ASSERT_FALSE(IsRead(*r));
    EXPECT_FALSE(std::get<ReadFailure>(*r).reason.empty());
}

TEST(SheetReaderHostile, RandomlyDamagedFilesNeverCrashOrHang) {
    std::mt19937 rng(20240305);
    for (const auto& seed : {XlsBytes(), XlsxBytes()}) {
        for (int round = 0; round < 300; ++round) {
            std::string bytes = seed;
            const int flips = 1 + static_cast<int>(rng() % 16);
            for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = static_cast<char>(rng());
            if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
            const auto r = ReadOrHang(bytes);
            ASSERT_TRUE(r) << "hang in round " << round;
            if (!IsRead(*r)) EXPECT_FALSE(std::get<ReadFailure>(*r).reason.empty());
        }
    }
}
