// The designer window on the sample receipt over fixture print tables,
// driven by mouse and keys: a field dragged from the data tree into the
// master band reaches the preview, the saved file and a PDF export; objects
// are placed, moved, resized, copied and deleted; the property list refuses
// values out of range; a failed save keeps the old file and the design.
// Pictures of the window are saved when QV_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QRadioButton>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/resource.h>

#include "client/platform/report/ReportExport.h"
#include "client/platform/report/designer/DesignCanvas.h"
#include "client/platform/report/designer/DesignerPanels.h"
#include "client/platform/report/designer/PropertyPanel.h"
#include "client/platform/report/designer/ReportDesigner.h"
#include "client/platform/report/preview/PageSetupDialog.h"
#include "client/platform/report/preview/ReportPreview.h"
#include "tests/client/platform/report/ReportFixtures.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using namespace qv::report;
using namespace qv::report::test;

namespace {

// Calls `handle` once with the next modal window of type T (the test drives
// the designer, which is modal itself, so a plain "next modal" would be it).
template <class T>
void OnNextModalOf(std::function<void(T*)> handle) {
    // The interval lets the event loop of whichever window is open do the polling, so the handler
    // runs from within that window's loop.
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        // The cast passes over modal windows of other types, so the timer ticks on under the
        // designer until the wanted window is on top.
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            // Deletion is put off until control is back in the event loop, which keeps the
            // captured handler alive while it runs.
            timer->deleteLater();
            handle(w);
        }
    });
    timer->start();
}

QString PdfText(const QString& file) {
    int rc = -1;
    // Needs pdftotext on the machine; a failing tool is reported through its exit code, and
    // whatever text came is still returned.
    const QString out = RunTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}, &rc);
    EXPECT_EQ(rc, 0) << "pdftotext failed";
    return out;
}

// Subfolders are not listed, so a comparison with one name says that this is the only file.
QStringList Entries(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System); }

