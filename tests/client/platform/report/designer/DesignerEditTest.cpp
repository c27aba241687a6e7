// The designer's editing by mouse and keys: objects placed, moved, resized,
// copied and deleted; the property list's refusals; the data tree and the
// function list; page setup and an embedded picture. Pictures of the window
// are saved when QV_SCREENSHOT_DIR is set.
#include "tests/client/platform/report/designer/DesignerFixture.h"

#include <QRegularExpression>

#include "client/platform/report/ObjectProperties.h"
#include "client/platform/report/Papers.h"

using namespace qv;
using namespace qv::report;
using namespace qv::report::test;

namespace {

// One long session in which each part starts from the state the part before it left. The undo at
// the end of the drag and the exact positions of Owner matter to the steps that follow.
TEST_F(DesignerFixture, ObjectsArePlacedMovedResizedCopiedAndDeletedWithMouseAndKeys) {
    Open();
    // A bar code placed with its tool and a click into the footer band.
    designer->findChild<QAction*>(QStringLiteral("addBarCode"))->trigger();
    // At() takes millimetres within the band, which is why the object's left is expected near 120.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, At("DetailFooter1", 120, 20));
    const ReportObject* bar = designer->design().selectedObject();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind, ObjectKind::BarCode);
    EXPECT_EQ(designer->design().document().bands[designer->design().selection().band].name,
              QStringLiteral("DetailFooter1"));
    // The tolerance covers rounding to whole pixels, as a mouse position cannot express every
    // fraction of a millimetre.
    EXPECT_NEAR(bar->left, 120, 0.3);
    EXPECT_TRUE(designer->findChild<QLabel*>(QStringLiteral("propertyTitle"))->text().startsWith(QStringLiteral("条码")));
    // rowOf() is negative for a property that the list does not show.
    EXPECT_GE(designer->properties()->rowOf(QStringLiteral("barType")), 0);

    // The bar code tool served for one click only; this click selects an object instead of placing
    // another.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, CenterOf("Owner"));
    ASSERT_EQ(designer->design().selectedObject(), Object("Owner"));
    EXPECT_EQ(CellText(QStringLiteral("text")), QStringLiteral("业主：[frxDBDataset1.\"by_housename\"]"));
    qv::test::SaveShot(designer.get(), QStringLiteral("report_designer_selected"));

    // Dragging moves by the mouse's way in millimetres; undo puts it back.
    const double ppm = canvas->pixelsPerMm();
    // The centre is taken once, before the drag, because CenterOf() would follow the object as it
    // moves.
    const QPoint from = CenterOf("Owner");
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    // An intermediate move checks that the way is measured from the press point: 10 mm and then 20
    // mm must end at 20, not 30.
    QTest::mouseMove(canvas, from + QPoint(static_cast<int>(10 * ppm), 0));
    QTest::mouseMove(canvas, from + QPoint(static_cast<int>(20 * ppm), static_cast<int>(2 * ppm)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(static_cast<int>(20 * ppm), static_cast<int>(2 * ppm)));
    EXPECT_NEAR(Object("Owner")->left, 20, 0.3);
    // Owner starts at 7.5 mm and goes down by 2.
    EXPECT_NEAR(Object("Owner")->top, 9.5, 0.3);
    // One undo takes back the whole drag, although it arrived as two moves and a release.
    Key(Qt::Key_Z, Qt::ControlModifier);
    // Exact comparison is right here, since undo restores the stored numbers and no pixels are
    // involved.
    EXPECT_EQ(Object("Owner")->left, 0);
    EXPECT_EQ(Object("Owner")->top, 7.5);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_NEAR(Object("Owner")->left, 20, 0.3);
    // Puts Owner back at left 0, which the resize and arrow key checks below count on.
    Key(Qt::Key_Z, Qt::ControlModifier);

    // The lower right handle resizes.
    const QRect r = canvas->objectRect(Band("MasterData1"), 3);
    // The rectangle was asked for by the fixed index 3, so this makes sure that index is still
    // Owner.
    ASSERT_EQ(designer->design().document().bands[Band("MasterData1")].objects[3].name, QStringLiteral("Owner"));
    // bottomRight() of a QRect is its last pixel; one pixel further in lands on the handle.
    const QPoint handle = r.bottomRight() - QPoint(1, 1);
    QTest::mousePress(canvas, Qt::LeftButton, {}, handle);
    QTest::mouseMove(canvas, handle - QPoint(static_cast<int>(30 * ppm), 0));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, handle - QPoint(static_cast<int>(30 * ppm), 0));
    // Dragging the handle 30 mm to the left takes the width from 80 to 50. The opposite corner
    // stays where it was, so left is still 0.
    EXPECT_NEAR(Object("Owner")->width, 50, 0.4);
    EXPECT_EQ(Object("Owner")->left, 0);

