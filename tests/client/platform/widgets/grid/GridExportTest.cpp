// Grid export: each format for a three-row grid, read back by LibreOffice for
// the workbooks; ticked rows only; groups expanded; the command's dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridExport.h"
#include "client/platform/spreadsheet/SheetReader.h"
#include "tests/client/platform/widgets/grid/GridFixture.h"
#include "tests/support/client/SofficeCsv.h"

using namespace qv;

namespace {

// Exports small grids to files in a temporary folder and compares what was written with the cells
// the grid shows. The fixture cuts the table to three lines and the grid to six columns, so the
// expected text can be written out in full. WriteGridExport() is tested directly for the formats,
// the ticked rows and the groups. ExportGridData() is then run with scripted prompts in place of
// dialogs, which record what was asked and said.
struct ThreeRows : ::testing::Test {
    gridtest::GridWithTable f;
    QTemporaryDir dir;
    void SetUp() override {
        gridtest::LoadLines(f.table, {gridtest::kLines[0], gridtest::kLines[1], gridtest::kLines[2]});
        auto cols = gridtest::LineColumns();
        cols.resize(6);  // 门牌号 业主姓名 收费类型 金额 开单日期 已审核
        f.grid->setColumns(cols);
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

// The file's text with its byte-order mark, if any.
QString ReadUtf8(const QString& p) {
    QFile f(p);
    // A file that cannot be opened gives an empty text, so the caller's comparison fails with a
    // readable difference.
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    QString s = QString::fromUtf8(b);
    // fromUtf8() drops a leading byte-order mark, so it is put back. Without this a file with the
    // mark and one without it would compare equal.
    if (b.startsWith("\xEF\xBB\xBF") && !s.startsWith(QChar(0xFEFF))) s.prepend(QChar(0xFEFF));
    return s;
}

// Rows end in CR LF, and the total row is filled up to six fields like the others. Its amount is
// 120.50 + 80.00 + 200.25 = 400.75.
const char* kThreeRowText =
    "\xEF\xBB\xBF"
    "门牌号,业主姓名,收费类型,金额,开单日期,已审核\r\n"
    "0101,张三,周期性收费,120.50,2021-06-01,是\r\n"
    "0102,李四,计量性收费,80.00,2021-06-02,否\r\n"
    "0103,王五,周期性收费,200.25,2021-05-30,是\r\n"
    "合计,,,400.75,,\r\n";

}  // namespace

TEST_F(ThreeRows, TextAndHtmlHoldTheGridsCells) {
    ASSERT_TRUE(WriteGridExport(*f.grid, ExportFormat::Text, path("a.txt"), false, "业主目录").ok());
    QFile t(path("a.txt"));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    // Compares the raw bytes, so the byte-order mark and the line ends are checked too.
    EXPECT_EQ(t.readAll().toStdString(), kThreeRowText);

    ASSERT_TRUE(WriteGridExport(*f.grid, ExportFormat::Html, path("a.html"), false, "业主目录").ok());
    const QString html = ReadUtf8(path("a.html"));
    EXPECT_NE(html.indexOf("<title>业主目录</title>"), -1);
    EXPECT_NE(html.indexOf("<td>0102</td><td>李四</td><td>计量性收费</td><td class=\"n\">80.00</td><td>2021-06-02</td><td>否</td>"), -1)
        << html.toStdString();
    EXPECT_NE(html.indexOf("<td class=\"b\">合计</td>"), -1);
}

// Every workbook format shows the check-box column (as the owner directory's 停用标志)
// as TRUE and FALSE.
TEST_F(ThreeRows, WorkbooksOpenInLibreOfficeWithTheSameCells) {
    if (!qvtest::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
    struct Case {
        ExportFormat format;
        const char* file;
        const char* filter;
    } cases[] = {
        {ExportFormat::Xlsx, "业主目录.xlsx", ""},
        {ExportFormat::Xls, "业主目录.xls", ""},
        {ExportFormat::Xml, "业主目录.xml", "MS Excel 2003 XML"},
    };
    // The mark takes three bytes in UTF-8, so adding 3 to the pointer skips exactly that.
    QString expected = QString::fromUtf8(kThreeRowText + 3);  // without the byte-order mark
    // The check box is the last column, so matching it together with the line end changes nothing
    // else: 是 becomes TRUE and 否 becomes FALSE, while the heading and the total row stay as they
    // are.
    expected.replace(",是\r\n", ",TRUE\r\n").replace(",否\r\n", ",FALSE\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(WriteGridExport(*f.grid, c.format, path(c.file), false, "业主目录").ok());
        QString msg;
        auto rows = qvtest::ReadBackWithSoffice(path(c.file), &msg, QString::fromUtf8(c.filter));
        ASSERT_TRUE(rows.has_value()) << msg.toStdString();
        QStringList got;
        // Taken as a copy because rows that come back short are filled up to six cells. The total
        // row ends in empty cells, which a reader may leave out.
        for (QStringList r : *rows) {
            while (r.size() < 6) r << "";
            got << r.join(",");
        }
        // join() puts line ends between rows but not after the last one, so one is added to match
        // the expected text.
        EXPECT_EQ(got.join("\r\n").toStdString() + "\r\n", expected.toStdString());
    }
}

// What the import reads from an exported workbook does not depend on its format:
// the check-box column comes back as booleans from both.
TEST_F(ThreeRows, OurReaderReadsBothWorkbookFormatsAlike) {
    std::vector<std::vector<std::string>> texts[2];
    const std::pair<ExportFormat, const char*> files[] = {{ExportFormat::Xlsx, "a.xlsx"}, {ExportFormat::Xls, "a.xls"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i].second);
        ASSERT_TRUE(WriteGridExport(*f.grid, files[i].first, path(files[i].second), false, "").ok());
        const sheet::ReadResult r = sheet::ReadWorkbook(path(files[i].second).toStdString());
        ASSERT_TRUE(sheet::IsRead(r)) << std::get<sheet::ReadFailure>(r).reason;
        const sheet::Sheet& sh = std::get<sheet::Workbook>(r).sheets.at(0);
        // The heading, three lines and the total.
        ASSERT_EQ(sh.rows.size(), 5u);
        for (const sheet::Row& row : sh.rows) {
            std::vector<std::string> line;
            for (const sheet::Cell& c : row) line.push_back(sheet::CellText(c));
            texts[i].push_back(line);
        }
        // Rows 1 to 3 are the data rows. The kind is checked apart from the text, since a cell
        // holding the word TRUE as text would give the same string.
        for (size_t row = 1; row <= 3; ++row) EXPECT_EQ(sh.rows[row][5].kind, sheet::CellKind::Boolean) << row;
        EXPECT_EQ(texts[i][1][5] + texts[i][2][5] + texts[i][3][5], "TRUEFALSETRUE");
    }
    EXPECT_EQ(texts[1], texts[0]);
}

TEST_F(ThreeRows, WithCheckBoxesOnlyTheTickedRowsAndTheirTotal) {
    f.grid->setCheckBoxSelection(true);
    f.grid->selectRow(0);
    f.grid->selectRow(2);
    // The fourth argument limits the export to ticked rows. The total follows that choice: 120.50
    // + 200.25 = 320.75, not the 400.75 of the whole grid.
    ASSERT_TRUE(WriteGridExport(*f.grid, ExportFormat::Text, path("t.txt"), true, "").ok());
    EXPECT_EQ(ReadUtf8(path("t.txt")).toStdString(),
              "\xEF\xBB\xBF"
              "门牌号,业主姓名,收费类型,金额,开单日期,已审核\r\n"
              "0101,张三,周期性收费,120.50,2021-06-01,是\r\n"
              "0103,王五,周期性收费,200.25,2021-05-30,是\r\n"
              "合计,,,320.75,,\r\n");
}

TEST(GridExportGroups, GroupsAreWrittenExpandedWithTheirSummaries) {
    gridtest::GridWithTable f;
    auto cols = gridtest::LineColumns();
    cols.resize(4);
    f.grid->setColumns(cols);
    f.grid->setGroupColumn(2);
    // Collapsed on purpose: the lines must appear in the file although the grid is not showing
    // them.
    f.grid->collapseAll();
    QTemporaryDir dir;
    const QString p = dir.filePath("g.txt");
    ASSERT_TRUE(WriteGridExport(*f.grid, ExportFormat::Text, p, false, "").ok());
    // Each group's sum stands on its heading row, for example 120.50 + 200.25 + 9.75 = 330.50. The
    // three sums 330.50, 140.00 and 15.00 make the 485.50 of the total.
    EXPECT_EQ(ReadUtf8(p).toStdString(),
              "\xEF\xBB\xBF"
              "门牌号,业主姓名,收费类型,金额\r\n"
              "收费类型：周期性收费,,,330.50\r\n"
              "0101,张三,周期性收费,120.50\r\n"
              "0103,王五,周期性收费,200.25\r\n"
              "0106,孙八,周期性收费,9.75\r\n"
              "小计,,,\r\n"
              "收费类型：计量性收费,,,140.00\r\n"
              "0102,李四,计量性收费,80.00\r\n"
              "0105,钱七,计量性收费,60.00\r\n"
              "小计,,,\r\n"
              "收费类型：一次性收费,,,15.00\r\n"
              "0104,赵六,一次性收费,15.00\r\n"
              "小计,,,\r\n"
              "合计,,,485.50\r\n");
}

namespace {

struct FakePrompts {
    int asked = 0, overwriteAsked = 0;
    QString defaultName, chosen, info, error;
    int entry = 1;
    bool accept = true, overwrite = false;
    // The functions keep a pointer to this object, so it must outlive the export call. They read
    // the fields when called, which lets a test change an answer between two exports.
    ExportPrompts prompts() {
        ExportPrompts p;
        // Returning false stands for a cancelled dialog, whatever file and entry were filled in.
        p.askFile = [this](const QString& name, QString& out, int& e) {
            ++asked;
            defaultName = name;
            out = chosen;
            e = entry;
            return accept;
        };
        p.confirmOverwrite = [this](const QString&) {
            ++overwriteAsked;
            return overwrite;
        };
        p.showInfo = [this](const QString& t) { info = t; };
        p.showError = [this](const QString& t) { error = t; };
        return p;
    }
};

}  // namespace

TEST(ExportGridData, TheCommandsDialogsAndMessages) {
    gridtest::GridWithTable f;
    QWidget window;
    window.setWindowTitle("业主目录");
    QTemporaryDir dir;
    FakePrompts fp;

    // An empty grid: nothing at all.
    gridtest::EmptyLineGrid empty;
    ExportGridData(&window, &empty.grid, fp.prompts());
    EXPECT_EQ(fp.asked, 0);
    EXPECT_TRUE(fp.info.isEmpty());

    // Cancelled: nothing written.
    fp.accept = false;
    ExportGridData(&window, f.grid.get(), fp.prompts());
    EXPECT_EQ(fp.asked, 1);
    // The suggested name is the window's title, an underscore and fourteen digits.
    EXPECT_TRUE(QRegularExpression("^业主目录_\\d{14}$").match(fp.defaultName).hasMatch()) << fp.defaultName.toStdString();
    EXPECT_TRUE(fp.info.isEmpty());

    // Chosen without an extension, text entry: written as .txt, then the success text.
    fp.accept = true;
    // The blanks around the path are part of the test: the file is expected under the name without
    // them, with .txt added for entry 3.
    fp.chosen = "  " + dir.filePath("业主目录_20210626140309") + " ";
    fp.entry = 3;
    ExportGridData(&window, f.grid.get(), fp.prompts());
    const QString txt = dir.filePath("业主目录_20210626140309.txt");
    ASSERT_TRUE(QFile::exists(txt));
    EXPECT_EQ(fp.info.toStdString(), ("导出成功！已保存到本机电脑上：" + txt).toStdString());
    EXPECT_EQ(fp.overwriteAsked, 0);

    // The same name again, declined: the file stays as it was and nothing is said.
    {
        // The inner block closes the file, so its text is on disk before the next export looks at
        // it.
        QFile old(txt);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    fp.info.clear();
    ExportGridData(&window, f.grid.get(), fp.prompts());
    // The chosen name still has no extension, so the question can come up only if .txt is added
    // before the check for an existing file.
    EXPECT_EQ(fp.overwriteAsked, 1);
    EXPECT_EQ(ReadUtf8(txt).toStdString(), "old");
    EXPECT_TRUE(fp.info.isEmpty());
    fp.overwrite = true;
    ExportGridData(&window, f.grid.get(), fp.prompts());
    EXPECT_NE(ReadUtf8(txt).indexOf("孙八"), -1);
    EXPECT_FALSE(fp.info.isEmpty());

    // Every entry writes its own format.
    const char* exts[] = {"xlsx", "xls", "txt", "html", "xml"};
    // Entries count from 1 and the array from 0, hence e - 1: entry 4 must produce a file ending
    // in html.
    for (int e = 1; e <= 5; ++e) {
        fp.entry = e;
        fp.chosen = dir.filePath(QStringLiteral("格式%1").arg(e));
        // With no window there is no title to take, so the suggested name loses its first part and
        // the underscore.
        ExportGridData(nullptr, f.grid.get(), fp.prompts());
        EXPECT_TRUE(QFile::exists(fp.chosen + "." + exts[e - 1])) << e;
    }
    EXPECT_TRUE(QRegularExpression("^\\d{14}$").match(fp.defaultName).hasMatch()) << "no caption source: the digits alone";
    QFile xls(dir.filePath("格式2.xls"));
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    EXPECT_EQ(xls.read(4), QByteArray("\xD0\xCF\x11\xE0", 4));
    QFile xlsx(dir.filePath("格式1.xlsx"));
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    // An xlsx file is a ZIP package and starts with PK. The first bytes are checked because the
    // extension alone does not show which format was written.
    EXPECT_EQ(xlsx.read(2), QByteArray("PK"));

    // A folder that does not exist: a message that says so, not a success.
    fp.info.clear();
    fp.entry = 1;
    fp.chosen = dir.filePath("无此目录/x");
    ExportGridData(&window, f.grid.get(), fp.prompts());
    EXPECT_TRUE(fp.info.isEmpty());
    EXPECT_TRUE(fp.error.startsWith("导出失败：")) << fp.error.toStdString();

    // Rows with check boxes but none ticked: asked to tick first, no dialog.
    f.grid->setCheckBoxSelection(true);
    f.grid->clearSelection();
    // The dialog count must not move from here, since the request to tick rows comes before any
    // file is asked for. The empty grid at the start stopped as early but without a message.
    const int before = fp.asked;
    ExportGridData(&window, f.grid.get(), fp.prompts());
    EXPECT_EQ(fp.asked, before);
    EXPECT_EQ(fp.info.toStdString(), "请先勾选需要导出的数据行！");
}
