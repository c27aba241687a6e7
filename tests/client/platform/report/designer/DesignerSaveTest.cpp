// The designer's way to the file and the paper: a field dragged from the
// data tree into the master band reaches the preview, the saved file and a
// PDF export (read back with pdftotext); a failed save keeps the old file and
// the design; the entry point opens no designer on a template that does not
// load and asks about unsaved changes on closing.
#include <optional>

#include "tests/client/platform/report/designer/DesignerFixture.h"
#include "tests/support/client/LockedFolder.h"

using namespace qv;
using namespace qv::report;
using namespace qv::report::test;

namespace {

TEST_F(DesignerFixture, FieldDroppedIntoTheMasterBandReachesThePreviewTheFileAndThePdf) {
    // Printed once before the window opens: 500 must be absent here, or finding it later would not
    // prove that the dropped field brought it.
    ASSERT_TRUE(engine.prepare());
    ASSERT_FALSE(PageText(engine, 0).contains(QStringLiteral("500"))) << "the fixture shows the deposit already";
    Open();
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("报表设计 - Sample_Receipt.fr3"));
    qv::test::SaveShot(designer.get(), QStringLiteral("report_designer_bands"));

    // The master band is made higher through its caption and its height cell.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->bandCaptionRect(Band("MasterData1")).center());
    ASSERT_EQ(designer->design().selectedBand(), &designer->design().document().bands[Band("MasterData1")]);
    // Makes room for the drop, which lands 14.5 mm below the top of the band.
    EditProperty(QStringLiteral("height"), QStringLiteral("21"));
    ASSERT_TRUE(WaitFor([&] { return designer->design().document().bands[Band("MasterData1")].height == 21; }));
    // At takes its points from the canvas, so the canvas must have grown along with the document
    // before the drop is aimed.
    ASSERT_GE(canvas->bandBodyRect(Band("MasterData1")).height(), static_cast<int>(21 * canvas->pixelsPerMm()));

    DropField("frxDBDataset1", "by_t_yjamt", At("MasterData1", 20, 14.5));
    // Points into the design's document and is read until the end of the test, so nothing may add
    // or remove objects in between.
    const ReportObject* dropped = designer->design().selectedObject();
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->text, QStringLiteral("[frxDBDataset1.\"by_t_yjamt\"]"));
    EXPECT_EQ(dropped->font.family, QStringLiteral("Arial"));
    // A drop lands on a whole pixel, so the position is only near: at 4 px per mm half a pixel is
    // 0.125 mm.
    EXPECT_NEAR(dropped->left, 20, 0.3);
    EXPECT_NEAR(dropped->top, 14.5, 0.3);
    EXPECT_EQ(designer->design().document().bands[Band("MasterData1")].objects.back().name, dropped->name);
    EXPECT_TRUE(designer->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_EQ(FileBytes().contains("by_t_yjamt"), false) << "only the save writes the file";
    qv::test::SaveShot(designer.get(), QStringLiteral("report_designer_field_dropped"));

    // Preview from the designer, with a PDF written from the preview.
    const QString previewPdf = dir.filePath(QStringLiteral("preview.pdf"));
    QString previewText;
    bool previewed = false;
    // Armed before the key is sent, since the preview is modal. The handler reads the pages and
    // writes the PDF while the preview is open, then rejects it to let the designer go on.
    OnNextModalOf<ReportPreview>([&](ReportPreview* p) {
        previewText = engine.prepared().pageText(0);
        EXPECT_TRUE(p->exportTo(ReportPreview::ExportKind::Pdf, previewPdf).ok);
        qv::test::SaveShot(p, QStringLiteral("report_designer_preview"));
        previewed = true;
        p->reject();
    });
    Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return previewed; }));
    // Compares whole lines, so 1500 or 500.00 would not pass for 500.
    EXPECT_TRUE(previewText.split(QLatin1Char('\n')).contains(QStringLiteral("500"))) << previewText.toStdString();
    EXPECT_TRUE(PdfText(previewPdf).contains(QStringLiteral("500")));
    designer->activateWindow();  // back from the preview, as the window system does
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));

    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(designer->design().isModified());
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("报表设计 - Sample_Receipt.fr3"));
    // The preview's PDF went one folder up, so the template must stand alone here; a temporary or
    // backup file of the save would show.
    EXPECT_EQ(Entries(printDir), QStringList{QStringLiteral("Sample_Receipt.fr3")});

    // The file on disk, printed by an engine of its own.
    ReportEngine printing;
    // Shares the tables with the fixture but not the document: what it prints must have come
    // through the saved file.
    printing.bindTable(1, &master);
    printing.bindTable(2, &detail);
    ASSERT_TRUE(printing.loadFromFile(file, printDir).ok);
    const ReportObject* saved = printing.findObject(dropped->name);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(printing.document().bandOf(saved)->name, QStringLiteral("MasterData1"));
    EXPECT_EQ(printing.document().findBand(QStringLiteral("MasterData1"))->height, 21);
    ASSERT_TRUE(printing.prepare());
    EXPECT_TRUE(PageText(printing, 0).split(QLatin1Char('\n')).contains(QStringLiteral("500")));
    EXPECT_TRUE(PageText(printing, 0).contains(QStringLiteral("SK0077")));
    const QString pdf = dir.filePath(QStringLiteral("saved.pdf"));
    ASSERT_TRUE(ExportPdf(printing.prepared(), pdf).ok);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("500")));
    EXPECT_TRUE(text.contains(QStringLiteral("SK0077")));
}

// How a save is made to fail.
enum class SaveFault { ReadOnlyFolder, FileSizeLimit };