    // Keys: arrows move by 1 mm, with Shift they resize; Delete removes.
    canvas->setFocus();
    Key(Qt::Key_Right);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    // Key steps are whole millimetres without pixel rounding, hence the very small tolerance.
    EXPECT_NEAR(Object("Owner")->left, 1, 1e-9);
    EXPECT_NEAR(Object("Owner")->height, 7, 1e-9);
    // The property list must follow changes made on the canvas.
    EXPECT_EQ(CellText(QStringLiteral("left")), QStringLiteral("1"));

    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    // Pasting selects the new object, so the selection is the copy and no longer Owner.
    const ReportObject* copy = designer->design().selectedObject();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->name, QStringLiteral("Owner"));
    EXPECT_EQ(copy->text, Object("Owner")->text);
    // The copy is placed 2 mm further right than Owner, which stands at 1, so that it does not
    // cover it exactly.
    EXPECT_NEAR(copy->left, 3, 1e-9);
    // The name is kept instead of the pointer, because the object is deleted and restored below
    // and the pointer would not remain valid.
    const QString copyName = copy->name;

    // A double click asks for the text.
    OnNextModalOf<QInputDialog>([](QInputDialog* d) {
        // This runs while the dialog is open. It has to be registered before the double click,
        // which brings the dialog up.
        d->setTextValue(QStringLiteral("户主：[frxDBDataset1.\"by_housename\"]"));
        d->accept();
    });
    // The temporary byte array behind constData() lives until the end of the full statement, so
    // the pointer is valid for the whole call.
    DoubleClickAt(canvas, CenterOf(copyName.toUtf8().constData()));
    ASSERT_TRUE(WaitFor([&] { return Object(copyName.toUtf8().constData())->text.startsWith(QStringLiteral("户主")); }));
    EXPECT_EQ(CellText(QStringLiteral("text")), QStringLiteral("户主：[frxDBDataset1.\"by_housename\"]"));

    designer->activateWindow();
    // The text dialog took the activation; key presses are sent only once the window is active
    // again and the canvas has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
    canvas->setFocus();
    Key(Qt::Key_Delete);
    EXPECT_EQ(designer->design().document().findObject(copyName), nullptr);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(designer->design().document().findObject(copyName), nullptr);
}