// The tests share one order: SetUp loads the engine, the body calls Open or DesignReport, and
// TearDown copes with a designer that was never made.
struct DesignerFixture : ::testing::Test {
    void SetUp() override {
        // A fatal failure in SetUp skips the test's body but not TearDown, which is why that one
        // checks the designer before using it.
        ASSERT_TRUE(dir.isValid());
        printDir = dir.filePath(QStringLiteral("Print"));
        ASSERT_TRUE(QDir().mkpath(printDir));
        file = printDir + QStringLiteral("/Sample_Receipt.fr3");
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BIN_DIR "/Print_bak/Sample_Receipt.fr3"), file));
        // The copied file inherits the permissions of its source, and a read-only source would
        // make an ordinary save fail.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        Bill bill;
        bill.billcode = "SK0077";
        bill.owner = "赵六";
        bill.lines = {{"物业费", 3, 120, "一季度"}, {"水费", 12.5, 3.2}};
        FillBill(bill, master, detail);
        engine.bindTable(1, &master);
        engine.bindTable(2, &detail);
        ASSERT_TRUE(engine.loadFromFile(file, printDir).ok);
    }
    void TearDown() override {
        if (designer) designer->hide();
        // Runs while the temporary folder still exists; without the write bit its contents could
        // not be deleted afterwards.
        QFile::setPermissions(printDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void Open() {
        // The designer is built on the fixture's engine, so tests can look at the engine for what
        // the preview handed over.
        designer = std::make_unique<ReportDesigner>(engine);
        designer->resize(1400, 860);
        designer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
        designer->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
        // Null until this point. The pointer is borrowed from the designer and lasts no longer
        // than it does.
        canvas = designer->canvas();
    }

    // Gives the index that both the document's bands and the canvas rectangles go by. An unknown
    // name records a failure and gives -1.
    int Band(const char* name) const {
        const auto& bands = designer->design().document().bands;
        for (int i = 0; i < static_cast<int>(bands.size()); ++i)
            if (bands[i].name == QLatin1String(name)) return i;
        ADD_FAILURE() << "no band " << name;
        return -1;
    }
    const ReportObject* Object(const char* name) const { return designer->design().document().findObject(QString::fromUtf8(name)); }
    // A point of the canvas at band-relative millimetres.
    QPoint At(const char* band, double xMm, double yMm) const {
        // The rectangle is asked for at each call, because a changed band height moves what lies
        // below. With a body top of 60 px and 4 px per mm, 14.5 mm gives 60 + 58 = 118.
        const QRect body = canvas->bandBodyRect(Band(band));
        const double ppm = canvas->pixelsPerMm();
        const double x0 = body.left() + designer->design().document().page.marginLeft * ppm;
        return QPoint(static_cast<int>(x0 + xMm * ppm + 0.5), static_cast<int>(body.top() + yMm * ppm + 0.5));
    }
    QPoint CenterOf(const char* name) const {
        // The canvas knows objects by band and position, not by name, so the loops turn the found
        // address back into that pair of indexes.
        const ReportObject* o = Object(name);
        const auto& bands = designer->design().document().bands;
        for (int b = 0; b < static_cast<int>(bands.size()); ++b)
            for (int k = 0; k < static_cast<int>(bands[b].objects.size()); ++k)
                if (&bands[b].objects[k] == o) return canvas->objectRect(b, k).center();
        ADD_FAILURE() << "no object " << name;
        return {};
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Shortcuts and plain keys take the same way as from a keyboard, through the focus widget.
        // The designer gets them when nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : designer.get(),
                        static_cast<Qt::Key>(key), mods);
    }
    // Drags a field of the data tree and drops it on the canvas.
    void DropField(const char* dataSet, const char* field, QPoint at) {
        QTreeWidgetItem* item = designer->dataTree()->fieldItem(QLatin1String(dataSet), QLatin1String(field));
        ASSERT_NE(item, nullptr) << field;
        // The tree makes the same mime data as for a real drag, but no drag loop is started, which
        // would wait for a real mouse.
        std::unique_ptr<QMimeData> mime(designer->dataTree()->fieldMimeData(item));
        ASSERT_NE(mime, nullptr);
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        // Acceptance is not checked for the drop; the caller looks at the design instead.
        QApplication::sendEvent(canvas, &drop);
    }
    // Types a value into the property list's cell, as a user does: the cell's
    // editor, the new text, Enter.
    void EditProperty(const QString& name, const QString& value) {
        QTableWidget* table = designer->properties()->table();
        const int row = designer->properties()->rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        QTableWidgetItem* cell = table->item(row, 1);
        // A cell outside the visible part has no place to be clicked, so it is brought into view
        // before its rectangle is taken.
        table->scrollToItem(cell);
        DoubleClickAt(table->viewport(), table->visualItemRect(cell).center());
        QLineEdit* editor = nullptr;
        // Looked up afresh at each try, because the editor may not exist yet at the first.
        ASSERT_TRUE(WaitFor([&] {
            editor = table->viewport()->findChild<QLineEdit*>();
            return editor && editor->isVisible();
        })) << "no editor opened for " << name.toStdString();
        // Selecting the old text makes the typing replace it; otherwise 21 would be added to what
        // stands there.
        editor->selectAll();
        TypeText(editor, value);
        // Return commits the value. A refused value brings up a modal box from here, so the test
        // arms its BoxAnswer before calling.
        QTest::keyClick(editor, Qt::Key_Return);
    }
    QString CellText(const QString& name) const {
        const int row = designer->properties()->rowOf(name);
        return row < 0 ? QString() : designer->properties()->table()->item(row, 1)->text();
    }
    QByteArray FileBytes() const {
        // Opened anew at each call, so the bytes are those on disk now.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared first and so destroyed last, after the engine and the designer that worked on files
    // in it.
    QTemporaryDir dir;
    QString printDir, file;
    MemTable master, detail;
    ReportEngine engine;
    std::unique_ptr<ReportDesigner> designer;
    DesignCanvas* canvas = nullptr;
};

TEST_F(DesignerFixture, FieldDroppedIntoTheMasterBandReachesThePreviewTheFileAndThePdf) {
    // The check on 500 needs prepared pages, and it has to come before the field is dropped to
    // mean anything.
    ASSERT_TRUE(engine.prepare());
    ASSERT_FALSE(PageText(engine, 0).contains(QStringLiteral("500"))) << "the fixture shows the deposit already";
    Open();
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("报表设计 - Sample_Receipt.fr3"));
    qv::test::SaveShot(designer.get(), QStringLiteral("report_designer_bands"));

    // The master band is made higher through its caption and its height cell.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->bandCaptionRect(Band("MasterData1")).center());
    // The addresses are compared, so the click must have selected this very band and not one that
    // merely looks alike.
    ASSERT_EQ(designer->design().selectedBand(), &designer->design().document().bands[Band("MasterData1")]);
    EditProperty(QStringLiteral("height"), QStringLiteral("21"));
    // 21 is exactly representable, so equality is fair here. The wait allows for an edit that
    // reaches the document after the key.
    ASSERT_TRUE(WaitFor([&] { return designer->design().document().bands[Band("MasterData1")].height == 21; }));
    ASSERT_GE(canvas->bandBodyRect(Band("MasterData1")).height(), static_cast<int>(21 * canvas->pixelsPerMm()));

    DropField("frxDBDataset1", "by_t_yjamt", At("MasterData1", 20, 14.5));
    const ReportObject* dropped = designer->design().selectedObject();
    ASSERT_NE(dropped, nullptr);
    // A dropped field becomes an expression in brackets: data set, dot, field name in quotes.
    EXPECT_EQ(dropped->text, QStringLiteral("[frxDBDataset1.\"by_t_yjamt\"]"));
    EXPECT_EQ(dropped->font.family, QStringLiteral("Arial"));
    EXPECT_NEAR(dropped->left, 20, 0.3);
    EXPECT_NEAR(dropped->top, 14.5, 0.3);
    // A new object is appended, so the last one of the band must be the one dropped; this also
    // shows that the right band took it.
    EXPECT_EQ(designer->design().document().bands[Band("MasterData1")].objects.back().name, dropped->name);
    EXPECT_TRUE(designer->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_EQ(FileBytes().contains("by_t_yjamt"), false) << "only the save writes the file";
    qv::test::SaveShot(designer.get(), QStringLiteral("report_designer_field_dropped"));

    // Preview from the designer, with a PDF written from the preview.
    const QString previewPdf = dir.filePath(QStringLiteral("preview.pdf"));
    QString previewText;
    bool previewed = false;
    // The locals are captured by reference, so the test waits below until the handler has run.
    OnNextModalOf<ReportPreview>([&](ReportPreview* p) {
        previewText = engine.prepared().pageText(0);
        EXPECT_TRUE(p->exportTo(ReportPreview::ExportKind::Pdf, previewPdf).ok);
        qv::test::SaveShot(p, QStringLiteral("report_designer_preview"));
        previewed = true;
        p->reject();
    });
    Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return previewed; }));
    // A line of its own must read 500; a longer number containing it would not do.
    EXPECT_TRUE(previewText.split(QLatin1Char('\n')).contains(QStringLiteral("500"))) << previewText.toStdString();
    EXPECT_TRUE(PdfText(previewPdf).contains(QStringLiteral("500")));
    designer->activateWindow();  // back from the preview, as the window system does
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));

    // The save is done by the time the key call returns, as the checks follow without a wait.
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(designer->design().isModified());
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("报表设计 - Sample_Receipt.fr3"));
    EXPECT_EQ(Entries(printDir), QStringList{QStringLiteral("Sample_Receipt.fr3")});

    // The file on disk, printed by an engine of its own.
    ReportEngine printing;
    printing.bindTable(1, &master);
    printing.bindTable(2, &detail);
    ASSERT_TRUE(printing.loadFromFile(file, printDir).ok);
    // Looked up by the name the designer gave the object, which must have survived writing and
    // reading.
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