// googletest finds this by argument-dependent lookup and names the parameter with it in its
// messages.
void PrintTo(SaveFault f, std::ostream* os) { *os << (f == SaveFault::ReadOnlyFolder ? "read-only folder" : "file size limit"); }

class FailedSave : public DesignerFixture, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(FailedSave, KeepsTheOldFileWholeAndTheDesignOpen) {
    Open();
    DropField("frxDBDataset1", "xm_amt", At("MasterData1", 5, 2));
    ASSERT_TRUE(designer->design().isModified());
    const QByteArray old = FileBytes();
    // FileBytes is also empty when the file does not open, and comparing two empty results later
    // would prove nothing.
    ASSERT_FALSE(old.isEmpty());

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    std::optional<qv::test::LockedFolder> locked;
    // Undoes both kinds of fault, also the one not in use: an empty optional resets to nothing and
    // the limit goes back to its saved value.
    auto restore = [&] {
        locked.reset();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
    };
    if (GetParam() == SaveFault::ReadOnlyFolder) {
        locked.emplace(printDir);
        ASSERT_TRUE(locked->locked());
        // Proves that the lock really holds, since otherwise the save below would simply succeed.
        QFile probe(printDir + QStringLiteral("/probe"));
        ASSERT_FALSE(probe.open(QIODevice::WriteOnly)) << "the folder takes no new file";
    } else {
        // A file may not grow beyond 1 KB: the new file is cut off half-way.
        std::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the
        // process. Only the soft limit is lowered, so it can be raised again without privileges.
        rlimit small = saved;
        small.rlim_cur = 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    BoxAnswer box;
    box.expect();
    Key(Qt::Key_S, Qt::ControlModifier);
    // The result is kept and not asserted at once, so that restore runs even when no box came.
    const bool seen = WaitFor([&] { return box.seen; }, 5000);
    restore();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("模板保存失败"))) << box.text.toStdString();
    EXPECT_TRUE(designer->isVisible());
    EXPECT_TRUE(designer->design().isModified());
    EXPECT_TRUE(designer->windowTitle().endsWith(QStringLiteral(" *")));
    // A save that wrote straight over the template would have cut it short by now.
    EXPECT_EQ(FileBytes(), old);
    EXPECT_EQ(Entries(printDir), QStringList{QStringLiteral("Sample_Receipt.fr3")});

    // The kept design is saved once the folder takes it.
    designer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(designer->design().isModified());
    EXPECT_TRUE(FileBytes().contains("xm_amt"));
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedSave, ::testing::Values(SaveFault::ReadOnlyFolder, SaveFault::FileSizeLimit),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores only, so the
                             // texts of PrintTo cannot serve.
                             return info.param == SaveFault::ReadOnlyFolder ? "ReadOnlyFolder" : "FileSizeLimit";
                         });

TEST_F(DesignerFixture, DesignReportOpensOnTheFileAndAskedOnCloseLeavesUnsavedChangesOut) {
    bool opened = false, asked = false, previewHadBand = false;
    QString question;
    // Armed before DesignReport, which comes back only after the window has closed; the steps in
    // here therefore run inside that call.
    OnNextModalOf<ReportDesigner>([&](ReportDesigner* d) {
        opened = d->windowTitle() == QStringLiteral("报表设计 - Sample_Receipt.fr3");
        ASSERT_TRUE(d->design().addBand(BandType::ReportSummary));
        // A preview hands the design to the engine.
        OnNextModalOf<ReportPreview>([](ReportPreview* p) { p->reject(); });
        // Returns after the handler armed above has rejected the preview, so the engine can be
        // asked right away.
        d->preview();
        previewHadBand = engine.document().findBand(QStringLiteral("ReportSummary1")) != nullptr;
        auto* answer = new BoxAnswer;
        answer->expect(QMessageBox::No);
        // Escape is sent after this handler has returned. The answer lives on the heap to last
        // until then and is deleted once its results are copied out.
        QTimer::singleShot(0, d, [d, answer, &asked, &question] {
            QTest::keyClick(d, Qt::Key_Escape);
            asked = answer->seen;
            question = answer->text;
            delete answer;
        });
    });
    const QByteArray old = FileBytes();
    EXPECT_TRUE(DesignReport(nullptr, engine, file));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(previewHadBand);
    EXPECT_EQ(question, QStringLiteral("模板已修改，是否保存？"));
    EXPECT_EQ(FileBytes(), old);
    // The preview had put the band into the engine, so answering No has to take it out again as
    // well as spare the file.
    EXPECT_EQ(engine.document().findBand(QStringLiteral("ReportSummary1")), nullptr) << "the engine kept the unsaved band";
}

TEST_F(DesignerFixture, TemplateThatDoesNotLoadOpensNoDesigner) {
    const QString broken = printDir + QStringLiteral("/broken.fr3");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The band's tag is never closed, so the parser stumbles over the next tag.
    f.write("<?xml version=\"1.0\"?>\n<report version=\"1\">\n  <band type=\"MasterData\"\n</report>\n");
    f.close();
    ReportDocument expected;
    // Reading the file directly gives the status whose text the box must show word for word.
    const ReportStatus status = ReadTemplateFile(broken, printDir, expected);
    ASSERT_FALSE(status.ok);
    // Written out as bytes, the whole document can be compared after the refused call, not just a
    // few fields.
    const QByteArray before = WriteTemplate(engine.document());
    BoxAnswer box;
    box.expect();
    EXPECT_FALSE(DesignReport(nullptr, engine, broken));
    EXPECT_TRUE(box.seen);
    EXPECT_EQ(box.text, status.text());
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("模板第"))) << box.text.toStdString();
    EXPECT_EQ(WriteTemplate(engine.document()), before);
    EXPECT_EQ(engine.fileName(), file);
}

}  // namespace