TEST_F(DesignerFixture, PropertyListRefusesValuesOutOfRangeAndKeepsTheOldOnes) {
    Open();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, CenterOf("BillCode"));
    ASSERT_EQ(designer->design().selectedObject(), Object("BillCode"));
    const QByteArray before = WriteTemplate(designer->design().document());
    // reason is a fragment of the message, and kept is the text the cell must show again after the
    // refusal.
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
        // A fresh answer for each case, armed before the edit, so that a message seen in an
        // earlier round cannot satisfy the wait.
        BoxAnswer box;
        box.expect();
        EditProperty(QString::fromUtf8(c.property), QString::fromUtf8(c.value));
        ASSERT_TRUE(WaitFor([&] { return box.seen; })) << c.property;
        EXPECT_TRUE(box.text.contains(QString::fromUtf8(c.reason))) << box.text.toStdString();
        // Refusing the value is not enough: the cell must also drop the typed text and show the
        // old value again.
        ASSERT_TRUE(WaitFor([&] { return CellText(QString::fromUtf8(c.property)) == QString::fromUtf8(c.kept); }))
            << c.property << " shows " << CellText(QString::fromUtf8(c.property)).toStdString();
    }
    // Checked after the loop, so it covers the four refusals together, and none of them may have
    // left an undo step.
    EXPECT_EQ(WriteTemplate(designer->design().document()), before);
    EXPECT_FALSE(designer->design().canUndo());

    // A choice is picked from its list, shown in Chinese and stored as the file's word.
    auto* align = qobject_cast<QComboBox*>(
        designer->properties()->table()->cellWidget(designer->properties()->rowOf(QStringLiteral("hAlign")), 1));
    ASSERT_NE(align, nullptr);
    // The box shows the Chinese label, while the model is checked through the HAlign value below.
    EXPECT_EQ(align->currentText(), QStringLiteral("左对齐"));
    const int right = align->findText(QStringLiteral("右对齐"));
    ASSERT_GE(right, 0);
    align->showPopup();
    QAbstractItemView* popup = align->view();
    // Item positions are only meaningful once the popup is on screen, so the click waits for it.
    ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }));
    // Item views take mouse events through their viewport, and visualRect() is given in viewport
    // coordinates.
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(popup->model()->index(right, 0)).center());
    ASSERT_TRUE(WaitFor([&] { return Object("BillCode")->hAlign == HAlign::Right; }));
    // The list is rebuilt from the design after the pick.
    const QPointer<QComboBox> oldBox(align);
    // QPointer becomes null when the box is destroyed, which shows that the rebuild has happened.
    // After this align must not be used.
    ASSERT_TRUE(WaitFor([&] { return oldBox.isNull(); }));
    // This undo goes straight to the design and not through the window, so the list is refreshed
    // by hand before the next edit uses its cells.
    ASSERT_TRUE(designer->design().undo());
    EXPECT_EQ(Object("BillCode")->hAlign, HAlign::Left);
    EXPECT_FALSE(designer->design().canUndo());
    designer->properties()->refresh();

    EditProperty(QStringLiteral("fontSize"), QStringLiteral("12"));
    ASSERT_TRUE(WaitFor([&] { return Object("BillCode")->font.size == 12; }));
    qv::test::SaveShot(designer.get(), QStringLiteral("report_designer_properties"));
    // The boxes took the activation; the window gets it back as a window system gives it.
    designer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
    canvas->setFocus();
    Key(Qt::Key_Z, Qt::ControlModifier);
    // A single undo returns from 12 to 10, so the edit in the list was recorded as one step.
    EXPECT_EQ(Object("BillCode")->font.size, 10);
    EXPECT_EQ(CellText(QStringLiteral("fontSize")), QStringLiteral("10"));
}