// Each step starts from the state the one before left behind, so the numbers below hold only in
// this order.
TEST_F(DesignerFixture, ObjectsArePlacedMovedResizedCopiedAndDeletedWithMouseAndKeys) {
    Open();
    // A bar code placed with its tool and a click into the footer band.
    designer->findChild<QAction*>(QStringLiteral("addBarCode"))->trigger();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, At("DetailFooter1", 120, 20));
    // Placing selects the new object. The pointer leads into the document and is used only up to
    // the next change.
    const ReportObject* bar = designer->design().selectedObject();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind, ObjectKind::BarCode);
    EXPECT_EQ(designer->design().document().bands[designer->design().selection().band].name,
              QStringLiteral("DetailFooter1"));
    EXPECT_NEAR(bar->left, 120, 0.3);
    EXPECT_TRUE(designer->findChild<QLabel*>(QStringLiteral("propertyTitle"))->text().startsWith(QStringLiteral("条码")));
    EXPECT_GE(designer->properties()->rowOf(QStringLiteral("barType")), 0);

    QTest::mouseClick(canvas, Qt::LeftButton, {}, CenterOf("Owner"));
    // The new selection must also reach the property list, which the next check reads.
    ASSERT_EQ(designer->design().selectedObject(), Object("Owner"));
    EXPECT_EQ(CellText(QStringLiteral("text")), QStringLiteral("业主：[frxDBDataset1.\"by_housename\"]"));
    qv::test::SaveShot(designer.get(), QStringLiteral("report_designer_selected"));

    // Dragging moves by the mouse's way in millimetres; undo puts it back.
    const double ppm = canvas->pixelsPerMm();
    const QPoint from = CenterOf("Owner");
    // The second move goes to 20 mm from the start, not 20 mm further: the result must be 20 and
    // not 10 + 20 = 30, so the way counts from where the button went down.
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, from + QPoint(static_cast<int>(10 * ppm), 0));
    QTest::mouseMove(canvas, from + QPoint(static_cast<int>(20 * ppm), static_cast<int>(2 * ppm)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(static_cast<int>(20 * ppm), static_cast<int>(2 * ppm)));
    // From (0, 7.5) by 20 and 2 mm gives (20, 9.5). The casts cut off part of a pixel, hence the
    // tolerance.
    EXPECT_NEAR(Object("Owner")->left, 20, 0.3);
    EXPECT_NEAR(Object("Owner")->top, 9.5, 0.3);
    Key(Qt::Key_Z, Qt::ControlModifier);
    // Exactly the old values after a single undo: the two moves of the drag count as one step.
    EXPECT_EQ(Object("Owner")->left, 0);
    EXPECT_EQ(Object("Owner")->top, 7.5);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_NEAR(Object("Owner")->left, 20, 0.3);
    // Takes the redone move back, so that resizing starts from left 0 again.
    Key(Qt::Key_Z, Qt::ControlModifier);

    // The lower right handle resizes.
    const QRect r = canvas->objectRect(Band("MasterData1"), 3);
    // The rectangle above was fetched by the fixed index 3; this fails clearly if the sample's
    // objects ever change their order.
    ASSERT_EQ(designer->design().document().bands[Band("MasterData1")].objects[3].name, QStringLiteral("Owner"));
    // One pixel inside the corner, so the press hits the handle and not the ground beside it.
    const QPoint handle = r.bottomRight() - QPoint(1, 1);
    QTest::mousePress(canvas, Qt::LeftButton, {}, handle);
    QTest::mouseMove(canvas, handle - QPoint(static_cast<int>(30 * ppm), 0));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, handle - QPoint(static_cast<int>(30 * ppm), 0));
    // 80 mm less 30 gives 50. The left edge must stay where it was, since the handle on the right
    // moves only its own side.
    EXPECT_NEAR(Object("Owner")->width, 50, 0.4);
    EXPECT_EQ(Object("Owner")->left, 0);

    // Keys: arrows move by 1 mm, with Shift they resize; Delete removes.
    canvas->setFocus();
    // From 0 to 1 mm. Keys step in millimetres and not in pixels, so the tolerance here is only
    // that of floating point.
    Key(Qt::Key_Right);
    // One more millimetre of height, from 6 to 7, while the top stays.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_NEAR(Object("Owner")->left, 1, 1e-9);
    EXPECT_NEAR(Object("Owner")->height, 7, 1e-9);
    EXPECT_EQ(CellText(QStringLiteral("left")), QStringLiteral("1"));

    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    // Pasting selects the copy. It needs a name of its own, as objects are found by name.
    const ReportObject* copy = designer->design().selectedObject();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->name, QStringLiteral("Owner"));
    EXPECT_EQ(copy->text, Object("Owner")->text);
    // The copy is set 2 mm beside its source, 1 + 2 = 3, and so does not hide it.
    EXPECT_NEAR(copy->left, 3, 1e-9);
    // Kept as a string of its own, because deleting the object leaves the pointer above without a
    // target.
    const QString copyName = copy->name;

    Key(Qt::Key_Delete);
    EXPECT_EQ(designer->design().document().findObject(copyName), nullptr);
    // Found again under the same name, so undo brings back the object itself and not a renamed
    // one.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(designer->design().document().findObject(copyName), nullptr);
}

