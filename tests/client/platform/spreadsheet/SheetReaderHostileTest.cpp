// The reader against damaged and hostile files: each must end with a reason,
// promptly, without reading on past a limit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "client/platform/spreadsheet/CompoundFile.h"
#include "client/platform/spreadsheet/ReaderInternal.h"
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

// The records of a workbook stream, to damage one and put the stream back into a sound container.
struct Rec {
    uint16_t type;
    std::string data;
};
std::vector<Rec> RecordsOf(const std::string& stream) {
    std::vector<Rec> out;
    for (size_t at = 0; at + 4 <= stream.size();) {
        const uint16_t type = static_cast<uint16_t>(static_cast<unsigned char>(stream[at]) | static_cast<unsigned char>(stream[at + 1]) << 8);
        const size_t n = static_cast<unsigned char>(stream[at + 2]) | static_cast<unsigned char>(stream[at + 3]) << 8;
        out.push_back({type, stream.substr(at + 4, n)});
        at += 4 + n;
    }
    return out;
}
// The stream of the records; with relocate, each sheet entry points at its sheet's BOF again.
std::string StreamOf(std::vector<Rec> records, bool relocate = true) {
    if (relocate) {
        std::vector<uint32_t> bofs;
        uint32_t at = 0;
        for (const auto& r : records) {
            if (r.type == 0x0809) bofs.push_back(at);
            at += 4 + static_cast<uint32_t>(r.data.size());
        }
        size_t sheet = 1;
        for (auto& r : records)
            if (r.type == 0x0085 && sheet < bofs.size()) std::memcpy(r.data.data(), &bofs[sheet++], 4);
    }
    std::string out;
    for (const auto& r : records) {
        const uint16_t n = static_cast<uint16_t>(r.data.size());
        out.append({static_cast<char>(r.type & 0xFF), static_cast<char>(r.type >> 8), static_cast<char>(n & 0xFF),
                    static_cast<char>(n >> 8)});
        out += r.data;
    }
    return out;
}
size_t IndexOf(const std::vector<Rec>& records, uint16_t type, int nth = 0) {
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].type == type && nth-- == 0) return i;
    ADD_FAILURE() << "no record " << type;
    return 0;
}
void Put16(std::string& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// Our own .xls of TwoSheetBook with cells put into the first sheet's empty row (row 3),
// before the first cell of row 4.
std::string OurXlsWithRowThree(const std::vector<Rec>& records, const std::vector<Rec>& cells) {
    auto isCell = [](uint16_t t) {
        for (uint16_t c : {0x00FD, 0x0203, 0x0201, 0x0204, 0x0205, 0x027E, 0x00BD, 0x00BE})
            if (t == c) return true;
        return false;
    };
    size_t rowFour = IndexOf(records, 0x0809, 1);
    while (rowFour < records.size() &&
           !(isCell(records[rowFour].type) && records[rowFour].data.substr(0, 2) == std::string("\x03\x00", 2)))
        ++rowFour;
    EXPECT_LT(rowFour, records.size());
    std::vector<Rec> r = records;
    r.insert(r.begin() + static_cast<std::ptrdiff_t>(rowFour), cells.begin(), cells.end());
    std::string xls;
    EXPECT_TRUE(BuildCompoundFile({{"Workbook", StreamOf(r)}}, xls));
    return xls;
}
// The cell format of the first sheet's cell at row and col (both below 256).
std::string XfOfCell(const std::vector<Rec>& records, uint8_t row, uint8_t col) {
    const std::string place{static_cast<char>(row), '\0', static_cast<char>(col), '\0'};
    for (size_t i = IndexOf(records, 0x0809, 1); i < records.size(); ++i)
        for (uint16_t cellType : {0x00FD, 0x0203, 0x0201, 0x0205, 0x027E})
            if (records[i].type == cellType && records[i].data.substr(0, 4) == place) return records[i].data.substr(4, 2);
    ADD_FAILURE() << "no cell at " << int(row) << "," << int(col);
    return std::string(2, '\0');
}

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

// Only the workbook's chains are read: a broken chain of a stream nobody reads does not stop the
// workbook (freexl gets a container of our own without that stream).
TEST(SheetReaderHostile, ABrokenChainOfAnotherStreamLeavesTheWorkbookReadable) {
    CfbStream book;
    ASSERT_TRUE(ReadCompoundWorkbook(XlsBytes(), book));
    std::string xls;
    ASSERT_TRUE(BuildCompoundFile({{"Workbook", book.data}, {"Other", std::string(5000, 'o')}}, xls));
    const size_t entry2 = 512 + static_cast<size_t>(Get32(xls, 0x30)) * 512 + 2 * 128;
    const uint32_t otherStart = Get32(xls, entry2 + 0x74);
    Set32(xls, FatEntryAt(xls, otherStart + 1), otherStart);
    const auto r = ReadOrHang(xls);
    ASSERT_TRUE(r && IsRead(*r)) << Reason(r);
    EXPECT_EQ(std::get<Workbook>(*r).sheets.size(), 2u);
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
            if (!IsRead(*r)) {
                EXPECT_FALSE(std::get<ReadFailure>(*r).reason.empty());
            }
        }
    }
}