// The two side lists are checked as the user sees them: set and field items in the tree, then a
// click on each function to show its declaration and description.
TEST_F(DesignerFixture, DataTreeAndFunctionListShowTheDataSetsAndTheUserFunctions) {
    Open();
    QTreeWidget* data = designer->dataTree();
    ASSERT_EQ(data->topLevelItemCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(data->topLevelItem(i)->text(0), QStringLiteral("frxDBDataset%1").arg(i + 1));
    EXPECT_NE(designer->dataTree()->fieldItem(QStringLiteral("frxDBDataset1"), QStringLiteral("billcode")), nullptr);
    EXPECT_NE(designer->dataTree()->fieldItem(QStringLiteral("frxDBDataset2"), QStringLiteral("amt")), nullptr);
    // amt exists under set 2 but not under set 3, so fields are looked up within their own set.
    EXPECT_EQ(designer->dataTree()->fieldItem(QStringLiteral("frxDBDataset3"), QStringLiteral("amt")), nullptr);
    designer->sideTabs()->setCurrentWidget(data);
    qv::test::SaveShot(designer.get(), QStringLiteral("report_designer_data"));

    struct Fn {
        const char *name, *category, *declaration, *description;
    } fns[] = {
        {"AmtToCN", "小写金额转大写", "function AmtToCN(dAmt: Double): String;", "小写金额转大写的函数"},
        {"NumToCN", "数字转大写", "function NumToCN(sTmp: String): String;", "数字转大写的函数"},
        {"AmtToNum", "金额转数字", "function AmtToNum(iFlag: Integer,dMoney: Double): String;", "金额转数字的函数"},
    };
    FunctionList* list = designer->functions();
    designer->sideTabs()->setCurrentWidget(list);
    // The list has just been brought to the front; until its viewport has been laid out, item
    // rectangles and clicks would not land on the items.
    ASSERT_TRUE(WaitFor([&] { return list->tree()->isVisible() && list->tree()->viewport()->height() > 50; }));
    for (const Fn& f : fns) {
        // Categories are found by their text, so their order in the tree does not matter.
        QTreeWidgetItem* category = nullptr;
        for (int i = 0; i < list->tree()->topLevelItemCount(); ++i)
            if (list->tree()->topLevelItem(i)->text(0) == QString::fromUtf8(f.category)) category = list->tree()->topLevelItem(i);
        ASSERT_NE(category, nullptr) << f.category;
        ASSERT_EQ(category->childCount(), 1);
        QTreeWidgetItem* item = category->child(0);
        EXPECT_EQ(item->text(0), QString::fromUtf8(f.declaration));
        // Scroll before asking for the rectangle, because visualItemRect() depends on the scroll
        // position and a click outside the viewport would miss.
        list->tree()->scrollToItem(item);
        QTest::mouseClick(list->tree()->viewport(), Qt::LeftButton, {}, list->tree()->visualItemRect(item).center());
        EXPECT_EQ(list->declaration()->text(), QString::fromUtf8(f.declaration));
        EXPECT_EQ(list->description()->text(), QString::fromUtf8(f.description));
    }
    qv::test::SaveShot(designer.get(), QStringLiteral("report_designer_functions"));
}

TEST_F(DesignerFixture, PageSetupTurnsThePageAndAPictureIsEmbeddedFromAChosenFile) {
    const QString png = dir.filePath(QStringLiteral("stamp.png"));
    // 12 by 7 is a size of its own, so the checks on the embedded image can recognise this file.
    QImage stamp(12, 7, QImage::Format_RGB32);
    stamp.fill(Qt::red);
    ASSERT_TRUE(stamp.save(png));
    Open();
    // Set only inside the handler. It shows that the dialog really opened and was answered before
    // trigger() returned.
    bool answered = false;
    OnNextModalOf<PageSetupDialog>([&](PageSetupDialog* d) {
        d->findChild<QRadioButton*>(QStringLiteral("portrait"))->click();
        auto* left = d->findChild<QDoubleSpinBox*>(QStringLiteral("marginLeft"));
        left->setValue(15);
        answered = true;
        d->accept();
    });
    designer->findChild<QAction*>(QStringLiteral("pageSetup"))->trigger();
    ASSERT_TRUE(answered);
    const PageSettings& page = designer->design().document().page;
    EXPECT_EQ(page.orientation(), Orientation::Portrait) << "the sample is landscape; turned it stands";
    // Turning the page exchanges its sides: 241 by 140 becomes 140 by 241.
    EXPECT_EQ(page.width, 140);
    EXPECT_EQ(page.height, 241);
    EXPECT_EQ(page.marginLeft, 15);
    designer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
    Key(Qt::Key_Z, Qt::ControlModifier);
    // The page is read anew from the design after the undo instead of through the earlier
    // reference.
    EXPECT_EQ(designer->design().document().page.width, 241);

    // The chooser answers in place of a file dialog and also checks which question the designer
    // asks.
    designer->setFileChooser([&](ReportDesigner::FileQuestion q) {
        EXPECT_EQ(q, ReportDesigner::FileQuestion::OpenPicture);
        return png;
    });
    designer->findChild<QAction*>(QStringLiteral("addPicture"))->trigger();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, At("ReportTitle1", 2, 1));
    ASSERT_NE(designer->design().selectedObject(), nullptr);
    ASSERT_EQ(designer->design().selectedObject()->kind, ObjectKind::Picture);
    designer->findChild<QAction*>(QStringLiteral("embedPicture"))->trigger();
    const ReportObject* picture = designer->design().selectedObject();
    EXPECT_EQ(picture->image.size(), QSize(12, 7));
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes of the file are kept as they are and not encoded again, so they can be compared
    // with the file directly.
    EXPECT_EQ(picture->pictureData, f.readAll());
    const QString name = picture->name;
    Key(Qt::Key_S, Qt::ControlModifier);
    ReportDocument back;
    // The file is read into a separate document, so the image found there comes from what was
    // saved and not from the designer's memory.
    ASSERT_TRUE(ReadTemplateFile(file, printDir, back).ok);
    ASSERT_NE(back.findObject(name), nullptr);
    EXPECT_EQ(back.findObject(name)->image.size(), QSize(12, 7));
}