// Four refused values in a row must leave no trace, neither in the document nor among the undo
// steps; after them a good value goes through and is undone.
TEST_F(DesignerFixture, PropertyListRefusesValuesOutOfRangeAndKeepsTheOldOnes) {
    Open();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, CenterOf("BillCode"));
    ASSERT_EQ(designer->design().selectedObject(), Object("BillCode"));
    // The whole template as bytes, so a side effect on another property would show as well.
    const QByteArray before = WriteTemplate(designer->design().document());
    // "reason" is a part of the message and "kept" what the cell must show afterwards. The font
    // size must be above 0, so 0 itself is refused; width and height may not be below 0, so they
    // are tried with negative values. The name is refused because another object has it.
    struct Case {
        const char* property;
        const char* value;
        const char* reason;
        const char* kept;
    } cases[] = {
        {"fontSize", "0", "字号必须大于 0", "10"},
        {"width", "-5", "宽度不能小于 0", "80"},
        {"height", "-1", "高度不能小于 0", "6"},
        {"name", "Title", "已被使用", "BillCode"},
    };
    for (const Case& c : cases) {
        // A new box for each case, or the one seen before would satisfy the wait.
        BoxAnswer box;
        box.expect();
        EditProperty(QString::fromUtf8(c.property), QString::fromUtf8(c.value));
        ASSERT_TRUE(WaitFor([&] { return box.seen; })) << c.property;
        EXPECT_TRUE(box.text.contains(QString::fromUtf8(c.reason))) << box.text.toStdString();
        // The refused text stands in the editor at first, so the cell is given time to fall back
        // to the old value.
        ASSERT_TRUE(WaitFor([&] { return CellText(QString::fromUtf8(c.property)) == QString::fromUtf8(c.kept); }))
            << c.property << " shows " << CellText(QString::fromUtf8(c.property)).toStdString();
    }
    EXPECT_EQ(WriteTemplate(designer->design().document()), before);
    // An undo step that changes nothing would pass the comparison of bytes but not this one.
    EXPECT_FALSE(designer->design().canUndo());

    EditProperty(QStringLiteral("fontSize"), QStringLiteral("12"));
    // The same way as for the refused values, so the refusals above were not due to a cell that
    // takes nothing.
    ASSERT_TRUE(WaitFor([&] { return Object("BillCode")->font.size == 12; }));
    qv::test::SaveShot(designer.get(), QStringLiteral("report_designer_properties"));
    // The boxes took the activation; the window gets it back as a window system gives it.
    designer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
    // With the focus in a line edit, Ctrl+Z would undo typing there and not the step in the
    // design.
    canvas->setFocus();
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Object("BillCode")->font.size, 10);
    EXPECT_EQ(CellText(QStringLiteral("fontSize")), QStringLiteral("10"));
}

