// Exports read back by the tools people open them with: pdftotext, pdfinfo
// and pdffonts for PDF, ImageMagick's identify for JPEG, GIF and BMP.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "client/platform/report/ReportEngine.h"
#include "client/platform/report/ReportExport.h"
#include "tests/client/platform/report/ReportFixtures.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;
using namespace qv::report;
using namespace qv::report::test;

namespace {

// Brings text to one form before it is compared: compatibility characters become their plain ones,
// such as the full-width colon to ":", and runs of white space become one space. PdfText returns
// its text in this form, so an expected string with such characters must go through here too, or
// it is not found.
QString Nfkc(const QString& s) {
    return s.normalized(QString::NormalizationForm_KC).simplified();
}

// True when the parts occur in the text in this order.
bool InOrder(const QString& text, const QStringList& parts, QString* missing) {
    // Each search starts where the last hit left off, so a part that occurs only earlier in the
    // text counts as missing. Only the parts are normalized here; the caller passes text that
    // already is. On failure the first part not found is stored in its original spelling, and on
    // success the pointer's target stays untouched.
    qsizetype at = 0;
    for (const QString& p : parts) {
        const qsizetype i = text.indexOf(Nfkc(p), at);
        if (i < 0) {
            *missing = p;
            return false;
        }
        at = i + p.size();
    }
    return true;
}

// Loads a real receipt template and binds the two tables while they are still empty; PrepareBills
// fills them later. The engine is declared after the tables it is bound to, so it is destroyed
// before them.
struct ExportFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        engine.bindTable(1, &master);
        engine.bindTable(2, &detail);
        const ReportStatus s = engine.loadFromFile(QStringLiteral(QV_BIN_DIR "/Print_bak/Sample_Receipt.fr3"), QString());
        ASSERT_TRUE(s.ok) << s.text().toStdString();
    }

    // Prepares a batch through one pair of tables: each pass refills them with one bill and
    // prepares it at once. The first pass starts a new set of pages and the later ones append, so
    // filling all bills first would leave only the last one to print.
    void PrepareBills(int count) {
        for (int i = 0; i < count; ++i) {
            Bill b;
            b.saleid = i + 1;
            // The number is padded to four digits, so bill 1 becomes SK20240001. The codes are
            // kept for tests that look for them afterwards. The c_str() pointer serves this pass
            // only, since the next push_back may move the strings.
            codes.push_back(QStringLiteral("SK2024%1").arg(i + 1, 4, 10, QLatin1Char('0')).toStdString());
            b.billcode = codes.back().c_str();
            b.owner = i == 0 ? "张三" : i == 1 ? "李四" : "王五";
            // A line is item, quantity and price. The first bill has 1 × 100 and 100 × 0.6, so
            // 160.00 in total; the others have one line each, for example 2 × 100 for the second
            // bill.
            b.lines = {{i == 0 ? "物业费" : i == 1 ? "水费" : "停车费", double(i + 1), 100}};
            if (i == 0) b.lines.push_back({"电费", 100, 0.6});
            FillBill(b, master, detail);
            engine.setTitle(QStringLiteral("阳光物业收款收据"));
            ASSERT_TRUE(engine.prepare(i == 0 ? PrepareMode::New : PrepareMode::Append));
        }
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Page 0 reads the whole document; otherwise pages count from 1, and the same number as first
    // and last page limits the output to that page. The final "-" sends the text to standard
    // output. The check on the exit code is an EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    QString PdfText(const QString& file, int page = 0) {
        QStringList args{QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
        if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
        args << file << QStringLiteral("-");
        int rc = 0;
        const QString out = RunTool(QStringLiteral("pdftotext"), args, &rc);
        EXPECT_EQ(rc, 0) << "pdftotext failed";
        return Nfkc(out);
    }

    QTemporaryDir dir;
    MemTable master, detail;
    ReportEngine engine;
    std::vector<std::string> codes;
};