// Lengths freexl would follow past their record, and cells it would lose, are refused before it reads.
TEST(SheetReaderHostile, DamagedXlsRecordsAreRefusedBeforeTheyAreRead) {
    CfbStream book;
    ASSERT_TRUE(ReadCompoundWorkbook(XlsBytes(), book));
    const auto records = RecordsOf(book.data);
    enum : uint16_t { kBof = 0x0809, kEof = 0x000A, kFont = 0x0031, kSheet = 0x0085, kFormat = 0x041E,
                      kSst = 0x00FC, kDimension = 0x0200, kLabelSst = 0x00FD };
    struct Case {
        const char* what;
        std::function<void(std::vector<Rec>&)> damage;
        const char* reasonPart;
        bool relocate = true;
    } cases[] = {
        {"font name longer than its record", [&](auto& r) { r[IndexOf(r, kFont)].data[14] = '\xC8'; }, "文字超出记录"},
        {"sheet name longer than its record", [&](auto& r) { r[IndexOf(r, kSheet)].data[6] = '\xFA'; }, "文字超出记录"},
        {"format code longer than its record", [&](auto& r) { Put16(r[IndexOf(r, kFormat)].data, 2, 1000); }, "文字超出记录"},
        {"string table counting more strings than it holds",
         [&](auto& r) { r[IndexOf(r, kSst)].data[4] += 5; }, "字符串表已损坏"},
        {"record over 8224 bytes",
         [&](auto& r) { r.insert(r.begin() + IndexOf(r, kEof), Rec{0x00EB, std::string(9000, 'x')}); }, "记录过长"},
        {"sheet position off its BOF",
         [&](auto& r) { r[IndexOf(r, kSheet)].data[0] += 4; }, "工作表位置错误", false},
        {"second size record in a sheet",
         [&](auto& r) { const size_t d = IndexOf(r, kDimension); r.insert(r.begin() + d + 1, r[d]); }, "尺寸记录重复"},
        {"cells beyond the size record", [&](auto& r) { Put16(r[IndexOf(r, kDimension)].data, 4, 1); }, "单元格在工作表范围之外"},
        {"size beyond the format's 256 columns",
         [&](auto& r) { Put16(r[IndexOf(r, kDimension)].data, 10, 300); }, "尺寸超出格式的范围"},
        {"one cell given twice",
         [&](auto& r) { const size_t c = IndexOf(r, kLabelSst); r.insert(r.begin() + c + 1, r[c]); }, "单元格重复"},
        {"row of blank cells not matching its columns",  // row 3 (index 2) is empty; columns 0..1 but three cells
         [&](auto& r) {
             std::string d(12, '\0');
             Put16(d, 0, 2);
             Put16(d, 10, 1);
             r.insert(r.begin() + IndexOf(r, kDimension) + 1, Rec{0x00BE, d});
         },
         "与其列数不符"},
        {"substreams nested four deep",
         [&](auto& r) {
             const size_t sheet = IndexOf(r, kBof, 1);
             r.insert(r.begin() + sheet + 1, 3, r[sheet]);
         },
         "嵌套过深"},
        {"BOF of an older version", [&](auto& r) { Put16(r[0].data, 0, 0x0400); }, "没有可读的工作簿"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto damaged = records;
        c.damage(damaged);
        std::string xls;
        ASSERT_TRUE(BuildCompoundFile({{"Workbook", StreamOf(damaged, c.relocate)}}, xls));
        const auto r = ReadOrHang(xls);
        EXPECT_TRUE(Contains(Reason(r), c.reasonPart)) << Reason(r);
    }
    // The records as they were, in the same rebuilt container, read as the original file.
    std::string sound;
    ASSERT_TRUE(BuildCompoundFile({{"Workbook", StreamOf(records)}}, sound));
    const auto fine = ReadOrHang(sound), original = ReadOrHang(XlsBytes());
    ASSERT_TRUE(fine && IsRead(*fine) && original && IsRead(*original)) << Reason(fine);
    ASSERT_EQ(std::get<Workbook>(*fine).sheets.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(qvtest::Texts(std::get<Workbook>(*fine).sheets[i]), qvtest::Texts(std::get<Workbook>(*original).sheets[i]));

    // A record running past the end of the stream, and a container holding no workbook stream.
    std::string pastEnd = book.data + std::string("\x12\x00\x64\x00", 4) + std::string(10, 'x');
    std::string xls;
    ASSERT_TRUE(BuildCompoundFile({{"Workbook", pastEnd}}, xls));
    EXPECT_TRUE(Contains(Reason(ReadOrHang(xls)), "记录超出数据流")) << Reason(ReadOrHang(xls));
    ASSERT_TRUE(BuildCompoundFile({{"Other", book.data}}, xls));
    EXPECT_TRUE(Contains(Reason(ReadOrHang(xls)), "没有可读的工作簿")) << Reason(ReadOrHang(xls));
}

// The file the sanitizer run found making the system's libfreexl read past its own stack buffer
// (a directory shifted by an inserted run of bytes) ends with a reason, before freexl sees it.
TEST(SheetReaderHostile, TheFileThatOverreadFreexlIsRefused) {
    const auto r = ReadWorkbook(QV_SOURCE_DIR "/tests/client/platform/spreadsheet/damaged/shifted-directory.xls");
    ASSERT_FALSE(IsRead(r));
    EXPECT_EQ(std::get<ReadFailure>(r).reason, "文件中没有可读的工作簿");
}

// Formula records as Excel writes them, put into the empty row of our own .xls: each cell reads
// as its cached result, a text one from the STRING record after it (here split by a CONTINUE
// record). A text formula whose file holds a number in place of its text is refused, naming it.
TEST(SheetReaderCells, XlsFormulaResultsReadAsExcelShowsThem) {
    CfbStream book;
    ASSERT_TRUE(ReadCompoundWorkbook(XlsBytes(), book));
    const auto records = RecordsOf(book.data);
    const size_t firstCell = IndexOf(records, 0x00FD);  // a cell of the first sheet, for its format
    const std::string xf = records[firstCell].data.substr(4, 2);
    auto formula = [&](uint16_t col, const std::string& result, const std::string& tokens) {
        std::string d(6, '\0');
        Put16(d, 0, 2);
        Put16(d, 2, col);
        d.replace(4, 2, xf);
        d += result + std::string(6, '\0');  // flags and the chain field
        const uint16_t cce = static_cast<uint16_t>(tokens.size());
        d += std::string{static_cast<char>(cce & 0xFF), static_cast<char>(cce >> 8)} + tokens;
        return Rec{0x0006, d};
    };
    auto special = [](uint8_t kind, uint8_t value) {
        return std::string{static_cast<char>(kind), '\0', static_cast<char>(value), '\0', '\0', '\0', '\xFF', '\xFF'};
    };
    auto number = [](double v) {
        std::string b(8, '\0');
        std::memcpy(b.data(), &v, 8);
        return b;
    };
    const std::string textToken("\x17\x01\x00\x61", 4);  // "a"
    const std::vector<Rec> row = {
        formula(0, special(0, 0), textToken),
        Rec{0x0207, std::string("\x04\x00\x01", 3) + std::string("\x6C\x51\x0F\x5F", 4)},  // 4 characters, "公式"
        Rec{0x003C, std::string("\x01", 1) + std::string("\x87\x65\x57\x5B", 4)},          // "文字"
        formula(1, special(1, 1), std::string("\x1D\x01", 2)),
        formula(2, special(2, 0x07), std::string("\x1C\x07", 2)),
        formula(3, number(12.5), "\x1F" + number(12.5)),
        formula(4, number(110101199003075000.0), "\x1F" + number(110101199003075000.0)),
    };
    std::string xls = OurXlsWithRowThree(records, row);
    const auto r = ReadOrHang(xls);
    ASSERT_TRUE(r && IsRead(*r)) << Reason(r);
    EXPECT_EQ(qvtest::Texts(std::get<Workbook>(*r).sheets[0])[2],
              (std::vector<std::string>{"公式文字", "TRUE", "#DIV/0!", "12.5", "110101199003075000"}));

    xls = OurXlsWithRowThree(records, {formula(0, number(0), textToken)});
    EXPECT_TRUE(Contains(Reason(ReadOrHang(xls)), "第3行第1列的公式没有在文件中保存计算结果")) << Reason(ReadOrHang(xls));
}

// freexl gives a BOOLERR cell (Excel's boolean or error) and a number in our writer's boolean
// format as numbers; both read as Excel and LibreOffice show them, also when a program that saved
// the file again wrote the numbers as RK or MULRK. A 1 in another format stays a number.
TEST(SheetReaderCells, XlsBooleansAndErrorsReadAsTheyShow) {
    CfbStream book;
    ASSERT_TRUE(ReadCompoundWorkbook(XlsBytes(), book));
    const auto records = RecordsOf(book.data);
    const std::string plain = XfOfCell(records, 1, 0);      // the text "A-101"
    const std::string booleanXf = XfOfCell(records, 1, 6);  // 已入住, a boolean
    auto cell = [](uint16_t type, uint16_t col, const std::string& xf, const std::string& rest) {
        std::string d("\x02\x00", 2);
        d += std::string{static_cast<char>(col), '\0'} + xf + rest;
        return Rec{type, d};
    };
    const std::string rkOne("\x06\x00\x00\x00", 4), rkZero(4, '\0');
    const std::vector<Rec> row = {
        cell(0x0205, 0, plain, std::string("\x01\x00", 2)),
        cell(0x0205, 1, plain, std::string("\x00\x00", 2)),
        cell(0x0205, 2, plain, std::string("\x07\x01", 2)),
        cell(0x027E, 3, booleanXf, rkOne),
        // MULRK: columns 4 to 6, the last one in a plain format; the last column closes the record.
        cell(0x00BD, 4, booleanXf, rkZero + booleanXf + rkOne + plain + rkOne + std::string("\x06\x00", 2)),
    };
    const auto r = ReadOrHang(OurXlsWithRowThree(records, row));
    ASSERT_TRUE(r && IsRead(*r)) << Reason(r);
    const Sheet& sheet = std::get<Workbook>(*r).sheets[0];
    EXPECT_EQ(qvtest::Texts(sheet)[2], (std::vector<std::string>{"TRUE", "FALSE", "#DIV/0!", "TRUE", "FALSE", "TRUE", "1"}));
    for (size_t col : {0, 1, 3, 4, 5}) EXPECT_EQ(sheet.rows[2][col].kind, CellKind::Boolean) << col;
    EXPECT_EQ(sheet.rows[2][6].kind, CellKind::Number);
    // Our own boolean cells, written as numbers in that format.
    EXPECT_EQ(qvtest::Texts(sheet)[1][6], "TRUE");
    EXPECT_EQ(sheet.rows[1][6].kind, CellKind::Boolean);
}