TEST_F(DesignerFixture, DataTreeAndFunctionListShowTheDataSetsAndTheUserFunctions) {
    Open();
    QTreeWidget* data = designer->dataTree();
    // Five data sets are listed although the fixture binds only two tables.
    ASSERT_EQ(data->topLevelItemCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(data->topLevelItem(i)->text(0), QStringLiteral("frxDBDataset%1").arg(i + 1));
    EXPECT_NE(designer->dataTree()->fieldItem(QStringLiteral("frxDBDataset1"), QStringLiteral("billcode")), nullptr);
    EXPECT_NE(designer->dataTree()->fieldItem(QStringLiteral("frxDBDataset2"), QStringLiteral("amt")), nullptr);
    // A field is found only under its own data set; asking for it under another gives null.
    EXPECT_EQ(designer->dataTree()->fieldItem(QStringLiteral("frxDBDataset3"), QStringLiteral("amt")), nullptr);
    designer->sideTabs()->setCurrentWidget(data);
    qv::test::SaveShot(designer.get(), QStringLiteral("report_designer_data"));

    // Holds what the tree must show for each function, and what the two labels must show once it
    // is clicked.
    struct Fn {
        const char *name, *category, *declaration, *description;
    } fns[] = {
        {"AmtToCN", "小写金额转大写", "function AmtToCN(dAmt: Double): String;", "小写金额转大写的函数"},
        {"NumToCN", "数字转大写", "function NumToCN(sTmp: String): String;", "数字转大写的函数"},
        {"AmtToNum", "金额转数字", "function AmtToNum(iFlag: Integer,dMoney: Double): String;", "金额转数字的函数"},
    };
    FunctionList* list = designer->functions();
    designer->sideTabs()->setCurrentWidget(list);
    // A tree in a tab just brought forward has no proper size yet, and the item rectangles used
    // for the clicks would be wrong.
    ASSERT_TRUE(WaitFor([&] { return list->tree()->isVisible() && list->tree()->viewport()->height() > 50; }));
    for (const Fn& f : fns) {
        // Searched by its text, so the order of the categories does not matter.
        QTreeWidgetItem* category = nullptr;
        for (int i = 0; i < list->tree()->topLevelItemCount(); ++i)
            if (list->tree()->topLevelItem(i)->text(0) == QString::fromUtf8(f.category)) category = list->tree()->topLevelItem(i);
        ASSERT_NE(category, nullptr) << f.category;
        // With exactly one function in the category, child 0 can be no other.
        ASSERT_EQ(category->childCount(), 1);
        QTreeWidgetItem* item = category->child(0);
        EXPECT_EQ(item->text(0), QString::fromUtf8(f.declaration));
        // Has to come before the rectangle is taken: scrolling moves the item, and a click outside
        // the viewport would miss it.
        list->tree()->scrollToItem(item);
        QTest::mouseClick(list->tree()->viewport(), Qt::LeftButton, {}, list->tree()->visualItemRect(item).center());
        EXPECT_EQ(list->declaration()->text(), QString::fromUtf8(f.declaration));
        EXPECT_EQ(list->description()->text(), QString::fromUtf8(f.description));
    }
    qv::test::SaveShot(designer.get(), QStringLiteral("report_designer_functions"));
}

TEST_F(DesignerFixture, PageSetupTurnsThePageAndAPictureIsEmbeddedFromAChosenFile) {
    const QString png = dir.filePath(QStringLiteral("stamp.png"));
    // Two different sides, so exchanged width and height would be noticed. The picture lies
    // outside the print folder.
    QImage stamp(12, 7, QImage::Format_RGB32);
    stamp.fill(Qt::red);
    ASSERT_TRUE(stamp.save(png));
    Open();
    bool answered = false;
    // Armed first, since triggering the action opens the dialog and returns only when it is
    // closed; for that reason "answered" is checked below without waiting.
    OnNextModalOf<PageSetupDialog>([&](PageSetupDialog* d) {
        d->findChild<QRadioButton*>(QStringLiteral("portrait"))->click();
        auto* left = d->findChild<QDoubleSpinBox*>(QStringLiteral("marginLeft"));
        left->setValue(15);
        answered = true;
        // The changes take effect through accepting the dialog; the design is read only after
        // that.
        d->accept();
    });
    designer->findChild<QAction*>(QStringLiteral("pageSetup"))->trigger();
    ASSERT_TRUE(answered);
    const PageSettings& page = designer->design().document().page;
    EXPECT_EQ(page.orientation(), Orientation::Portrait) << "the sample is landscape; turned it stands";
    // Turning exchanges the sides: 241 by 140 mm becomes 140 by 241.
    EXPECT_EQ(page.width, 140);
    EXPECT_EQ(page.height, 241);
    EXPECT_EQ(page.marginLeft, 15);
    designer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
    Key(Qt::Key_Z, Qt::ControlModifier);
    // One undo takes the page back to landscape.
    EXPECT_EQ(designer->design().document().page.width, 241);

    // Answers the designer's question for a file in place of a file dialog, and checks that it
    // asks for a picture and not for something else.
    designer->setFileChooser([&](ReportDesigner::FileQuestion q) {
        EXPECT_EQ(q, ReportDesigner::FileQuestion::OpenPicture);
        return png;
    });
    designer->findChild<QAction*>(QStringLiteral("addPicture"))->trigger();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, At("ReportTitle1", 2, 1));
    // Embedding works on the selected object, so the click must have placed and selected a picture
    // first.
    ASSERT_NE(designer->design().selectedObject(), nullptr);
    ASSERT_EQ(designer->design().selectedObject()->kind, ObjectKind::Picture);
    designer->findChild<QAction*>(QStringLiteral("embedPicture"))->trigger();
    // Fetched again after the embedding and not carried over from before the change.
    const ReportObject* picture = designer->design().selectedObject();
    EXPECT_EQ(picture->image.size(), QSize(12, 7));
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes are kept just as they are in the file, not packed anew from the decoded image.
    EXPECT_EQ(picture->pictureData, f.readAll());
    // The object is looked for by name in another document, where its address would mean nothing.
    const QString name = picture->name;
    Key(Qt::Key_S, Qt::ControlModifier);
    ReportDocument back;
    // Read into a separate document, so the size checked below comes from the saved template and
    // not from the design in memory.
    ASSERT_TRUE(ReadTemplateFile(file, printDir, back).ok);
    ASSERT_NE(back.findObject(name), nullptr);
    EXPECT_EQ(back.findObject(name)->image.size(), QSize(12, 7));
}

