// 导入数据 against the real server: LibreOffice-made workbooks chosen, mapped by their column
// names, imported row by row; every row listed with its sheet row, failures logged and
// exported, a second run listing the codes it already imported as refused.
#include <gtest/gtest.h>

#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "client/core/jobs/Closures.h"
#include "client/core/session/Globals.h"
#include "client/import/wizard/Clt_InputData1.h"
#include "client/shell/wiring/ModuleWiring.h"
#include "client/platform/spreadsheet/SheetReader.h"
#include "client/shell/main/ModuleCommands.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/SofficeCsv.h"
#include "tests/support/client/OpenAnswer.h"
#include "tests/support/client/TestDesktop.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/e2e/client/import/wizard/WizardE2E.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

// What the desktop was asked to open (nothing is started).
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Kept in the order the requests came, so the tests check both the count and the position; a
    // test clears it before counting anew.
    QList<QUrl> urls;
public slots:
    // Qt calls this by the name given to setUrlHandler, so it must remain a slot called open that
    // takes one QUrl.
    void open(const QUrl& url) { urls << url; }
};

namespace {

// Adds to the wizard fixture a recorder for opened files and three rows already in the database,
// which the imports then refer to or collide with.
class InputDataWizardE2E : public WizardE2E {
protected:
    void SetUp() override {
        WizardE2E::SetUp();
        // A failed assertion or a skip in the base SetUp returns only from that function, so it is
        // tested here before the server is used.
        if (HasFatalFailure() || IsSkipped()) return;
        QDesktopServices::setUrlHandler("file", &opened, "open");
        // The one department the owners sheet can name: 测试东区 resolves to it, while 北区 has no row
        // and is refused.
        ASSERT_EQ(server->exec("INSERT INTO aa_department(name, useflag) VALUES('测试东区', 0)"), "");
        // OLD-1 here and OLD-9 below are codes already taken, so a sheet row with either must be
        // refused as a duplicate.
        ASSERT_EQ(server->exec("INSERT INTO aa_house(name, tablecode, useflag) VALUES('老业主', 'OLD-1', 0)"), "");
        ASSERT_EQ(server->exec("INSERT INTO aa_chargeitem(name, tablecode, useflag) VALUES('老项目', 'OLD-9', 0)"), "");
    }
    // The handler is registered for the whole process and points at a member of this fixture, so
    // it is removed before that member is destroyed. Removing it twice, as after a test that has
    // already done so, does no harm.
    void TearDown() override {
        QDesktopServices::unsetUrlHandler("file");
        WizardE2E::TearDown();
    }
    // Reduces each log line to its message, so that the log compares directly with the failure
    // list of page 3. The offset of 4 skips the characters of "msg：", the wide colon counting as
    // one. Each line must also carry the code C_10000.
    QStringList errorLog() {
        QStringList out;
        for (const QString& line : errorLogLines()) {
            EXPECT_TRUE(line.contains("code：C_10000")) << line.toStdString();
            out << line.mid(line.indexOf("msg：") + 4);
        }
        return out;
    }
    // Opened without text mode, so the \r\n line ends stay in the result and can be checked. A
    // file that cannot be opened gives an empty string.
    QString readUtf8(const QString& name) {
        QFile f(programDir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    OpenedFiles opened;
};

// The heading is sheet row 1, so the data are rows 2 to 7: W-1 and W-4 (rows 2 and 7) go in; row 3
// is blank, row 4 names an unknown department, row 5 has a text for the area, row 6 a code already
// taken. One heading has the asterisk and the other lacks it, so the mapping has to match both
// spellings.
const char kOwnersCsv[] =
    "门牌号,*业主姓名,联系电话,所属小区,面积,出生日期\n"
    "W-1,张一,13800000001,测试东区,88.5,1990-01-02\n"
    ",,,,,\n"
    "W-2,李二,,北区,,\n"
    "W-3,王三,,,abc,\n"
    "OLD-1,重复,,,,\n"
    "W-4,赵四,,,,\n";

}  // namespace

TEST_F(InputDataWizardE2E, OwnersFromAnXlsThroughAllThreePages) {
    RegisterImportWizard();
    // The wizard is reached from two commands, and registration must supply a window for both.
    EXPECT_NE(RegisteredModuleWindow("B_B_Input_GoodsInfo"), nullptr);
    EXPECT_NE(RegisteredModuleWindow("dxBarLargeButton16"), nullptr);

    const QString book = workbook("owners", kOwnersCsv, "xls");
    TFrm_Clt_InputData1 w;
    // The kind is chosen before the window is shown; the title and the single entry of
    // Box_InputFlag checked below follow from it.
    w.ImportKind = 0;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), "导入业主资料");
    ASSERT_EQ(w.Box_InputFlag->count(), 1);
    EXPECT_EQ(w.Box_InputFlag->currentText(), "业主资料");
    EXPECT_TRUE(w.PageControl1->isTabVisible(0));
    EXPECT_FALSE(w.PageControl1->isTabVisible(1));
    EXPECT_FALSE(w.PageControl1->isTabVisible(2));
    EXPECT_FALSE(w.BitBtn1->isEnabled());