// A paper is named in Chinese by its size wherever the designer shows it (the status line, the
// page's properties, the page setup), also when the file names it by Qt's English "Custom".
TEST_F(DesignerFixture, ThePaperIsNamedInChineseWhereverItShows) {
    // paper, width and height go into the file; name is what the designer must show for them. The
    // same "Custom" gives two different names, depending on the size.
    struct Case {
        const char* paper;
        double width, height;
        const char* name;
    } cases[] = {{"Custom", 241, 140, "收据二等分"}, {"Custom", 200, 100, "自定义"}, {"A4", 210, 297, "A4"},
                 {"自定义", 93, 241, "收据三等分"}};
    QFile sample(file);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    // The template is read once before the loop, since each round overwrites the file.
    const QString text = QString::fromUtf8(sample.readAll());
    sample.close();
    static const QRegularExpression pageLine(QStringLiteral("<page [^>]*/>"));
    // Without a matching page element the replacement below would change nothing and the cases
    // would run on the sample's own page.
    ASSERT_TRUE(text.contains(pageLine));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString page = QStringLiteral("<page paper=\"%1\" width=\"%2\" height=\"%3\" marginLeft=\"5\" marginTop=\"5\" "
                                            "marginRight=\"5\" marginBottom=\"5\"/>")
                                 .arg(QString::fromUtf8(c.paper))
                                 .arg(c.width)
                                 .arg(c.height);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // replace() changes the string in place, so it works on a copy and text stays whole for
        // the next case.
        out.write(QString(text).replace(pageLine, page).toUtf8());
        out.close();
        // The file must be closed before this, so that its buffered text is on disk when the
        // engine reads it.
        ASSERT_TRUE(engine.loadFromFile(file, printDir).ok);
        Open();
        const QString name = QString::fromUtf8(c.name);
        // Only the beginning is compared, so the status line may go on with other information.
        EXPECT_TRUE(designer->statusText().startsWith(
            QStringLiteral("纸张 %1  %2 × %3 毫米").arg(name).arg(c.width).arg(c.height)))
            << designer->statusText().toStdString();
        QString property;
        ASSERT_TRUE(GetPageProperty(designer->design().document().page, QStringLiteral("paper"), property));
        EXPECT_EQ(property, name);
        // The dialog is built but never shown; its box and its settings can be read without
        // running it.
        PageSetupDialog setup(designer->design().document().page);
        EXPECT_EQ(setup.findChild<QComboBox*>(QStringLiteral("paper"))->currentText(), name);
        // The settings carry the name that is shown, not the word from the file: "Custom" at 241
        // by 140 gives the receipt paper's Chinese name.
        EXPECT_EQ(setup.settings().paperName, name);
        // The picture is wanted for one case only, the 200 by 100 paper that matches no named
        // size.
        if (QString::fromUtf8(c.paper) == QStringLiteral("Custom") && name == CustomPaperName())
            qv::test::SaveShot(designer.get(), QStringLiteral("report_designer_custom_paper"));
        // Ends this round's designer so that the next round opens a new one on the rewritten file.
        designer.reset();
    }
}

}  // namespace