// How a save is made to fail.
enum class SaveFault { ReadOnlyFolder, FileSizeLimit };

// Without this googletest would show the parameter of a failed case as bare bytes or a number.
void PrintTo(SaveFault f, std::ostream* os) { *os << (f == SaveFault::ReadOnlyFolder ? "read-only folder" : "file size limit"); }

// Both faults run through the one test body; the fixture already is a test class, so only the
// parameter interface is added.
class FailedSave : public DesignerFixture, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(FailedSave, KeepsTheOldFileWholeAndTheDesignOpen) {
    Open();
    DropField("frxDBDataset1", "xm_amt", At("MasterData1", 5, 2));
    ASSERT_TRUE(designer->design().isModified());
    const QByteArray old = FileBytes();
    // Guards the comparison after the failed save: a file that could not be read would give empty
    // bytes both times.
    ASSERT_FALSE(old.isEmpty());

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Puts folder, limit and signal back together. It may run after either fault, as resetting
    // what was not changed does no harm.
    auto restore = [&] {
        QFile::setPermissions(printDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
    };
    if (GetParam() == SaveFault::ReadOnlyFolder) {
        // Without the write bit no file can be created in the folder. The execute bit stays, as
        // the template could not be reached without it.
        ASSERT_TRUE(QFile::setPermissions(printDir, QFile::ReadOwner | QFile::ExeOwner));
        // Permission bits do not hold back a privileged user such as root, so it is tried out
        // whether the folder really refuses.
        QFile probe(printDir + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            // GTEST_SKIP leaves the function at once, so the folder has to be put back before it.
            restore();
            GTEST_SKIP() << "this user writes into read-only folders (the file size case still runs)";
        }
    } else {
        // A file may not grow beyond 1 KB: the new file is cut off half-way.
        std::signal(SIGXFSZ, SIG_IGN);
        // SIGXFSZ would by default end the process; ignored, it leaves the write to fail with an
        // error that the save can report. The hard limit stays, which is what allows the soft one
        // to be raised again.
        rlimit small = saved;
        small.rlim_cur = 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    BoxAnswer box;
    box.expect();
    Key(Qt::Key_S, Qt::ControlModifier);
    // Not asserted yet: a failed assertion would leave the test with the limit still in force for
    // those that follow.
    const bool seen = WaitFor([&] { return box.seen; }, 5000);
    restore();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("模板保存失败"))) << box.text.toStdString();
    EXPECT_TRUE(designer->isVisible());
    EXPECT_TRUE(designer->design().isModified());
    EXPECT_TRUE(designer->windowTitle().endsWith(QStringLiteral(" *")));
    // Byte for byte the old template, so the cut-off data never got into it.
    EXPECT_EQ(FileBytes(), old);
    // The half-written new file must be gone too.
    EXPECT_EQ(Entries(printDir), QStringList{QStringLiteral("Sample_Receipt.fr3")});