    BoxAnswer box;
    // The answer is armed before the click, since the message box may already be up while the
    // click is still being handled.
    box.expect();
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    EXPECT_EQ(box.text, "请选择您要导入的文件！");
    box.expect();
    // The click goes near the left edge, at half the height, to land on the link's text even if
    // the label is wider than the text.
    QTest::mouseClick(w.Label5, Qt::LeftButton, {}, QPoint(12, w.Label5->height() / 2));
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    EXPECT_EQ(box.text, "导入模板不存在！");

    // With the template in the program folder the link opens it.
    QDir(programDir.path()).mkpath("Template");
    // QFile::copy does not create folders, so the Template folder has to exist by now.
    ASSERT_TRUE(QFile::copy(QString(QV_BIN_DIR) + "/Template/业主资料导入模板.xls",
                            programDir.filePath("Template/业主资料导入模板.xls")));
    QTest::mouseClick(w.Label5, Qt::LeftButton, {}, QPoint(12, w.Label5->height() / 2));
    ASSERT_TRUE(WaitFor([&] { return opened.urls.size() == 1; }));
    EXPECT_EQ(opened.urls[0].toLocalFile(), programDir.filePath("Template/业主资料导入模板.xls"));
    opened.urls.clear();

    // A file that is no workbook: the reason, no sheets, still page 1.
    const QString bad = files.filePath("bad.xls");
    {
        // The inner block closes the file, and so flushes it to disk, before the wizard reads it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("门牌号,业主姓名\n");
    }
    box.expect();
    Choose(w, bad);
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    // Only the fixed lead is compared, because the detail after it depends on the reader.
    EXPECT_TRUE(box.text.startsWith("您要导入的文件错误，请重新选择！详细信息：")) << box.text.toStdString();
    EXPECT_EQ(w.Box_Sheet->count(), 0);
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);

    // The workbook is read on a job behind the wait window: the window is disabled and has no
    // sheets until the job's last step.
    w.ChooseFile(book);
    // Checked with no event loop turn in between: ChooseFile has started the job and returned, and
    // nothing is filled in yet.
    EXPECT_EQ(RunningJobCount(&w), 1);
    EXPECT_EQ(w.Box_Sheet->count(), 0);
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0 && w.isEnabled(); }, 60000));
    // Choosing the same workbook a second time must replace the sheet list: the count below is
    // still 1, not 2.
    Choose(w, book);
    EXPECT_EQ(w.Edit1->text(), book);
    ASSERT_EQ(w.Box_Sheet->count(), 1);
    SaveShot(&w, "TFrm_Clt_InputData1_page1");

    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    // Leaving page 1 also starts a job, so the page changes only once that job has ended, not
    // within the click.
    EXPECT_EQ(RunningJobCount(&w), 1);
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0 && w.isEnabled(); }, 60000));
    ASSERT_EQ(w.PageControl1->currentIndex(), 1);
    EXPECT_TRUE(w.BitBtn1->isEnabled());
    ASSERT_EQ(w.ValueListEditor1->rowCount(), 23);
    // The mapping is indexed by the field's row, not by the sheet's column: 联系电话 is the third
    // column of the sheet but belongs to row 4, and 所属小区, the fourth, to row 11.
    const import::Mapping m = w.CurrentMapping();
    EXPECT_EQ(m[0].column, "门牌号");
    EXPECT_EQ(m[1].column, "*业主姓名");
    EXPECT_EQ(m[4].column, "联系电话");
    EXPECT_EQ(m[11].column, "所属小区");
    EXPECT_EQ(m[19].column, "面积");
    EXPECT_EQ(m[9].column, "出生日期");
    // No heading matches this field, so it is left unmapped.
    EXPECT_EQ(m[2].column, "");
    // Backspace empties a row; it can be mapped again from its list.
    QComboBox* phone = w.MappingBox(4);
    phone->setFocus();
    QTest::keyClick(phone, Qt::Key_Backspace);
    EXPECT_EQ(phone->currentText(), "");
    // findText gives -1 for a missing entry, which would leave the box empty; the mapping checked
    // by the later import thus also shows that Backspace cleared the choice and not the list.
    phone->setCurrentIndex(phone->findText("联系电话"));
    // A mandatory row left empty keeps the wizard on page 2.
    QComboBox* name = w.MappingBox(1);
    name->setFocus();
    // Delete empties a row just as Backspace does.
    QTest::keyClick(name, Qt::Key_Delete);
    box.expect();
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    EXPECT_EQ(box.text, "带*号的为必选字段，请重新选择！");
    EXPECT_EQ(w.PageControl1->currentIndex(), 1);
    // The name is mapped again, since the run below needs every mandatory field.
    name->setCurrentIndex(name->findText("*业主姓名"));
    QComboBox* area = w.MappingBox(11);
    // With the row at the top of the table there is room below it for the opened list in the
    // picture.
    w.ValueListEditor1->scrollToItem(w.ValueListEditor1->item(11, 0), QAbstractItemView::PositionAtTop);
    area->showPopup();
    ASSERT_TRUE(WaitFor([&] { return area->view()->isVisible(); }));
    SaveShotWithPopup(&w, area->view()->window(), "TFrm_Clt_InputData1_page2");
    area->hidePopup();

    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    // Page 3 shows within the click itself, before the rows are done, and there is no further page
    // to go to.
    EXPECT_EQ(w.PageControl1->currentIndex(), 2);
    EXPECT_FALSE(w.BitBtn2->isEnabled());
    // Both conditions are needed: the run must be over and the two lists together must hold all
    // six data rows, here 2 successes and 4 failures. The blank row counts as one of them.
    ASSERT_TRUE(WaitFor([&] { return RunEnded(w) && Lines(w.ListView3).size() + Lines(w.ListView2).size() == 6; }, 60000));
    EXPECT_EQ(Lines(w.ListView3), (QStringList{"导入成功！行(2)", "导入成功！行(7)"}));
    // In sheet order, one failure for each kind of refusal. The same list is then expected in the
    // log and in the exported file.
    const QStringList failures = {"导入失败！行(3)【*门牌号】不能为空！", "导入失败！行(4)【所属小区】不存在：北区",
                                  "导入失败！行(5)【面积】不是数字：abc", "导入失败！行(6)门牌号已存在：OLD-1"};
    EXPECT_EQ(Lines(w.ListView2), failures);
    // Joining with || gives NULL if any part is NULL, so one comparison proves that all five
    // fields were stored. The inner query shows that the department's name was turned into its id.
    EXPECT_EQ(server->scalar("SELECT name || '|' || phone || '|' || marea || '|' || birthday || '|' || "
                             "(SELECT name FROM aa_department d WHERE d.departmentid = h.departmentid) "
                             "FROM aa_house h WHERE tablecode = 'W-1'"),
              "张一|13800000001|88.5|1990-01-02|测试东区");
    // Of these three only W-4 is stored: one bad cell in W-2 or W-3 keeps the whole row out.
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_house WHERE tablecode IN ('W-2', 'W-3', 'W-4')"), "1");
    EXPECT_EQ(errorLog(), failures);

    // The popup menu exports both lists as UTF-8 into the program folder and opens them.
    QTest::mouseClick(w.ListView2->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    auto menuOpen = [&] { return w.PopupMenu1->isVisible(); };
    // Where the simulated right click brings no menu within two seconds, the list's signal is
    // emitted directly instead.
    if (!WaitFor(menuOpen, 2000)) {
        emit w.ListView2->customContextMenuRequested(QPoint(20, 10));
        ASSERT_TRUE(WaitFor(menuOpen));
    }
    SaveShotWithPopup(&w, w.PopupMenu1, "TFrm_Clt_InputData1_page3");
    w.PopupMenu1->hide();
    w.N2->trigger();
    // Each line ends in \r\n, the last one too, hence the extra one after the join. The file is
    // read right after trigger, so it must be written by the time that returns.
    EXPECT_EQ(readUtf8("InErrorInfo.txt"), failures.join("\r\n") + "\r\n");
    w.N1->trigger();
    EXPECT_EQ(readUtf8("InSuccessInfo.txt"), "导入成功！行(2)\r\n导入成功！行(7)\r\n");
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls[0].toLocalFile(), programDir.filePath("InErrorInfo.txt"));

    // Back and forward again: the whole sheet once more, the imported codes now refused.
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(w.PageControl1->currentIndex(), 1);
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    // The failure list held 4 lines after the first run, so 6 cannot be left over from it: the
    // lists must have been emptied and filled again.
    ASSERT_TRUE(WaitFor([&] { return RunEnded(w) && Lines(w.ListView2).size() == 6; }, 60000));
    EXPECT_TRUE(Lines(w.ListView3).isEmpty());
    EXPECT_EQ(Lines(w.ListView2).first(), "导入失败！行(2)门牌号已存在：W-1");
    EXPECT_EQ(Lines(w.ListView2).last(), "导入失败！行(7)门牌号已存在：W-4");
    // The log keeps earlier runs: 4 failures from the first and 6 from the second.
    EXPECT_EQ(errorLog().size(), 10);
}

