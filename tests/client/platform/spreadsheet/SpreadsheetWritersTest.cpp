/*
 * Builds small workbooks in memory, hands them to the spreadsheet writers and checks the result
 * from outside. Where LibreOffice is installed, the xlsx, xls and XML files go to a temporary
 * folder, are converted back to rows of shown text and compared. The delimited text, HTML, sheet
 * name and compound file tests compare strings and bytes directly and need no other program.
 * ThreeRowBook feeds several tests, so a change to it must be carried into kExpectedShown and the
 * delimited text. The refusal tests expect a failed Status and a target folder left as it was.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "client/platform/spreadsheet/CompoundFile.h"
#include "client/platform/spreadsheet/SheetData.h"
#include "tests/support/client/SofficeCsv.h"
#include "client/platform/spreadsheet/TextWriters.h"
#include "client/platform/spreadsheet/XlsWriter.h"
#include "client/platform/spreadsheet/XlsxWriter.h"

using namespace qv;
using namespace qv::sheet;

namespace {

// Header, three rows of mixed cells and a total row, as a grid export makes them.
Workbook ThreeRowBook() {
    Workbook b;
    Sheet s;
    s.name = "业主目录";
    s.columnWidthsPx = {80, 120, 90, 90, 60};
    s.rows.push_back({Cell::Str("门牌号", true), Cell::Str("业主姓名", true), Cell::Str("金额", true),
                      Cell::Str("开单日期", true), Cell::Str("已审核", true)});
    // Num takes the value, the number format and the text to show. LibreOffice shows value and
    // format, while the delimited text prints the given text, so the two must agree: 1234.5 under
    // #,##0.00 is 1,234.50.
    s.rows.push_back({Cell::Str("0101"), Cell::Str("张三"), Cell::Num(1234.5, "#,##0.00", "1,234.50"),
                      Cell::Day(DateTime::fromParts(2021, 6, 26)), Cell::Bool(true, "是")});
    s.rows.push_back({Cell::Str("0102"), Cell::Str("李四, \"小李\""), Cell::Num(-20, "#,##0.00", "-20.00"),
                      Cell::Day(DateTime::fromParts(2020, 2, 29)), Cell::Bool(false, "否")});
    s.rows.push_back({Cell::Str("0103"), Cell::Blank(), Cell::Num(0.25, "0.00", "0.25"), Cell::Blank(),
                      Cell::Bool(false, "否")});
    // The total has to stay the sum of the rows above: 1234.5 - 20 + 0.25 = 1214.75.
    s.rows.push_back({Cell::Str("合计", true), Cell::Blank(true), Cell::Num(1214.75, "#,##0.00", "1,214.75"),
                      Cell::Blank(true), Cell::Blank(true)});
    b.sheets.push_back(s);
    return b;
}

// What LibreOffice shows for the cells of ThreeRowBook.
const std::vector<QStringList> kExpectedShown = {
    {"门牌号", "业主姓名", "金额", "开单日期", "已审核"},
    {"0101", "张三", "1,234.50", "2021-06-26", "TRUE"},
    {"0102", "李四, \"小李\"", "-20.00", "2020-02-29", "FALSE"},
    {"0103", "", "0.25", "", "FALSE"},
    {"合计", "", "1,214.75", "", ""},
};

QString Path(const QTemporaryDir& d, const char* name) { return d.filePath(QString::fromUtf8(name)); }

}  // namespace

TEST(SpreadsheetWriters, WorkbooksReadBackInLibreOffice) {
    if (!qvtest::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    const Workbook book = ThreeRowBook();
    // The three writers share one signature, so a plain function pointer selects them. An empty
    // filter leaves the choice of import to LibreOffice; the .xml file names its filter, since
    // that extension alone does not mean a spreadsheet.
    struct Case {
        const char* file;
        Status (*write)(const Workbook&, const std::string&);
        const char* filter;
    } cases[] = {
        {"三行.xlsx", &WriteXlsx, ""},
        {"三行.xls", &WriteXls, ""},
        {"三行.xml", &WriteXmlSpreadsheet, "MS Excel 2003 XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = Path(dir, c.file);
        Status st = c.write(book, path.toStdString());
        ASSERT_TRUE(st.ok()) << st.message();
        QString msg;
        auto rows = qvtest::ReadBackWithSoffice(path, &msg, QString::fromUtf8(c.filter));
        ASSERT_TRUE(rows.has_value()) << msg.toStdString();
        // Must be an ASSERT: the loop below indexes rows by the expected count and would run past
        // the end of a shorter result.
        ASSERT_EQ(rows->size(), kExpectedShown.size());
        for (size_t r = 0; r < kExpectedShown.size(); ++r) {
            // Rows read back may lack their trailing blank cells, so short rows are filled up to
            // the expected width. A row that is too wide is not trimmed and fails the comparison
            // through its extra separators.
            QStringList got = (*rows)[r];
            while (got.size() < kExpectedShown[r].size()) got << "";
            EXPECT_EQ(got.join("|").toStdString(), kExpectedShown[r].join("|").toStdString()) << "row " << r;
        }
    }
}

TEST(SpreadsheetWriters, DelimitedTextQuotesOnlyWhatWouldSplit) {
    const std::string txt = DelimitedText(ThreeRowBook().sheets[0]);
    // The text starts with the UTF-8 byte order mark and ends each row with CR LF. A field is
    // quoted when it holds a comma or a quote, and inner quotes are doubled: 1,234.50 gets quotes,
    // -20.00 does not. Booleans appear as their shown text, 是 or 否, unlike the TRUE and FALSE of
    // the workbook formats.
    EXPECT_EQ(txt,
              "\xEF\xBB\xBF"
              "门牌号,业主姓名,金额,开单日期,已审核\r\n"
              "0101,张三,\"1,234.50\",2021-06-26,是\r\n"
              "0102,\"李四, \"\"小李\"\"\",-20.00,2020-02-29,否\r\n"
              "0103,,0.25,,否\r\n"
              "合计,,\"1,214.75\",,\r\n");
}

TEST(SpreadsheetWriters, HtmlEscapesAndMarksNumbers) {
    Sheet s;
    // The shown text differs from the value on purpose: the table must print 3.00, not 3, and mark
    // the cell with class n.
    s.rows.push_back({Cell::Str("<b>&", true), Cell::Num(3, "", "3.00")});
    s.rows.push_back({Cell::Str("一\n二"), Cell::Blank()});
    const std::string html = HtmlTable(s, "收据 & 明细");
    EXPECT_NE(html.find("<title>收据 &amp; 明细</title>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"b\">&lt;b&gt;&amp;</td><td class=\"n\">3.00</td>"), std::string::npos);
    // A line break inside a cell becomes a br element, and a blank cell gets a non-breaking space
    // instead of staying empty.
    EXPECT_NE(html.find("<td>一<br>二</td><td>&nbsp;</td>"), std::string::npos);
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
}

// Long texts cross the 8224-byte record limit of the shared string table and
// many rows make the file large enough to need DIFAT sectors (over 109 FAT sectors).
TEST(SpreadsheetWriters, XlsWithContinuedStringsAndDifatReadsBack) {
    if (!qvtest::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
    Workbook b;
    Sheet s;
    std::string longText;
    for (int i = 0; i < 5000; ++i) longText += "收";  // 10 000 bytes in UTF-16
    s.rows.push_back({Cell::Str(longText), Cell::Str("尾")});
    // Row 0 holds the long text and rows 1 to 61999 the numbers, which stays under the 65536 rows
    // an xls sheet can have while still passing the DIFAT threshold.
    const int rows = 62000;
    for (int r = 1; r < rows; ++r)
        s.rows.push_back({Cell::Str("业主" + std::to_string(r)), Cell::Num(r), Cell::Num(r * 0.5), Cell::Num(-r),
                          Cell::Num(r + 1), Cell::Num(r + 2), Cell::Num(r + 3), Cell::Num(r + 4)});
    b.sheets.push_back(s);
    std::string bytes;
    // Built in memory first, only to prove that the size crosses the threshold of 109 * 128 * 512
    // = 7143424 bytes. Without this check a more compact output could stop exercising DIFAT
    // sectors unnoticed.
    ASSERT_TRUE(BuildXls(b, bytes).ok());
    // More than 109 FAT sectors of 128 entries each.
    ASSERT_GT(bytes.size(), size_t(109) * 128 * 512);

    QTemporaryDir dir;
    const QString path = Path(dir, "big.xls");
    ASSERT_TRUE(WriteXls(b, path.toStdString()).ok());
    QString msg;
    auto back = qvtest::ReadBackWithSoffice(path, &msg);
    ASSERT_TRUE(back.has_value()) << msg.toStdString();
    ASSERT_EQ(back->size(), size_t(rows));
    EXPECT_EQ((*back)[0][0].size(), 5000);
    EXPECT_EQ((*back)[0][1], "尾");
    // Expected values follow from the row number: the last row is r = 61999, whose column 7 is r +
    // 4 = 62003, and row 31000 has 31000 * 0.5 = 15500 in column 2.
    EXPECT_EQ((*back)[rows - 1][0], "业主61999");
    EXPECT_EQ((*back)[rows - 1][7], "62003");
    EXPECT_EQ((*back)[31000][2], "15500");
}

TEST(SpreadsheetWriters, LimitsAreRefusedWithAMessage) {
    Workbook b;
    Sheet s;
    // One row over the limit, each with a single cell, so that only the row count can be the
    // reason for the refusal.
    s.rows.resize(size_t(kXlsMaxRows) + 1, {Cell::Num(1)});
    b.sheets.push_back(s);
    std::string out;
    Status st = BuildXls(b, out);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.message().find("65536"), std::string::npos);

    Workbook t;
    Sheet wide;
    // Round parentheses matter here: they ask for a count of equal cells, one more than the
    // allowed columns, in a single row.
    wide.rows.push_back(std::vector<Cell>(size_t(kXlsMaxColumns) + 1, Cell::Num(1)));
    t.sheets.push_back(wide);
    EXPECT_FALSE(BuildXls(t, out).ok());

    Workbook longCell;
    Sheet one;
    one.rows.push_back({Cell::Str(std::string(size_t(kMaxCellChars) + 1, 'x'))});
    longCell.sheets.push_back(one);
    EXPECT_FALSE(BuildXls(longCell, out).ok());
    QTemporaryDir dir;
    const QString x = Path(dir, "long.xlsx");
    Status sx = WriteXlsx(longCell, x.toStdString());
    EXPECT_FALSE(sx.ok());
    EXPECT_FALSE(QFile::exists(x)) << "a refused write leaves no file";
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "and no temporary file";
}

TEST(SpreadsheetWriters, FailedWriteKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = Path(dir, "old.txt");
    {
        // The inner scope closes the file, so its content is on disk before the writers are
        // pointed at the same path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    Workbook b;  // no sheets: refused before anything is written
    EXPECT_FALSE(WriteXlsx(b, path.toStdString()).ok());
    EXPECT_FALSE(WriteXls(b, path.toStdString()).ok());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    // A folder that does not exist gives a readable reason.
    Status st = WriteDelimitedText(ThreeRowBook().sheets[0], (dir.path() + "/无此目录/x.txt").toStdString());
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.message().find("文件夹不存在"), std::string::npos) << st.message();
}

TEST(SpreadsheetWriters, SheetNamesExcelAccepts) {
    // Forbidden characters are dropped, not replaced. When nothing usable remains, as with an
    // empty name or bare apostrophes, the name becomes Sheet plus the zero-based index plus one,
    // so index 2 gives Sheet3.
    EXPECT_EQ(SafeSheetName("收据[2021]/明细:*?", 0), "收据2021明细");
    EXPECT_EQ(SafeSheetName("", 2), "Sheet3");
    EXPECT_EQ(SafeSheetName("''", 0), "Sheet1");
    std::string longName;
    for (int i = 0; i < 40; ++i) longName += "表";
    std::string cut;
    // The limit counts characters, not bytes: 31 of these take 93 bytes in UTF-8, so a cut at 31
    // bytes would fail here.
    for (int i = 0; i < 31; ++i) cut += "表";
    EXPECT_EQ(SafeSheetName(longName, 0), cut);
}

TEST(CompoundFile, HeaderDirectoryAndChains) {
    std::string out;
    ASSERT_TRUE(BuildCompoundFile({{"Workbook", std::string(100, 'x')}}, out).ok());
    ASSERT_EQ(out.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // Reads a little-endian 32-bit number, starting with the highest byte at offset 3.
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(out[at + static_cast<size_t>(i)]);
        return v;
    };
    // A 100-byte stream is padded to the 4096-byte cut-off: 8 data sectors, then the directory.
    EXPECT_EQ(u32(0x30), 8u);
    // The header fills the first 512 bytes, so sector n starts at 512 * (n + 1); the directory in
    // sector 8 is at byte 4608. Its entries are 128 bytes each, which puts entry 1 at dir + 128.
    const size_t dir = 512 * (8 + 1);
    EXPECT_EQ(out[dir + 66], 5);                 // root storage
    EXPECT_EQ(u32(dir + 76), 1u);                // its child is entry 1
    EXPECT_EQ(out[dir + 128 + 0], 'W');          // "Workbook" in UTF-16
    EXPECT_EQ(u32(dir + 128 + 116), 0u);         // starts in sector 0
    EXPECT_EQ(u32(dir + 128 + 120), 4096u);      // with the padded size
    // Header offset 0x4C holds the sector number of the first FAT sector. In the FAT, entry s
    // names the sector after s: 0 leads to 1 and so on up to 7, which holds the end-of-chain mark.
    const size_t fat = 512 * (u32(0x4C) + 1);
    for (uint32_t s = 0; s < 7; ++s) EXPECT_EQ(u32(fat + 4 * s), s + 1);
    EXPECT_EQ(u32(fat + 4 * 7), 0xFFFFFFFEu);
    // Header, 8 data sectors, one directory sector and one FAT sector: 11 * 512 = 5632 bytes.
    EXPECT_EQ(out.size(), size_t(512) * (1 + 8 + 1 + 1));

    EXPECT_FALSE(BuildCompoundFile({{"a/b", "x"}}, out).ok());
    // Stream names are compared without regard to case, so these two count as duplicates.
    EXPECT_FALSE(BuildCompoundFile({{"same", "x"}, {"SAME", "y"}}, out).ok());
}