    // The kept design is saved once the folder takes it.
    designer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
    // The same key that failed before now succeeds, so the failure left the design in a state that
    // can still be saved.
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(designer->design().isModified());
    EXPECT_TRUE(FileBytes().contains("xm_amt"));
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedSave, ::testing::Values(SaveFault::ReadOnlyFolder, SaveFault::FileSizeLimit),
                         [](const auto& info) {
                             // These become part of the test's name, where blanks and hyphens are
                             // not allowed.
                             return info.param == SaveFault::ReadOnlyFolder ? "ReadOnlyFolder" : "FileSizeLimit";
                         });

// Follows one unsaved band through the entry point: into the engine by a preview, then out again
// by answering No on closing.
TEST_F(DesignerFixture, DesignReportOpensOnTheFileAndAskedOnCloseLeavesUnsavedChangesOut) {
    bool opened = false, asked = false, previewHadBand = false;
    QString question;
    // The whole handler runs inside the DesignReport call further down, while the designer is the
    // active modal window.
    OnNextModalOf<ReportDesigner>([&](ReportDesigner* d) {
        opened = d->windowTitle() == QStringLiteral("报表设计 - Sample_Receipt.fr3");
        ASSERT_TRUE(d->design().addBand(BandType::PageHeader));
        // A preview hands the design to the engine.
        OnNextModalOf<ReportPreview>([](ReportPreview* p) { p->reject(); });
        // Blocks until the preview is closed; the handler for it was armed just before, as nothing
        // else here would close it.
        d->preview();
        previewHadBand = engine.document().findBand(QStringLiteral("PageHeader1")) != nullptr;
        // Must outlive this handler, because the box appears only after the Escape sent later. The
        // timer's function deletes it.
        auto* answer = new BoxAnswer;
        answer->expect(QMessageBox::No);
        // With the window as context the call is dropped if the window is gone. The question is
        // answered within the key call, so its results can be read right after.
        QTimer::singleShot(0, d, [d, answer, &asked, &question] {
            QTest::keyClick(d, Qt::Key_Escape);
            asked = answer->seen;
            question = answer->text;
            delete answer;
        });
    });
    const QByteArray old = FileBytes();
    // True although the changes were turned down; the broken template below gives false.
    EXPECT_TRUE(DesignReport(nullptr, engine, file));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(previewHadBand);
    EXPECT_EQ(question, QStringLiteral("模板已修改，是否保存？"));
    EXPECT_EQ(FileBytes(), old);
    // Shows that the engine goes back to the template's state and does not keep what the preview
    // gave it.
    EXPECT_EQ(engine.document().findBand(QStringLiteral("PageHeader1")), nullptr) << "the engine kept the unsaved band";
}