// On a desktop that cannot open the template or an exported list, the wizard says so with the
// file's path: whether nothing there opens files, or its opener finds no program for .xls or .txt.
TEST_F(InputDataWizardE2E, TheTemplateAndTheExportedListsSayWithTheirPathWhenTheDesktopCannotOpenThem) {
    QDesktopServices::unsetUrlHandler("file");  // the desktop's own way, not the recorder
    QDir(programDir.path()).mkpath("Template");
    const QString model = programDir.filePath("Template/业主资料导入模板.xls");
    ASSERT_TRUE(QFile::copy(QString(QV_BIN_DIR) + "/Template/业主资料导入模板.xls", model));
    const QString book = workbook("owners", kOwnersCsv, "xls");
    // Both loops below go through these two desktops, first for the template link, then for the
    // exports; the text names the desktop in a failure's trace.
    const std::vector<std::pair<const char*, TestDesktop::Kind>> desktops = {
        {"nothing opens files", TestDesktop::NoOpener},
        {"the opener finds no program", TestDesktop::OpenerFindsNoProgram},
    };
    // The kind's number keeps the pictures of the two desktops apart, as the same box is shown on
    // both.
    const auto shot = [](const QString& what, TestDesktop::Kind kind) {
        return QStringLiteral("TFrm_Clt_InputData1_cannot_open_%1_%2").arg(what).arg(static_cast<int>(kind));
    };
    const QString cannot = "无法打开文件，请用其他程序打开：";

    TFrm_Clt_InputData1 w;
    w.ImportKind = 0;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    BoxAnswer box;
    for (const auto& [what, kind] : desktops) {
        SCOPED_TRACE(what);
        TestDesktop desktop(kind);
        box.expect(QMessageBox::Ok, shot("template", kind));
        QTest::mouseClick(w.Label5, Qt::LeftButton, {}, QPoint(12, w.Label5->height() / 2));
        ASSERT_TRUE(WaitFor([&] { return box.seen; }, 60000));
        EXPECT_EQ(box.text, cannot + model);
        // Only this desktop has an opener that can note the path it was given; on the other there
        // is none to ask.
        if (kind == TestDesktop::OpenerFindsNoProgram) {
            EXPECT_EQ(desktop.opened(), QStringList{model});
        }
    }

    // One import serves both desktops, as the exports need only filled lists: 2 successes and 4
    // failures.
    Choose(w, book);
    NextToMapping(w);
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return RunEnded(w) && Lines(w.ListView3).size() + Lines(w.ListView2).size() == 6; }, 60000));
    // Ties each list to its menu entry and to the file that entry writes.
    struct Export {
        QTreeWidget* list;
        QAction* action;
        const char* file;
    };
    for (const auto& [what, kind] : desktops) {
        TestDesktop desktop(kind);
        for (const Export& e : {Export{w.ListView2, w.N2, "InErrorInfo.txt"}, Export{w.ListView3, w.N1, "InSuccessInfo.txt"}}) {
            SCOPED_TRACE(std::string(what) + ": " + e.file);
            // Without this, the file written on the first desktop would satisfy the check on the
            // second even if nothing was written there.
            QFile::remove(programDir.filePath(e.file));
            // The menu at a right click on the list, its entry clicked.
            QTest::mouseClick(e.list->viewport(), Qt::RightButton, {}, QPoint(20, 10));
            if (!WaitFor([&] { return w.PopupMenu1->isVisible(); }, 2000)) {
                emit e.list->customContextMenuRequested(QPoint(20, 10));
                ASSERT_TRUE(WaitFor([&] { return w.PopupMenu1->isVisible(); }));
            }
            box.expect(QMessageBox::Ok, shot(QFileInfo(e.file).baseName(), kind));
            // The entry is clicked where it is drawn, so the menu has to be visible by now; the
            // test above triggers the action directly.
            QTest::mouseClick(w.PopupMenu1, Qt::LeftButton, {}, w.PopupMenu1->actionGeometry(e.action).center());
            ASSERT_TRUE(WaitFor([&] { return box.seen; }, 60000));
            EXPECT_EQ(box.text, cannot + programDir.filePath(e.file));
            // One line end for each listed row, so 4 in the failure file and 2 in the success
            // file.
            EXPECT_EQ(readUtf8(e.file).count("\r\n"), Lines(e.list).size()) << "written all the same";
        }
        if (kind == TestDesktop::OpenerFindsNoProgram) {
            EXPECT_EQ(desktop.opened(),
                      (QStringList{programDir.filePath("InErrorInfo.txt"), programDir.filePath("InSuccessInfo.txt")}));
        }
    }
}