TEST_F(ExportFixture, PdfHoldsTheReceiptAsExtractableChineseText) {
    PrepareBills(1);
    const QString pdf = Path("收据.pdf");
    PdfExportOptions options;
    options.title = QStringLiteral("收款收据");
    const ReportStatus s = ExportPdf(engine.prepared(), pdf, options);
    ASSERT_TRUE(s.ok) << s.text().toStdString();
    QString missing;
    const QString text = PdfText(pdf);
    // The parts follow the receipt from top to bottom, so this checks the reading order as well as
    // the words. The digit boxes "1 6 0 0 0" spell 160.00 without its point.
    EXPECT_TRUE(InOrder(text,
                        {"阳光物业收款收据", "收据编号：SK20240001", "开单日期：2024-05-20", "业主：张三", "房号：A-1-101",
                         "序号 收费项目 起止日期 起数 止数 数量 单价 金额 说明",
                         "1 物业费 2024-05-01至2024-05-31 1 100.00 100.00",
                         "2 电费 2024-05-01至2024-05-31 100 0.60 60.00", "合计 人民币（大写）：壹佰陆拾元整 ¥160.00",
                         "佰万 拾万 万 仟 佰 拾 元 角 分", "1 6 0 0 0", "收款人：李收款 开单人：王开单"},
                        &missing))
        << "missing: " << missing.toStdString() << "\nin: " << text.toStdString();
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    // The properties name the system and the document in Chinese.
    for (const char* line : {"Pages:           1", "PDF version:     1.6", "Author:          Quorvel 物业收费收据管理系统",
                             "Creator:         Quorvel 物业收费收据管理系统", "Producer:        Quorvel 物业收费收据管理系统",
                             "Title:           收款收据"})
        EXPECT_TRUE(info.contains(QString::fromUtf8(line))) << line << "\n" << info.toStdString();
    // Converted to points, 241 / 25.4 × 72 is 683.1 and 140 / 25.4 × 72 is 396.9, both rounded to
    // whole points.
    EXPECT_TRUE(info.contains(QStringLiteral("683 x 397 pts"))) << info.toStdString();  // 241 × 140 mm
    // Every font is embedded.
    const QStringList fonts = RunTool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // The two heading lines of pdffonts are already cut off. An empty list has to fail here,
    // because the loop below would pass without checking anything.
    ASSERT_FALSE(fonts.isEmpty());
    // The three columns are embedded, subset and Unicode map. Whether a font is a subset does not
    // matter, but the map must be there for the text to be extracted.
    for (const QString& f : fonts)
        EXPECT_TRUE(f.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+yes\\s+")))) << f.toStdString();
}

TEST_F(ExportFixture, ABatchOfBillsGivesEachPageItsOwnBill) {
    PrepareBills(3);
    const QString pdf = Path("batch.pdf");
    ASSERT_TRUE(ExportPdf(engine.prepared(), pdf).ok);
    EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("Pages:           3")));
    const char* owners[] = {"张三", "李四", "王五"};
    const char* items[] = {"物业费", "水费", "停车费"};
    for (int p = 1; p <= 3; ++p) {
        const QString text = PdfText(pdf, p);
        // Compares each page with all three bills, nine pairs in total. A bill's code, owner and
        // first item must be on its own page and absent from the other two, so a page that mixes
        // bills fails as well as one that lacks its own.
        for (int other = 1; other <= 3; ++other) {
            const bool own = other == p;
            EXPECT_EQ(text.contains(QString::fromStdString(codes[static_cast<size_t>(other - 1)])), own) << p << "/" << other;
            EXPECT_EQ(text.contains(Nfkc(QStringLiteral("业主：") + QString::fromUtf8(owners[other - 1]))), own) << p;
            EXPECT_EQ(text.contains(QStringLiteral("1 ") + QString::fromUtf8(items[other - 1])), own) << p << "/" << other;
        }
        // Only the first bill has a second line.
        EXPECT_EQ(text.contains(QStringLiteral("2 电费")), p == 1);
    }
}