TEST_F(DesignerFixture, TemplateThatDoesNotLoadOpensNoDesigner) {
    const QString broken = printDir + QStringLiteral("/broken.fr3");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The third line lacks the closing bracket of its tag, which is enough to make the XML
    // malformed.
    f.write("<?xml version=\"1.0\"?>\n<report version=\"1\">\n  <band type=\"MasterData\"\n</report>\n");
    // Closing writes out the buffered bytes; before that a reader might find the file empty.
    f.close();
    ReportDocument expected;
    // Gives the expected message without spelling it out in the test.
    const ReportStatus status = ReadTemplateFile(broken, printDir, expected);
    ASSERT_FALSE(status.ok);
    // Taken before the failing call, to show that the engine's document is not touched while the
    // broken file is being read.
    const QByteArray before = WriteTemplate(engine.document());
    BoxAnswer box;
    // Ready before the call, since the message box would otherwise wait for a user.
    box.expect();
    EXPECT_FALSE(DesignReport(nullptr, engine, broken));
    EXPECT_TRUE(box.seen);
    EXPECT_EQ(box.text, status.text());
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("模板第"))) << box.text.toStdString();
    EXPECT_EQ(WriteTemplate(engine.document()), before);
    // The engine still names the template from SetUp, so a refused file does not take its place.
    EXPECT_EQ(engine.fileName(), file);
}

}  // namespace
