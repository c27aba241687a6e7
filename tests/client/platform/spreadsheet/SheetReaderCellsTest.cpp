// Every cell reads as the workbook holds it: formula results of .xls files, every cell type
// of .xlsx files, numbers as their digits; and the limits of an import's sheet.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>

#include "client/platform/spreadsheet/SheetReader.h"
#include "client/platform/spreadsheet/XlsWriter.h"
#include "tests/client/platform/spreadsheet/ReaderFixtures.h"
#include "tests/support/client/SofficeCsv.h"

using namespace qv;
using namespace qv::sheet;
using qvtest::Texts;

namespace {

using Grid = std::vector<std::vector<std::string>>;

std::string Reason(const ReadResult& r) { return IsRead(r) ? "<read>" : std::get<ReadFailure>(r).reason; }

}  // namespace

// Owners whose 面积, 数量 and 单价 are formulas, as LibreOffice saves them: the cached results
// read, in .xls (where freexl gives formula cells no value) as in .xlsx. LibreOffice saves no
// text results in .xls: such a workbook is refused, naming the cell, while its .xlsx reads.
TEST(SheetReaderCells, FormulaCellsReadAsTheirResults) {
    if (!qvtest::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    const QByteArray numbers =
        "门牌号,面积,数量,单价,已入住,错误\n"
        "F-1,=10*1,=2+1,=1/4,=TRUE(),=1/0\n"
        "F-2,=10*2,=-5,=0.5+0.25,=FALSE(),=NA()\n"
        "F-3,=10*3,=2^40,=1/8,=1<0,=VALUE(\"x\")\n";
    const QByteArray texts =
        "门牌号,面积,备注\n"
        "T-1,=10*1,\"=\"\"备注\"\"&1\"\n"
        "T-2,=10*2,\"=REPT(\"\"长\"\";3)\"\n";
    for (const char* format : {"xls", "xlsx"}) {
        SCOPED_TRACE(format);
        QString why;
        const auto file = qvtest::WorkbookFromCsv(dir.path(), QStringLiteral("numbers_") + format, numbers, format, &why);
        ASSERT_TRUE(file) << why.toStdString();
        const ReadResult r = ReadWorkbook(file->toStdString());
        ASSERT_TRUE(IsRead(r)) << Reason(r);
        EXPECT_EQ(Texts(std::get<Workbook>(r).sheets.at(0)),
                  (Grid{{"门牌号", "面积", "数量", "单价", "已入住", "错误"},
                        {"F-1", "10", "3", "0.25", "TRUE", "#DIV/0!"},
                        {"F-2", "20", "-5", "0.75", "FALSE", "#N/A"},
                        // LibreOffice saves a comparison's result as a number.
                        {"F-3", "30", "1099511627776", "0.125", "0", "#VALUE!"}}));

        const auto withTexts = qvtest::WorkbookFromCsv(dir.path(), QStringLiteral("texts_") + format, texts, format, &why);
        ASSERT_TRUE(withTexts) << why.toStdString();
        const ReadResult t = ReadWorkbook(withTexts->toStdString());
        if (std::string(format) == "xlsx") {
            ASSERT_TRUE(IsRead(t)) << Reason(t);
            EXPECT_EQ(Texts(std::get<Workbook>(t).sheets.at(0)),
                      (Grid{{"门牌号", "面积", "备注"}, {"T-1", "10", "备注1"}, {"T-2", "20", "长长长"}}));
        } else {
            EXPECT_NE(Reason(t).find("第2行第3列的公式没有在文件中保存计算结果"), std::string::npos) << Reason(t);
        }
    }
}

// Cells as other generators write them: inline strings (with rich runs and a reading aid that
// is not part of the text), "str" texts with and without a formula, booleans, errors, ISO
// dates, shared strings and numbers. LibreOffice reads the texts of the same file alike.
TEST(SheetReaderCells, EveryXlsxCellTypeReads) {
    const std::string data =
        "<row r=\"1\">"
        "<c r=\"A1\" t=\"inlineStr\"><is><t>门牌号</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><r><t>业主</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">姓名 </t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>yezhu</t></rPh></is></c>"
        "<c r=\"C1\" t=\"str\"><v>备注</v></c>"
        "<c r=\"D1\" t=\"s\"><v>0</v></c>"
        "</row>"
        "<row r=\"2\">"
        "<c r=\"A2\" t=\"inlineStr\"><is><t>I-1&amp;2</t></is></c>"
        "<c r=\"B2\" t=\"str\"><f>A2</f><v>由公式</v></c>"
        "<c r=\"C2\" t=\"b\"><v>1</v></c>"
        "<c r=\"D2\" t=\"e\"><v>#DIV/0!</v></c>"
        "<c r=\"E2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
        "<c r=\"F2\" t=\"d\"><v>2024-03-05T14:30:15</v></c>"
        "<c r=\"G2\" t=\"d\"><v>2024-03-06T00:00:00</v></c>"
        "<c r=\"H2\"><v>1.10101199003075E+17</v></c>"
        "<c r=\"I2\" t=\"n\"><v>0.1</v></c>"
        "<c r=\"J2\"><f>1+1</f></c>"
        "</row>"
        // No addresses: each cell follows the one before, each row the row before.
        "<row><c t=\"inlineStr\"><is><t>无址</t></is></c><c><v>7</v></c></row>";
    const std::string xlsx = qvtest::XlsxWithSheetData(data, {"面积"});
    const ReadResult r = ReadWorkbookBytes(xlsx);
    ASSERT_TRUE(IsRead(r)) << Reason(r);
    const Sheet& sheet = std::get<Workbook>(r).sheets.at(0);
    EXPECT_EQ(Texts(sheet), (Grid{{"门牌号", "业主姓名 ", "备注", "面积"},
                                  {"I-1&2", "由公式", "TRUE", "#DIV/0!", "#DIV/0!", "2024-03-05 14:30:15", "2024-03-06",
                                   "110101199003075000", "0.1"},
                                  {"无址", "7"}}));
    EXPECT_EQ(sheet.rows[1][5].kind, CellKind::DateTime);
    EXPECT_EQ(sheet.rows[1][6].kind, CellKind::Date);
    EXPECT_EQ(sheet.rows[1][2].kind, CellKind::Boolean);
    EXPECT_EQ(sheet.rows[1][7].kind, CellKind::Number);

    if (!qvtest::SofficeAvailable()) return;
    QTemporaryDir dir;
    const QString file = dir.filePath("cells.xlsx");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xlsx.data(), static_cast<qint64>(xlsx.size()));
    }
    QString why;
    const auto back = qvtest::ReadBackWithSoffice(file, &why);
    ASSERT_TRUE(back) << why.toStdString();
    ASSERT_GE(back->size(), 3u);
    EXPECT_EQ((*back)[0].mid(0, 4), (QStringList{"门牌号", "业主姓名 ", "备注", "面积"}));
    EXPECT_EQ((*back)[1].mid(0, 1), QStringList{"I-1&2"});  // B2 it calculates anew
    EXPECT_EQ((*back)[2].mid(0, 1), QStringList{"无址"});
}