// A sheet with a cell in Excel's last column (XFD) is 16 384 columns wide: the mapping's lists
// offer the columns that have a heading or text, not every empty one between, and open 20
// rows tall with a scroll bar.
TEST_F(InputDataWizardE2E, AWideSheetOffersItsUsedColumnsInListsOf20Rows) {
    // Two named columns and the 23 added by the loop make 25 headings; the data row gets a comma
    // for each added column and stands in column 25 when the loop ends.
    QByteArray heading = "门牌号,*业主姓名", row = "W-9,宽表";
    for (int c = 3; c <= 25; ++c) {
        heading += ",列" + QByteArray::number(c);
        row += ",";
    }
    // 16384 - 25 = 16359 commas lead from column 25 to column 16384, where the x is written. The
    // heading row stays at 25 columns, so that last cell has no heading.
    const QByteArray rest(16384 - 25, ',');
    // An .xls sheet ends at 256 columns, so this needs .xlsx.
    const QString book = workbook("wide", heading + "\n" + row + rest + "x\n", "xlsx");
    TFrm_Clt_InputData1 w;
    w.ImportKind = 0;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Choose(w, book);
    NextToMapping(w);
    // The sheet is held at its full width; only the lists are shortened.
    ASSERT_EQ(w.HeldSheet()->columnCount(), 16384);
    QComboBox* box = w.MappingBox(0);
    ASSERT_NE(box, nullptr);
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    // The empty choice, the 25 headed columns and the last column, which has text only. On failure
    // no more than 30 entries are printed.
    ASSERT_EQ(items.size(), 1 + 25 + 1) << items.mid(0, 30).join(",").toStdString();
    EXPECT_EQ(items[1], "门牌号");
    EXPECT_EQ(items[25], "列25");
    // A column without a heading is offered as F and its number, counted from 1.
    EXPECT_EQ(items.last(), "F16384");
    EXPECT_EQ(box->currentText(), "门牌号");
    w.ValueListEditor1->scrollToItem(w.ValueListEditor1->item(0, 0), QAbstractItemView::PositionAtTop);
    box->showPopup();
    ASSERT_TRUE(WaitFor([&] { return box->view()->isVisible(); }));
    // Gives the opened list time to reach its final size before its rows are measured.
    QTest::qWait(100);
    // The rows the list shows whole.
    int shown = 0;
    for (int i = 0; i < box->count(); ++i) {
        const QRect r = box->view()->visualRect(box->model()->index(i, 0));
        // Adds 1 for a row whose top and bottom both lie within the viewport, with two pixels of
        // tolerance at the lower edge. Rows scrolled out of view have rectangles beyond it and add
        // 0.
        shown += r.isValid() && r.top() >= 0 && r.bottom() < box->view()->viewport()->height() + 2;
    }
    SaveShotWithPopup(&w, box->view()->window(), "TFrm_Clt_InputData1_wide");
    box->hidePopup();
    // The list has 27 entries, so 20 is the limit at work and not simply its length.
    EXPECT_EQ(shown, 20);
}

