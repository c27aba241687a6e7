// The preview window over a batch of three sample receipts: navigation, zoom,
// find, page setup, export through its menu and printing through the test
// hook. Pictures of the window are saved when QV_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "client/platform/report/preview/PageSetupDialog.h"
#include "client/platform/report/preview/PreviewCanvas.h"
#include "client/platform/report/preview/ReportPreview.h"
#include "client/platform/report/preview/ReportPrinting.h"
#include "tests/client/platform/report/ReportFixtures.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WaitUntil.h"

using namespace qv;
using namespace qv::report;
using namespace qv::report::test;

namespace {

struct PreviewFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(engine.loadFromFile(QStringLiteral(QV_BIN_DIR "/Print_bak/Sample_Receipt.fr3"), QString()).ok);
        engine.bindTable(1, &master);
        engine.bindTable(2, &detail);
        const char* owners[] = {"张三", "李四", "王五"};
        const char* codes[] = {"SK0001", "SK0002", "SK0003"};
        for (int i = 0; i < 3; ++i) {
            Bill b;
            b.saleid = i + 1;
            b.billcode = codes[i];
            b.owner = owners[i];
            b.lines = {{"物业费", 3, 120, "一季度"}, {"水费", 12.5 + i, 3.2}, {"电费", 100, 0.6}};
            FillBill(b, master, detail);
            engine.setTitle(QStringLiteral("阳光物业收款收据"));
            ASSERT_TRUE(engine.prepare(i == 0 ? PrepareMode::New : PrepareMode::Append));
        }
        preview = std::make_unique<ReportPreview>(engine);
        preview->resize(1200, 800);
        preview->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
    }
    void TearDown() override { SetPrintTestOutput(QString()); }

    void Trigger(const char* action) {
        auto* a = preview->findChild<QAction*>(QLatin1String(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }

    QTemporaryDir dir;
    MemTable master, detail;
    ReportEngine engine;
    std::unique_ptr<ReportPreview> preview;
};

TEST_F(PreviewFixture, PagesAreNavigatedWithTheButtonsAndTheNumberBox) {
    EXPECT_EQ(preview->pageCount(), 3);
    EXPECT_EQ(preview->currentPage(), 0);
    EXPECT_TRUE(preview->statusText().startsWith(QStringLiteral("第 1 页 / 共 3 页"))) << preview->statusText().toStdString();
    preview->setZoomPercent(100);
    qv::test::SaveShot(preview.get(), QStringLiteral("report_preview_100"));
    Trigger("nextPage");
    EXPECT_EQ(preview->currentPage(), 1);
    Trigger("lastPage");
    EXPECT_EQ(preview->currentPage(), 2);
    Trigger("nextPage");  // stays on the last page
    EXPECT_EQ(preview->currentPage(), 2);
    Trigger("firstPage");
    EXPECT_EQ(preview->currentPage(), 0);
    auto* number = preview->findChild<QSpinBox*>(QStringLiteral("pageNumber"));
    ASSERT_NE(number, nullptr);
    number->setValue(2);
    EXPECT_EQ(preview->currentPage(), 1);
    // Scrolling by hand moves the current page too.
    auto* scroll = preview->findChild<QScrollArea*>(QStringLiteral("pages"));
    scroll->verticalScrollBar()->setValue(preview->canvas()->pageRect(2).top());
    EXPECT_EQ(preview->currentPage(), 2);
    EXPECT_EQ(number->value(), 3);
}

TEST_F(PreviewFixture, ZoomShowsThePaperAtItsSize) {
    preview->setZoomPercent(100);
    // 241 mm at 96 dpi.
    EXPECT_EQ(preview->canvas()->pageRect(0).width(), 911);
    Trigger("zoomIn");
    EXPECT_DOUBLE_EQ(preview->zoom(), 1.5);
    Trigger("zoomOut");
    Trigger("zoomOut");
    EXPECT_DOUBLE_EQ(preview->zoom(), 0.75);
    preview->setFit(ReportPreview::Fit::Page);
    auto* scroll = preview->findChild<QScrollArea*>(QStringLiteral("pages"));
    const QRect page = preview->canvas()->pageRect(0);
    EXPECT_LE(page.height(), scroll->viewport()->height());
    EXPECT_LE(page.width(), scroll->viewport()->width());
    preview->setFit(ReportPreview::Fit::Width);
    EXPECT_GT(preview->canvas()->pageRect(0).width(), scroll->viewport()->width() - 60);
    preview->setZoomPercent(200);
    preview->goToPage(1);
    qv::test::SaveShot(preview.get(), QStringLiteral("report_preview_200"));
}

TEST_F(PreviewFixture, FindGoesFromPlaceToPlaceAndSaysWhenThereIsNone) {
    EXPECT_TRUE(preview->findNext(QStringLiteral("李四")));
    EXPECT_EQ(preview->lastFound().page, 1);
    EXPECT_EQ(preview->currentPage(), 1);
    qv::test::SaveShot(preview.get(), QStringLiteral("report_preview_find"));
    // "sk000" in any letter case: the three receipt numbers in turn, then back to the first.
    std::vector<int> pages;
    preview->goToPage(0);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(preview->findNext(QStringLiteral("sk000")));
        pages.push_back(preview->lastFound().page);
    }
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_FALSE(preview->findNext(QStringLiteral("sk000"), true));
    EXPECT_FALSE(preview->findNext(QStringLiteral("赵六")));
    EXPECT_TRUE(preview->statusText().contains(QStringLiteral("未找到“赵六”"))) << preview->statusText().toStdString();
    // The same through the find bar: Ctrl+F opens it, Enter looks for the typed text.
    Trigger("find");
    auto* bar = preview->findChild<QWidget*>(QStringLiteral("findBar"));
    ASSERT_TRUE(bar && bar->isVisible());
    auto* edit = preview->findChild<QLineEdit*>(QStringLiteral("findText"));
    edit->setText(QStringLiteral("王五"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(preview->lastFound().page, 2);
    EXPECT_EQ(preview->currentPage(), 2);
    qv::test::SaveShot(preview.get(), QStringLiteral("report_preview_findbar"));
    preview->findChild<QPushButton*>(QStringLiteral("findClose"))->click();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(PreviewFixture, ExportsGoWhereTheChooserSaysWithoutAsking) {
    QStringList asked;
    preview->setFileChooser([&](ReportPreview::ExportKind, const QString& suggested) {
        asked << QFileInfo(suggested).fileName();
        return dir.filePath(asked.size() == 1 ? QStringLiteral("导出.pdf") : QStringLiteral("导出"));
    });
    Trigger("export_pdf");
    Trigger("export_jpg");  // no suffix given: the kind's own is added
    EXPECT_EQ(asked, (QStringList{QStringLiteral("收款收据样例.pdf"), QStringLiteral("收款收据样例.jpg")}));
    const QString text = RunTool(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("导出.pdf")), QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("SK0003"))) << text.toStdString();
    EXPECT_EQ(RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %h"), dir.filePath(QStringLiteral("导出.jpg"))}),
              QStringLiteral("JPEG 1587"));
    EXPECT_TRUE(preview->statusText().contains(QStringLiteral("已导出到 导出.jpg")));
}

// A file of that name is replaced only when the user says so, asked as the grid's export asks.
TEST_F(PreviewFixture, AnExportOverAFileThatExistsAsksBeforeReplacingIt) {
    const QString path = dir.filePath(QStringLiteral("SK0001.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("kept");
    }
    preview->setFileChooser([&](ReportPreview::ExportKind, const QString&) { return dir.filePath(QStringLiteral("SK0001")); });
    const auto content = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    BoxAnswer box;
    box.expect(QMessageBox::No);
    Trigger("export_pdf");
    EXPECT_TRUE(box.seen);
    EXPECT_EQ(box.text, QStringLiteral("文件名已存在，是否覆盖？"));
    EXPECT_EQ(content(), QByteArray("kept"));
    box.expect(QMessageBox::Yes);
    Trigger("export_pdf");
    EXPECT_TRUE(box.seen);
    EXPECT_TRUE(content().startsWith("%PDF"));
    EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).contains(QStringLiteral("SK0003")));
}

