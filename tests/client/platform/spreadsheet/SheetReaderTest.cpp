/*
 * Checks that sound workbooks read back as exactly the cells they hold, and that other input is
 * refused with a reason. The workbooks come from three sources: CSV text converted by LibreOffice,
 * an Excel 95 stream put together byte by byte, and the project's own writers. Each passes through
 * ReadWorkbook or ReadWorkbookBytes, and Texts flattens its sheets for comparison with the
 * expected rows. The two tests that convert with LibreOffice are skipped where soffice is not
 * installed. Files are written into a temporary directory that lasts as long as its test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QTemporaryDir>

#include "client/platform/spreadsheet/CompoundFile.h"
#include "client/platform/spreadsheet/SheetReader.h"
#include "client/platform/spreadsheet/XlsWriter.h"
#include "client/platform/spreadsheet/XlsxWriter.h"
#include "tests/client/platform/spreadsheet/ReaderFixtures.h"
#include "tests/support/client/SofficeCsv.h"

using namespace qv;
using namespace qv::sheet;
using qvtest::Texts;

namespace {

// Gives an empty string when the file can't be opened; the reader refuses empty input, so the
// caller's IsRead assertion then fails.
std::string Bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// The sheet a LibreOffice user types as CSV: a Chinese heading with one empty
// name, texts, integers, decimals, a large number, dates, date-times and a
// blank row inside.
const char kCsv[] =
    "门牌号,业主姓名,,面积,交房日期,登记时间\n"
    "A-101,张三,x,12,2024-03-05,2024-03-05 14:30:15\n"
    "A-102,李四,,0.1,2023-12-31,2023-12-31 08:05:00\n"
    ",,,,,\n"
    "A-103,王五,,1234567.89,2020-02-29,2020-02-29 23:59:59\n"
    "A-104,赵六,,123456789012345,,\n";

// Rows end at their last filled cell: the blank CSV row becomes {}, and the last row stops after
// its fourth cell though its line has six fields. Empty cells before a filled one stay as "",
// which keeps the columns aligned.
const std::vector<std::vector<std::string>> kCsvCells = {
    {"门牌号", "业主姓名", "", "面积", "交房日期", "登记时间"},
    {"A-101", "张三", "x", "12", "2024-03-05", "2024-03-05 14:30:15"},
    {"A-102", "李四", "", "0.1", "2023-12-31", "2023-12-31 08:05:00"},
    {},
    {"A-103", "王五", "", "1234567.89", "2020-02-29", "2020-02-29 23:59:59"},
    {"A-104", "赵六", "", "123456789012345"},
};

}  // namespace

TEST(SheetReader, LibreOfficeWorkbooksReadAsTheirCells) {
    if (!qvtest::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    // The block closes the file, and so flushes it, before soffice opens it by path.
    const QString csv = dir.filePath("owners.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kCsv);
    }
    for (const char* format : {"xls", "xlsx"}) {
        SCOPED_TRACE(format);
        QString why;
        const auto file = qvtest::ConvertCsvWithSoffice(csv, format, dir.path(), &why);
        ASSERT_TRUE(file) << why.toStdString();
        const ReadResult r = ReadWorkbook(file->toStdString());
        ASSERT_TRUE(IsRead(r)) << std::get<ReadFailure>(r).reason;
        const Workbook& book = std::get<Workbook>(r);
        ASSERT_EQ(book.sheets.size(), 1u);
        EXPECT_EQ(Texts(book.sheets[0]), kCsvCells);
        // The texts alone would also match if dates came back as plain strings, so the kinds are
        // checked separately.
        EXPECT_EQ(book.sheets[0].rows[1][4].kind, CellKind::Date);
        EXPECT_EQ(book.sheets[0].rows[1][5].kind, CellKind::DateTime);
        // The third heading is empty and takes its name from its position counted from 1, hence
        // F3.
        EXPECT_EQ(HeadingNames(book.sheets[0]),
                  (std::vector<std::string>{"门牌号", "业主姓名", "F3", "面积", "交房日期", "登记时间"}));
        // The same bytes without a name read the same: the content decides the format.
        const ReadResult fromBytes = ReadWorkbookBytes(Bytes(*file));
        ASSERT_TRUE(IsRead(fromBytes));
        EXPECT_EQ(Texts(std::get<Workbook>(fromBytes).sheets[0]), kCsvCells);
    }
}

// Enough distinct texts that LibreOffice's string table runs over many CONTINUE
// records, with Latin-only and Chinese texts mixed so that some are split where
// their width changes: every one must read, none be refused as damage.
TEST(SheetReader, LibreOfficeXlsWithALongStringTableReads) {
    if (!qvtest::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    QByteArray csv = "门牌号,业主姓名,备注\n";
    std::vector<std::vector<std::string>> expected = {{"门牌号", "业主姓名", "备注"}};
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        // The number in each text keeps it from being shared with another row. Rows 0, 3, 6 and so
        // on get the Chinese note, the others the Latin one.
        expected.push_back({"H-" + n, "业主" + n + "号", i % 3 ? "note number " + n : "备注文字很长的一段说明" + n});
        const auto& row = expected.back();
        csv += QByteArray::fromStdString(row[0] + "," + row[1] + "," + row[2] + "\n");
    }
    QString why;
    const auto file = qvtest::WorkbookFromCsv(dir.path(), "long", csv, "xls", &why);
    ASSERT_TRUE(file) << why.toStdString();
    const ReadResult r = ReadWorkbook(file->toStdString());
    ASSERT_TRUE(IsRead(r)) << std::get<ReadFailure>(r).reason;
    EXPECT_EQ(Texts(std::get<Workbook>(r).sheets.at(0)), expected);
}

// An Excel 95 workbook (BIFF5, stream "Book", 8-bit texts in the code page) as such a
// program writes it: LibreOffice can no longer save one, so it is put together here.
TEST(SheetReader, AnExcel95WorkbookReads) {
    // Each record is a 4-byte header, type then data length, both 16-bit little-endian, followed
    // by the data.
    auto rec = [](uint16_t type, const QByteArray& data) {
        QByteArray r(4, '\0');
        qToLittleEndian<uint16_t>(type, r.data());
        qToLittleEndian<uint16_t>(static_cast<uint16_t>(data.size()), r.data() + 2);
        return r + data;
    };
    auto u16s = [](std::initializer_list<uint16_t> v) {
        QByteArray b;
        for (uint16_t x : v) b.append(static_cast<char>(x & 0xFF)).append(static_cast<char>(x >> 8));
        return b;
    };
    // The third field, 15, picks the last of the sixteen format records added to globals below.
    // The length counts bytes, so "Caf\xE9" gives 4.
    auto label = [&](uint16_t row, uint16_t col, const QByteArray& text) {
        return rec(0x0204, u16s({row, col, 15, static_cast<uint16_t>(text.size())}) + text);
    };
    QByteArray globals = rec(0x0809, u16s({0x0500, 0x0005, 0x0DBB, 0x07CC})) + rec(0x0042, u16s({1252})) +
                         rec(0x0022, u16s({0}));
    // The cells refer to index 15, so all sixteen records must be present; only the last differs
    // from the rest.
    for (int i = 0; i < 16; ++i) globals += rec(0x00E0, u16s({0, 0, static_cast<uint16_t>(i < 15 ? 0xFFF5 : 1), 0x20, 0, 0, 0, 0}));
    const QByteArray eof = rec(0x000A, {});
    QByteArray number(8, '\0');
    const double area = 88.5;
    std::memcpy(number.data(), &area, 8);
    // The size record holds first row, last row + 1, first column, last column + 1: 0, 2, 0, 2
    // covers the four cells that follow. A cell added outside that range needs these numbers
    // raised too.
    const QByteArray sheet = rec(0x0809, u16s({0x0500, 0x0010, 0x0DBB, 0x07CC})) + rec(0x0200, u16s({0, 2, 0, 2, 0})) +
                             label(0, 0, "Name") + label(0, 1, "Area") + label(1, 0, "Caf\xE9") +
                             rec(0x0203, u16s({1, 1, 15}) + number) + eof;
    // The explicit length 3 keeps the zero bytes, which would otherwise end the literal. The 6 is
    // the length of "Sheet1" and must change with the name.
    auto boundSheet = [&](uint32_t at) {
        QByteArray d(4, '\0');
        qToLittleEndian<uint32_t>(at, d.data());
        return rec(0x0085, d + QByteArray("\x00\x00\x06", 3) + "Sheet1");
    };
    // The sheet's offset is needed inside a record that itself comes before the sheet. Its size
    // doesn't depend on the offset, so a trial record with 0 gives the right length: 344 bytes of
    // globals + 17 + 4 for the end record = 365.
    const uint32_t sheetAt = static_cast<uint32_t>(globals.size() + boundSheet(0).size() + eof.size());
    const QByteArray stream = globals + boundSheet(sheetAt) + eof + sheet;
    std::string xls;
    ASSERT_TRUE(BuildCompoundFile({{"Book", stream.toStdString()}}, xls));
    const ReadResult r = ReadWorkbookBytes(xls);
    ASSERT_TRUE(IsRead(r)) << std::get<ReadFailure>(r).reason;
    const Workbook& book = std::get<Workbook>(r);
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_EQ(book.sheets[0].name, "Sheet1");
    // The single byte E9 in code page 1252 comes back as the two-byte UTF-8 é.
    EXPECT_EQ(Texts(book.sheets[0]), (std::vector<std::vector<std::string>>{{"Name", "Area"}, {"Café", "88.5"}}));
}

// Two of the cases give a file the other format's extension, so a reader that trusted the name
// would fail here.
TEST(SheetReader, OurWritersReadBackEverySheetAndKind) {
    const Workbook book = qvtest::TwoSheetBook();
    QTemporaryDir dir;
    struct Case {
        const char* name;
        Status (*write)(const Workbook&, const std::string&);
    } cases[] = {{"two.xls", WriteXls}, {"two.xlsx", WriteXlsx}, {"xlsx-named-as.xls", WriteXlsx},
                 {"xls-named-as.xlsx", WriteXls}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.filePath(c.name).toStdString();
        ASSERT_TRUE(c.write(book, path));
        const ReadResult r = ReadWorkbook(path);
        ASSERT_TRUE(IsRead(r)) << std::get<ReadFailure>(r).reason;
        const Workbook& back = std::get<Workbook>(r);
        ASSERT_EQ(back.sheets.size(), 2u);
        EXPECT_EQ(back.sheets[0].name, "业主");
        EXPECT_EQ(back.sheets[1].name, "第二页");
        EXPECT_EQ(Texts(back.sheets[0]), qvtest::kTwoSheetFirst);
        // Texts can't tell a boolean from the string "TRUE", so the kind is checked as well.
        EXPECT_EQ(back.sheets[0].rows[1][6].kind, CellKind::Boolean);
        EXPECT_EQ(Texts(back.sheets[1]), qvtest::kTwoSheetSecond);
    }
}

TEST(SheetReader, RefusesWhatIsNotAWorkbook) {
    QTemporaryDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        const char* reasonPart;
    } cases[] = {
        {"empty", "", "不是Excel工作簿"},
        {"text", "门牌号,业主姓名\nA,B\n", "不是Excel工作簿"},
        {"zip without workbook", qvtest::ZipOf({{"word/document.xml", "<w/>"}}), "没有Excel工作簿"},
        {"cfb header only", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = ReadWorkbookBytes(c.bytes);
        ASSERT_FALSE(IsRead(r));
        const std::string reason = std::get<ReadFailure>(r).reason;
        EXPECT_FALSE(reason.empty());
        // An empty reasonPart is found at position 0 of any string, so the header-only case
        // accepts whatever reason is given, provided it isn't empty.
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    }
    // Only the path-taking call can meet a missing file; the fresh directory ensures that
    // nothing.xls doesn't exist.
    const ReadResult missing = ReadWorkbook(dir.filePath("nothing.xls").toStdString());
    ASSERT_FALSE(IsRead(missing));
    EXPECT_NE(std::get<ReadFailure>(missing).reason.find("不存在"), std::string::npos);
}