TEST_F(InputDataWizardE2E, ChargeItemsFromAnXlsx) {
    // Sheet row 2 is good, row 3 has an unknown charge type, row 4 is blank and row 5 repeats the
    // code OLD-9 from SetUp.
    const QString book = workbook("items",
                                  "*编号,名称,收费类型,单价\n"
                                  "SF-1,物业费,周期性收费,2.5\n"
                                  "SF-2,水费,按月,\n"
                                  ",,,\n"
                                  "OLD-9,重复,,\n",
                                  "xlsx");
    TFrm_Clt_InputData1 w;
    w.ImportKind = 1;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), "导入收费项目资料");
    EXPECT_EQ(w.Box_InputFlag->currentText(), "收费项目资料");
    Choose(w, book);
    NextToMapping(w);
    ASSERT_EQ(w.ValueListEditor1->rowCount(), 12);
    EXPECT_EQ(w.CurrentMapping()[1].column, "名称");
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return RunEnded(w) && Lines(w.ListView3).size() + Lines(w.ListView2).size() == 4; }, 60000));
    EXPECT_EQ(Lines(w.ListView3), QStringList{"导入成功！行(2)"});
    EXPECT_EQ(Lines(w.ListView2), (QStringList{"导入失败！行(3)【收费类型】不正确：按月", "导入失败！行(4)【*编号】不能为空！",
                                               "导入失败！行(5)编号已存在：OLD-9"}));
    // The charge type is stored as a number: 周期性收费 becomes 0.
    EXPECT_EQ(server->scalar("SELECT name || '|' || chargeflag || '|' || price FROM aa_chargeitem WHERE tablecode = 'SF-1'"),
              "物业费|0|2.5");
}