TEST_F(PreviewFixture, PrintingThroughTheTestHookWritesThePages) {
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    SetPrintTestOutput(out);
    Trigger("print");  // the dialog is skipped while the hook is set
    ASSERT_TRUE(QFile::exists(out));
    EXPECT_EQ(PrintTestJobs(), 1);
    const QString info = RunTool(QStringLiteral("pdfinfo"), {out});
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           3"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("683 x 397 pts"))) << info.toStdString();
    const QString page2 = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                                                QStringLiteral("2"), out, QStringLiteral("-")});
    EXPECT_TRUE(page2.contains(QStringLiteral("SK0002")));
    EXPECT_TRUE(page2.contains(QStringLiteral("李四")));
    EXPECT_FALSE(page2.contains(QStringLiteral("SK0001")));
    // Without the hook and without printers there is a clear message, not a crash.
    SetPrintTestOutput(QString());
    PrintOptions o;
    o.printerName = QStringLiteral("没有这台打印机");
    const ReportStatus s = PrintReport(engine.prepared(), o);
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.text().contains(QStringLiteral("没有这台打印机"))) << s.text().toStdString();
}

TEST_F(PreviewFixture, APrintLimitTurnsPrintOffOnceReached) {
    SetPrintTestOutput(dir.filePath(QStringLiteral("once.pdf")));
    preview->setMaxPrints(1);
    auto* print = preview->findChild<QAction*>(QStringLiteral("print"));
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->isEnabled());
    Trigger("print");
    EXPECT_EQ(preview->printCount(), 1);
    EXPECT_FALSE(print->isEnabled()) << "the one print allowed was made";
    const ReportStatus again = preview->printReport(false);  // the key or any other way in
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.text(), QStringLiteral("系统设置不允许重复打印！"));
    EXPECT_EQ(preview->printCount(), 1);
    EXPECT_EQ(PrintTestJobs(), 1);
}