// Numbers as an import sends them: a whole number in its digits (an 18-digit ID number typed
// as a number keeps them as far as a double holds them), a fraction in its shortest exact text.
TEST(SheetReaderCells, NumbersReadAsTheirDigits) {
    if (!qvtest::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    const QByteArray csv =
        "身份证号,面积,余额\n"
        "110101199003075000,0.1,-0.25\n"
        "123456789012345,1234567.89,1000000000000000\n"
        "440301199912310000,0.000123,-12\n";
    const Grid expected = {
        {"身份证号", "面积", "余额"},
        {"110101199003075000", "0.1", "-0.25"},
        {"123456789012345", "1234567.89", "1000000000000000"},
        {"440301199912310000", "0.000123", "-12"},
    };
    for (const char* format : {"xls", "xlsx"}) {
        SCOPED_TRACE(format);
        QString why;
        const auto file = qvtest::WorkbookFromCsv(dir.path(), QStringLiteral("numbers_") + format, csv, format, &why);
        ASSERT_TRUE(file) << why.toStdString();
        const ReadResult r = ReadWorkbook(file->toStdString());
        ASSERT_TRUE(IsRead(r)) << Reason(r);
        const Sheet& sheet = std::get<Workbook>(r).sheets.at(0);
        EXPECT_EQ(Texts(sheet), expected);
        EXPECT_EQ(sheet.rows[1][0].kind, CellKind::Number);
    }
}

// A small .xlsx with 20 000 rows, each with a number in column A and one in column XFD: read
// in a child process whose address space is capped, its peak resident memory measured.
TEST(SheetReaderCells, AWideSparseWorkbookReadsInBoundedMemory) {
    std::string data;
    for (int r = 1; r <= 20000; ++r) {
        const std::string n = std::to_string(r);
        data += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"XFD" + n + "\"><v>" + n +
                "</v></c></row>";
    }
    const std::string xlsx = qvtest::XlsxWithSheetData(data);
    ASSERT_LT(xlsx.size(), 400u * 1024);

    auto residentKb = [] {
        std::ifstream statm("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return resident * (sysconf(_SC_PAGESIZE) / 1024);
    };
    const long before = residentKb();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A reader that grows every row to 16 384 cells fails here instead of taking the machine.
        rlimit cap{};
        getrlimit(RLIMIT_AS, &cap);
        std::ifstream statm("/proc/self/statm");
        long pages = 0;
        statm >> pages;
        cap.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (2ull << 30);
        setrlimit(RLIMIT_AS, &cap);
        int code = 3;
        try {
            const ReadResult r = ReadWorkbookBytes(xlsx);
            if (!IsRead(r)) code = 1;
            else {
                const Sheet& s = std::get<Workbook>(r).sheets.at(0);
                const bool right = s.rows.size() == 20000 && s.rows[19999].size() == 16384 &&
                                   CellText(s.rows[19999][16383]) == "20000" && CellText(s.rows[0][0]) == "1" &&
                                   s.rows[5].cellCount() == 2;
                code = right ? 0 : 2;
            }
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the reader was killed";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: refused, 2: wrong cells, 3: out of memory";
    const long grownKb = usage.ru_maxrss - before;
    EXPECT_LT(grownKb, 150 * 1024) << "peak resident memory grew by " << grownKb << " KB";
}

TEST(SheetReaderCells, CellsAndTextsPastTheSheetLimitsAreRefused) {
    ReadLimits few;
    few.maxCellsPerSheet = 5;
    ReadLimits little;
    little.maxTextBytesPerSheet = 1024 * 1024;
    // Texts that do not compress far (a zip of repeated letters would be refused for its ratio).
    const std::string half = [] {
        std::string t;
        uint32_t x = 12345;
        for (int i = 0; i < 600 * 1024; ++i) {
            x = x * 1103515245u + 12345u;
            t += static_cast<char>('a' + (x >> 16) % 26);
        }
        return t;
    }();
    std::string six;
    for (int i = 1; i <= 6; ++i) six += "<c r=\"" + std::string(1, static_cast<char>('A' + i - 1)) + "1\"><v>1</v></c>";
    struct Case {
        const char* what;
        std::string bytes;
        ReadLimits limits;
        const char* reason;  // empty: read
    } cases[] = {
        {"six cells, five allowed", qvtest::XlsxWithSheetData("<row r=\"1\">" + six + "</row>"), few, "工作表的单元格超过5个"},
        {"a cell given twice counts once", qvtest::XlsxWithSheetData("<row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                                                                     "<c r=\"A1\"><v>2</v></c></row>"),
         few, ""},
        {"six shared strings, five allowed",
         qvtest::XlsxWithSheetData("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", {"a", "b", "c", "d", "e", "f"}),
         few, "共享字符串超过5个"},
        {"inline texts past 1 MB",
         qvtest::XlsxWithSheetData("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + half.substr(0, 30000) +
                                   "</t></is></c></row>"),
         [] {
             ReadLimits l;
             l.maxTextBytesPerSheet = 20000;
             return l;
         }(),
         "工作表的文字超过20000字节"},
        {"a string table within 1 MB", qvtest::XlsxWithSheetData("", {half.substr(0, 30000), half.substr(0, 30000)}),
         little, ""},
        {"a string table past 1 MB", qvtest::XlsxWithSheetData("", {half, half}), little, "工作表的文字超过1MB"},
        {"an .xls sheet of more than five cells", [] {
             std::string out;
             EXPECT_TRUE(BuildXls(qvtest::TwoSheetBook(), out));
             return out;
         }(),
         few, "工作表的单元格超过5个"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = ReadWorkbookBytes(c.bytes, c.limits);
        if (*c.reason == 0) {
            EXPECT_TRUE(IsRead(r)) << Reason(r);
        }
        else EXPECT_NE(Reason(r).find(c.reason), std::string::npos) << Reason(r);
    }
}

TEST(SheetReaderCells, ImportLimitsComeFromTheConfigFile) {
    QTemporaryDir dir;
    const ReadLimits defaults;
    EXPECT_EQ(defaults.maxCellsPerSheet, 4000000);  // 100 000 rows of 30 columns and room
    EXPECT_EQ(ImportReadLimits(dir.filePath("none.ini").toStdString()).maxCellsPerSheet, defaults.maxCellsPerSheet);
    struct Case {
        const char* ini;
        int64_t cells;
        uint64_t textBytes;
    } cases[] = {
        {"[Other]\nimportmaxcells=1000\nimportmaxtextmb=2\n", 1000, 2ull << 20},
        {"[Other]\nimportmaxcells=abc\nimportmaxtextmb=-1\n", defaults.maxCellsPerSheet, defaults.maxTextBytesPerSheet},
        {"[Other]\nmakerweburl=\n", defaults.maxCellsPerSheet, defaults.maxTextBytesPerSheet},
    };
    // A file of its own a case: QSettings keeps a file it read while its size and time stay the
    // same, and two of these texts are of one size, written within one clock tick.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        const QString path = dir.filePath(QStringLiteral("config%1.ini").arg(++n));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.ini);
        }
        const ReadLimits l = ImportReadLimits(path.toStdString());
        EXPECT_EQ(l.maxCellsPerSheet, c.cells);
        EXPECT_EQ(l.maxTextBytesPerSheet, c.textBytes);
    }
}