// A receipt longer than a page: every page says whose receipt it is and which of its pages,
// the column header comes again above the lines, and the totals come once, at the end. The next receipt of the
// batch counts its own pages.
TEST_F(ExportFixture, ALongReceiptNamesItsReceiptOnEveryPage) {
    Bill longBill;
    longBill.billcode = "SK2024LONG";
    longBill.owner = "赵六";
    longBill.houseNo = "B-2-202";
    // Forty equal lines of 1 × 10 add up to the 400.00 checked at the end.
    for (int i = 0; i < 40; ++i) longBill.lines.push_back({"物业费", 1, 10});
    FillBill(longBill, master, detail);
    ASSERT_TRUE(engine.prepare(PrepareMode::New));
    // Read before the second receipt is appended, while the count covers the long one alone. How
    // many pages it takes depends on the template, so the test measures it and only insists on
    // more than one.
    const int longPages = engine.prepared().pageCount();
    ASSERT_GT(longPages, 1);
    Bill shortBill;
    shortBill.saleid = 2;
    shortBill.billcode = "SK2024SHORT";
    shortBill.owner = "钱七";
    shortBill.lines = {{"水费", 2, 3}};
    FillBill(shortBill, master, detail);
    ASSERT_TRUE(engine.prepare(PrepareMode::Append));
    ASSERT_EQ(engine.prepared().pageCount(), longPages + 1);
    const QString pdf = Path("long.pdf");
    ASSERT_TRUE(ExportPdf(engine.prepared(), pdf).ok);

    int lines = 0;
    for (int p = 1; p <= longPages + 1; ++p) {
        const QString text = PdfText(pdf, p);
        // True on the pages of the long receipt; the one page after them belongs to the short one.
        const bool first = p <= longPages;
        const QStringList identity = first ? QStringList{"收据编号：SK2024LONG", "开单日期：2024-05-20", "业主：赵六", "房号：B-2-202"}
                                           : QStringList{"收据编号：SK2024SHORT", "开单日期：2024-05-20", "业主：钱七", "房号：A-1-101"};
        for (const QString& part : identity) EXPECT_TRUE(text.contains(Nfkc(part))) << "page " << p << " lacks " << part.toStdString();
        // Numbering starts again with each receipt. If the long one took 3 pages, page 4 of the
        // PDF would still read page 1 of 1.
        const QString pageNo = first ? QStringLiteral("第%1页 共%2页").arg(p).arg(longPages) : QStringLiteral("第1页 共1页");
        EXPECT_TRUE(text.contains(Nfkc(pageNo))) << "page " << p << " lacks " << pageNo.toStdString() << "\n" << text.toStdString();
        // The spaces around the item make the count hit whole cells of the line table. The short
        // receipt is known to have one line, so its page is not counted.
        const int onPage = first ? static_cast<int>(text.count(QStringLiteral(" 物业费 "))) : 1;
        // The last page of the long receipt may hold nothing but totals, and then no column header
        // is required.
        if (onPage > 0) {
            EXPECT_TRUE(text.contains(QStringLiteral("序号 收费项目 起止日期"))) << p;
        }
        EXPECT_FALSE(text.contains(QString::fromLatin1(first ? "SK2024SHORT" : "SK2024LONG"))) << p;
        // Two pages close a receipt: the last one of the long receipt and the single one of the
        // short. Totals and signatures must be on these and on no other page.
        const bool last = p == longPages || p == longPages + 1;
        EXPECT_EQ(text.contains(Nfkc(QStringLiteral("人民币（大写）："))), last) << p;
        EXPECT_EQ(text.contains(Nfkc(QStringLiteral("收款人：李收款"))), last) << p;
        if (first) lines += onPage;
    }
    // The sum over the long receipt's pages shows that no line was lost or repeated at a page
    // break.
    EXPECT_EQ(lines, 40) << "every line printed once";
    EXPECT_TRUE(PdfText(pdf, longPages).contains(Nfkc(QStringLiteral("合计 人民币（大写）：肆佰元整 ¥400.00"))));
}