// Under a limit an export is a copy as a print is: whichever comes first is the one allowed,
// and then both are off and refused.
TEST_F(PreviewFixture, UnderAPrintLimitAnExportIsThePrintAllowed) {
    struct Case {
        const char* first;
        int jobs;  // prints that reached the printer
    } cases[] = {{"export_pdf", 0}, {"print", 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.first);
        preview = std::make_unique<ReportPreview>(engine);
        SetPrintTestOutput(dir.filePath(QStringLiteral("limit.pdf")));
        const int jobsBefore = PrintTestJobs();
        preview->setFileChooser([&](ReportPreview::ExportKind, const QString&) { return dir.filePath(QStringLiteral("copy.pdf")); });
        preview->setMaxPrints(1);
        auto* print = preview->findChild<QAction*>(QStringLiteral("print"));
        auto* exportButton = preview->findChild<QWidget*>(QStringLiteral("export"));
        ASSERT_TRUE(print && exportButton);
        Trigger(k.first);
        EXPECT_EQ(preview->printCount(), 1);
        EXPECT_EQ(PrintTestJobs() - jobsBefore, k.jobs);
        EXPECT_FALSE(print->isEnabled());
        EXPECT_FALSE(exportButton->isEnabled());
        for (const ReportStatus& again : {preview->printReport(false),
                                          preview->exportTo(ReportPreview::ExportKind::Pdf, dir.filePath(QStringLiteral("again.pdf")))}) {
            EXPECT_FALSE(again.ok);
            EXPECT_EQ(again.text(), QStringLiteral("系统设置不允许重复打印！"));
        }
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("again.pdf"))));
        EXPECT_EQ(preview->printCount(), 1);
    }
    // Without a limit exports are no prints.
    preview = std::make_unique<ReportPreview>(engine);
    ASSERT_TRUE(preview->exportTo(ReportPreview::ExportKind::Pdf, dir.filePath(QStringLiteral("free.pdf"))).ok);
    EXPECT_EQ(preview->printCount(), 0);
}