// The templates the build wrote beside the program: the captions in the heading, read back
// by our reader and by LibreOffice.
TEST(ImportTemplates, BuiltTemplatesReadBack) {
    for (int kind : {import::kOwnersKind, import::kChargeItemsKind, import::kReceiptsKind}) {
        const QString path = QString(QV_BIN_DIR) + "/Template/" + import::FindKind(kind)->templateFile;
        SCOPED_TRACE(path.toStdString());
        const sheet::ReadResult r = sheet::ReadWorkbook(path.toStdString());
        // The result holds either a workbook or a failure; the failure is taken out only when the
        // assertion fails, so the get cannot meet the wrong one.
        ASSERT_TRUE(sheet::IsRead(r)) << std::get<sheet::ReadFailure>(r).reason;
        const auto& sheet = std::get<sheet::Workbook>(r).sheets.at(0);
        // The heading and one sample row, whose first cell must not be empty.
        ASSERT_EQ(sheet.rows.size(), 2u);
        QStringList heading;
        for (const auto& n : sheet::HeadingNames(sheet)) heading << QString::fromStdString(n);
        // The order counts as well as the names: the headings must follow the mapping's rows.
        EXPECT_EQ(heading, import::MappingCaptions(kind));
        EXPECT_FALSE(sheet::CellText(sheet.rows[1][0]).empty());
        // Its own mapping is complete without a choice.
        EXPECT_EQ(import::FirstMissingMandatory(import::BuildMapping(kind, heading)), -1);
        // Goes on to the next kind instead of skipping the test, so the checks with our own reader
        // run for all three even without LibreOffice.
        if (!qvtest::SofficeAvailable()) continue;
        QString why;
        const auto shown = qvtest::ReadBackWithSoffice(path, &why);
        ASSERT_TRUE(shown) << why.toStdString();
        EXPECT_EQ(shown->at(0), import::MappingCaptions(kind));
    }
}

#include "InputDataWizardE2E.moc"