TEST_F(ExportFixture, PicturesOpenWithTheExpectedSize) {
    PrepareBills(3);
    struct Case {
        ImageFormat format;
        const char* file;
        // The format name as identify prints it for %m, which for the bitmap is BMP3.
        const char* magick;
    };
    // 241 × 140 mm at 96 dpi: 911 × 529 pixels a page; three pages one below the other.
    for (const Case& c : {Case{ImageFormat::Jpeg, "收据.jpg", "JPEG"}, Case{ImageFormat::Bmp, "收据.bmp", "BMP3"},
                          Case{ImageFormat::Gif, "收据.gif", "GIF"}}) {
        ImageExportOptions o;
        o.format = c.format;
        QStringList written;
        const ReportStatus s = ExportImages(engine.prepared(), Path(c.file), o, {}, &written);
        ASSERT_TRUE(s.ok) << c.file << ": " << s.text().toStdString();
        // With all pages in one picture, the file has exactly the name asked for, without a page
        // number.
        EXPECT_EQ(written, QStringList{Path(c.file)});
        int rc = 0;
        const QString id = RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), Path(c.file)}, &rc);
        EXPECT_EQ(rc, 0) << c.file;
        // The height is three pages of 529 pixels, 1587, and the width stays that of one page.
        EXPECT_EQ(id.trimmed(), QStringLiteral("%1 911 1587").arg(QLatin1String(c.magick))) << c.file;
    }
    // One file a page, at another resolution; the GIF keeps the receipt's dark text.
    ImageExportOptions o;
    o.format = ImageFormat::Gif;
    o.separatePages = true;
    // At 150 dpi a page is 241 / 25.4 × 150 = 1423 by 140 / 25.4 × 150 = 827 pixels.
    o.dpi = 150;
    QStringList written;
    ASSERT_TRUE(ExportImages(engine.prepared(), Path("页.gif"), o, {}, &written).ok);
    // The page number goes in front of the extension and counts from 1.
    ASSERT_EQ(written, (QStringList{Path("页_1.gif"), Path("页_2.gif"), Path("页_3.gif")}));
    for (const QString& f : written)
        EXPECT_EQ(RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), f}).trimmed(),
                  QStringLiteral("GIF 1423 827"));
    const QImage gif(written[0]);
    // Looks at every second pixel in both directions, a quarter of the picture, and counts the
    // dark ones. A palette that turned the text pale would leave too few.
    int dark = 0;
    for (int y = 0; y < gif.height(); y += 2)
        for (int x = 0; x < gif.width(); x += 2) dark += qGray(gif.pixel(x, y)) < 80;
    EXPECT_GT(dark, 500);
}

TEST_F(ExportFixture, ACancelledExportLeavesTheEarlierFile) {
    PrepareBills(3);
    const QString pdf = Path("old.pdf");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    std::vector<int> seen;
    const ReportStatus s = ExportPdf(engine.prepared(), pdf, {}, [&](int done, int total) {
        // Packs both numbers into one: 13 is page 1 of 3, and 23 is page 2 of 3. The callback
        // returns false at page 2, so the export must stop there and 33 must not appear.
        seen.push_back(done * 10 + total);
        return done < 2;
    });
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(seen, (std::vector<int>{13, 23}));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier"));
    // Without a cancel the file is replaced, without any question.
    ASSERT_TRUE(ExportPdf(engine.prepared(), pdf).ok);
    // This handle was opened before the export put a new file in place, so the path is opened
    // again to read the new content.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF-1.6"));
}

// A file cut off half-way (a full disk, a file size limit) never replaces the
// earlier file, and the export says it failed.
TEST_F(ExportFixture, AnExportCutOffKeepsTheEarlierFile) {
    PrepareBills(3);
    struct Case {
        const char* name;
        // Each export takes only the target path, so the same steps can run for all formats.
        std::function<ReportStatus(const QString&)> run;
    };
    const std::vector<Case> cases = {
        {"old.pdf", [&](const QString& p) { return ExportPdf(engine.prepared(), p); }},
        {"old.jpg", [&](const QString& p) { return ExportImages(engine.prepared(), p, {}); }},
        {"old.bmp", [&](const QString& p) {
             ImageExportOptions o;
             o.format = ImageFormat::Bmp;
             return ExportImages(engine.prepared(), p, o);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(c.name);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }
        // A write past the size limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored, the write fails with an error instead, and the export has to notice it.
        // Only the soft limit is lowered, to 1024 bytes, so that it can be raised again
        // afterwards.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const ReportStatus s = c.run(path);
        // The limit holds for the whole process, so it is lifted before anything else is written,
        // and only then does the signal get its default action back.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
        EXPECT_FALSE(s.ok);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("earlier"));
        // The filter keeps every name that contains the target's name, so a temporary file such as
        // the target plus a suffix would make the count 2.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QString::fromUtf8(c.name)).size(), 1)
            << "no temporary file is left behind";
    }
}

}  // namespace