// A document name given by the caller (the receipts' numbers) captions the window and names
// the export's file and its PDF title in place of the template's name.
TEST_F(PreviewFixture, TheCallersNameCaptionsThePreviewAndNamesTheExport) {
    QString asked;
    preview->setFileChooser([&](ReportPreview::ExportKind, const QString& suggested) {
        asked = QFileInfo(suggested).fileName();
        return dir.filePath(QStringLiteral("named.pdf"));
    });
    preview->setDocumentName(QStringLiteral("SK0003等3张收据"));
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("打印预览 - SK0003等3张收据"));
    Trigger("export_pdf");
    EXPECT_EQ(asked, QStringLiteral("SK0003等3张收据.pdf"));
    const QString info = RunTool(QStringLiteral("pdfinfo"), {dir.filePath(QStringLiteral("named.pdf"))});
    // The properties: the receipts as the title, the print style as the subject, the system as
    // author and maker, all in its own words.
    for (const QString& line :
         {QStringLiteral("Title:           SK0003等3张收据"), QStringLiteral("Subject:         ") + engine.document().name, QStringLiteral("Author:          Quorvel 物业收费收据管理系统"),
          QStringLiteral("Creator:         Quorvel 物业收费收据管理系统"),
          QStringLiteral("Producer:        Quorvel 物业收费收据管理系统")})
        EXPECT_TRUE(info.contains(line)) << line.toStdString() << "\n" << info.toStdString();
    EXPECT_FALSE(info.contains(QStringLiteral("QRV"))) << info.toStdString();
}

// Without a print system there is no printer at all: the message says so, as a sentence.
TEST_F(PreviewFixture, WithoutAnyPrinterThePrintSaysSo) {
    qputenv("CUPS_SERVER", dir.filePath(QStringLiteral("no-print-system.sock")).toLocal8Bit());
    SetPrintTestOutput(QString());
    const ReportStatus s = PrintReport(engine.prepared(), PrintOptions{});
    qunsetenv("CUPS_SERVER");
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.text(), QStringLiteral("没有可用的打印机。"));
}

TEST_F(PreviewFixture, PageSetupMovesThePagesToTheNewPaper) {
    // The dialog itself: a paper and the orientation give the sheet's size.
    PageSetupDialog dialog(engine.document().page);
    auto* paper = dialog.findChild<QComboBox*>(QStringLiteral("paper"));
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->currentText(), QStringLiteral("收据二等分"));  // 241 × 140 found by its size
    paper->setCurrentIndex(paper->findText(QStringLiteral("A5")));
    emit paper->activated(paper->currentIndex());
    dialog.findChild<QRadioButton*>(QStringLiteral("landscape"))->setChecked(true);
    dialog.findChild<QDoubleSpinBox*>(QStringLiteral("marginLeft"))->setValue(20);
    PageSettings s = dialog.settings();
    EXPECT_EQ(s.paperName, QStringLiteral("A5"));
    EXPECT_DOUBLE_EQ(s.width, 210);
    EXPECT_DOUBLE_EQ(s.height, 148);
    EXPECT_DOUBLE_EQ(s.marginLeft, 20);
    // The window opens the dialog from its button and applies what was accepted.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<PageSetupDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        qv::test::SaveShot(d, QStringLiteral("report_page_setup"));
        d->findChild<QDoubleSpinBox*>(QStringLiteral("marginLeft"))->setValue(20);
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    const double before = std::get<PText>(engine.prepared().pages[0].items[0]).rect.left();
    Trigger("pageSetup");
    EXPECT_DOUBLE_EQ(engine.prepared().pages[2].page.marginLeft, 20);
    EXPECT_DOUBLE_EQ(engine.document().page.marginLeft, 20);  // the next prepare uses it too
    EXPECT_DOUBLE_EQ(std::get<PText>(engine.prepared().pages[0].items[0]).rect.left(), before + 12);
}

}  // namespace
