// The receipt entry in its two windows against the real server: a new
// receipt's defaults and columns, the owner pick with his fixed items, F2,
// the lines menu, the save with its print and message, the edit window, and
// the Enter walk.
#include <gtest/gtest.h>

#include <QDate>
#include <QFileInfo>

#include "client/charging/batchpicker/Clt_GoodsSel1.h"
#include "client/charging/printing/ReceiptPrinting.h"
#include "client/basedata/patterns/RecordList.h"
#include "client/platform/report/ReportExport.h"
#include "client/platform/widgets/DateBox.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/receipts/entry/AA_ModalEdit1.h"
#include "client/shell/wiring/ModuleWiring.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/shell/main/ModuleCommands.h"
#include "common/money/Decimal.h"
#include "tests/e2e/client/receipts/entry/EntryFixture.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"

using namespace qv;
using namespace qv::test;

namespace {

// The class adds nothing to EntryFixture; it gives the tests below a suite name of their own, and
// the helpers they call, such as open, pickHouse, scalar and loginCashier, are inherited.
class ReceiptEntryE2E : public EntryFixture {};

// The order counts: the list is compared as a whole with the captions of cxGrid2, left to right.
// Its length also serves as the expected column count after a layout reload, so a column added to
// "收据查询明细1" has to be added here too.
const QStringList kLineCaptions = {QStringLiteral("收费编号"), QStringLiteral("收费名称"), QStringLiteral("收费类型"),
                                   QStringLiteral("收费周期"), QStringLiteral("起始日期"), QStringLiteral("截止日期"),
                                   QStringLiteral("起码"),     QStringLiteral("止码"),     QStringLiteral("数量"),
                                   QStringLiteral("单价"),     QStringLiteral("金额"),     QStringLiteral("说明")};

// The defaults are put in the globals and the remarks in the database before the window is built,
// because the checks read what a freshly opened receipt shows without any input.
TEST_F(ReceiptEntryE2E, ANewReceiptShowsTheDefaultsAndTheLayoutsEmptyColumns) {
    gDefaultSupervisorId = 2;
    gDefaultSupervisorName = QStringLiteral("默认主管");
    gDepartmentId = 41;
    gDepartmentName = QStringLiteral("印刷小区");
    gLimitSection = true;
    // One remark for each outcome: typeflag 0 in use is expected in the header box Edit2, typeflag
    // 1 in use in the remark column of the lines, and the one with useflag 1 in neither list.
    ASSERT_EQ(server->exec("INSERT INTO aa_remark(remarkid, name, typeflag, useflag) VALUES (1, '现金收讫', 0, 0), "
                           "(2, '按月收取', 1, 0), (3, '停用备注', 0, 1)"),
              "");
    TFrm_AA_ModalAdd1 w;
    open(w);
    TFrm_SS_SaleInfo1& f = *w.SaleInfo;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("收据开单"));
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("系统默认单号"));
    EXPECT_TRUE(f.Edit1->isReadOnly());
    EXPECT_EQ(f.DateTimePicker1->dateText(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(f.EditOP->text(), gOperatorName);
    EXPECT_TRUE(f.Box_House->isEnabled());
    EXPECT_EQ(f.Box_House->text(), QString());
    EXPECT_EQ(f.Box_ZG->text(), QStringLiteral("默认主管"));
    // The boxes carry the record's id in tag() beside the text they show, so text and id are
    // checked separately: the name could be right while the id is not.
    EXPECT_EQ(f.Box_ZG->tag(), 2);
    EXPECT_EQ(f.Box_Department->tag(), 41);
    EXPECT_EQ(f.Edit8->text(), QStringLiteral("0"));
    EXPECT_EQ(f.Edit17->text(), QStringLiteral("1"));
    EXPECT_EQ(f.Edit6->text(), QStringLiteral("1"));
    for (QLineEdit* e : {f.Edit18, f.Edit4, f.Edit7, f.Edit20, f.Edit19, f.Edit10, f.Edit11, f.Edit12, f.Edit13,
                         f.Edit14, f.Edit15})
        EXPECT_EQ(e->text(), QStringLiteral("0")) << e->objectName().toStdString();
    // gLimitSection was set to true above. Label18 is the counter-check: it shows that red marks
    // this label and is not the colour of the labels in general.
    EXPECT_EQ(f.Label17->palette().color(QPalette::WindowText), QColor(Qt::red)) << "收费区间 is required";
    EXPECT_NE(f.Label18->palette().color(QPalette::WindowText), QColor(Qt::red));
    ASSERT_EQ(f.BoxPrintStyle->count(), 1);
    EXPECT_EQ(f.BoxPrintStyle->currentText(), QStringLiteral("标准收据"));
    EXPECT_EQ(f.BoxPrintStyle->currentData().toInt(), styleId);
    EXPECT_TRUE(f.CheckBox1->isEnabled() && f.CheckBox1->isChecked()) << "the administrator holds 0101411";
    EXPECT_EQ(f.Edit2->count(), 1) << "the header remarks in use";
    EXPECT_EQ(f.Edit2->itemText(0), QStringLiteral("现金收讫"));
    // The columns of "收据查询明细1", no line, "合计" under the first column.
    QStringList captions;
    for (const auto& c : f.cxGrid2->columns()) captions << c.caption;
    EXPECT_EQ(captions, kLineCaptions);
    EXPECT_EQ(f.cxGrid2->rowCount(), 0);
    EXPECT_EQ(f.cxGrid2->footerText(0), QStringLiteral("合计"));
    // 说明 is the last column. Its drop-down offers the line remark and neither the header remark
    // 现金收讫 nor the disabled one.
    const auto& remark = f.cxGrid2->columns().back();
    EXPECT_EQ(remark.comboItems, QStringList{QStringLiteral("按月收取")});
    // The key exists as soon as the receipt is opened, before any save. Tests further down compare
    // it before and after a copy or a save to tell one receipt from the next.
    EXPECT_FALSE(f.SaveKey.isEmpty());
    EXPECT_FALSE(f.N8->isVisible());
}

// gDefaultPrint is on, so an unchecked box cannot come from the default. It has to come from the
// missing right 0101411, which the administrator of the previous test holds and this cashier does
// not.
TEST_F(ReceiptEntryE2E, WithoutThePrintRightTheBoxIsUncheckedAndDisabled) {
    gDefaultPrint = true;
    NewStaff s;
    s.code = "C02";
    s.name = "出纳无印";
    s.password = "Cashier-2";
    s.rights = {"0101402", "0101403"};
    ASSERT_GT(server->addStaff(s), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("C02"), QStringLiteral("Cashier-2")), QString());
    TFrm_AA_ModalAdd1 w;
    open(w);
    EXPECT_FALSE(w.SaleInfo->CheckBox1->isEnabled());
    EXPECT_FALSE(w.SaleInfo->CheckBox1->isChecked());
}

// This user has 0101402 but not 0101403, which C02 above was given as well. The test checks the
// wording of the refusal and also that the client stops before any AA_EditBill/ request goes out.
TEST_F(ReceiptEntryE2E, WithoutTheAddRightSaveIsRefusedAndNothingIsSent) {
    NewStaff s;
    s.code = "C03";
    s.name = "只看收据";
    s.password = "Viewer-3";
    s.rights = {"0101402"};
    ASSERT_GT(server->addStaff(s), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("C03"), QStringLiteral("Viewer-3")), QString());
    int edits = 0;
    // The hook is used as a counter: it looks at the name of the request and returns false every
    // time, so the requests themselves go on as usual.
    SetRequestFailHook([&](const QString& m, const Json&) {
        if (m == QStringLiteral("AA_EditBill/")) ++edits;
        return false;
    });
    TFrm_AA_ModalAdd1 w;
    open(w);
    BoxAnswer box;
    // Armed before the click, because the message box runs its own event loop and the click
    // returns only when the box has been answered. By the next line box.text is therefore filled.
    box.expect();
    QTest::mouseClick(w.SaleInfo->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(box.text, QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                                       "收据开单中添加【新增】权限！"));
    EXPECT_EQ(edits, 0);
}

// One receipt is carried through the whole test, so the figures build on each other: 6 from the
// owner's two items, 11 with the item taken through F2, 23 while 12 is typed as a late fee, and
// 2.5 once the lines are gone. A step moved or removed changes the numbers expected after it.
TEST_F(ReceiptEntryE2E, AnOwnerPickAndF2GiveThreeComputedLinesAndTheMenuEditsThem) {
    TFrm_AA_ModalAdd1 w;
    w.resize(1100, 700);
    open(w);
    TFrm_SS_SaleInfo1& f = *w.SaleInfo;
    pickHouse(f, 53, QStringLiteral("ModalAdd1_house_picker"));
    EXPECT_EQ(f.Box_House->text(), QStringLiteral("E-301"));
    EXPECT_EQ(f.Edit_Company->text(), QStringLiteral("孙三"));
    EXPECT_EQ(f.Edit3->text(), QStringLiteral("13800138000"));
    EXPECT_EQ(f.Edit8->text(), QStringLiteral("90"));
    ASSERT_EQ(f.FDM_Detail1.recordCount(), 2) << "his two fixed items";
    EXPECT_EQ(Cell(f, 0, "by_chargeitemno"), QStringLiteral("E64"));
    EXPECT_EQ(Cell(f, 0, "startdate"), QStringLiteral("2026-03-31")) << "continues where the last charge ended";
    // Three months after 2026-03-31 is 2026-06-30, since June has no 31st; one day back gives
    // 2026-06-29.
    EXPECT_EQ(Cell(f, 0, "enddate"), QStringLiteral("2026-06-29")) << "three months on, one day back";
    EXPECT_EQ(f.Edit20->text(), QStringLiteral("6")) << "3 months at 2, the water reading unchanged";

    // F2: the batch picker, one more item ticked and taken.
    bool picked = false;
    // Set up before F2 is pressed, because the picker is modal and this code has to run while it
    // is open. An ASSERT in here leaves just the lambda, not the test, so the line count checked
    // after the picker has closed is what shows whether the item was really taken.
    OnNextModal([&picked](QWidget* m) {
        auto* sel = qobject_cast<TFrm_Clt_GoodsSel1*>(m);
        if (!sel) return;
        picked = true;
        ASSERT_TRUE(WaitFor([&] { return sel->isEnabled() && RunningJobCount(sel) == 0 && sel->List->FDM_Master1.isOpen(); }));
        DataGrid* g = sel->List->cxGrid1;
        // The list opens with its first row selected: only 入口垃圾费 is to be taken.
        for (int r : g->selectedRows())
            QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {},
                              g->view()->visualRect(g->gridModel()->index(r, 0)).center());
        // findRow answers with a row of the table, while a click needs a row of the view.
        // viewRowOfSource translates between them, as the two orders need not agree once the grid
        // sorts or groups its rows.
        const int src = sel->List->FDM_Master1.findRow({"chargeitemid"}, {Value{int64_t(66)}});
        ASSERT_GE(src, 0);
        QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {},
                          g->view()->visualRect(g->gridModel()->index(g->viewRowOfSource(src), 0)).center());
        // Takes the selected rows and closes the picker; the test waits outside for NoModal()
        // before it counts the lines.
        QTest::mouseClick(sel->ToolButton1, Qt::LeftButton);
    });
    // The drop-down took the activation with it.
    QApplication::setActiveWindow(&w);
    // Shortcut keys go to the widget they are sent to, so the grid's view gets the focus first and
    // then the F2.
    f.cxGrid2->view()->setFocus();
    QTest::keyClick(f.cxGrid2->view(), Qt::Key_F2);
    ASSERT_TRUE(WaitFor([&] { return picked && NoModal(); }));
    ASSERT_EQ(f.FDM_Detail1.recordCount(), 3);
    EXPECT_EQ(Cell(f, 2, "by_chargeitemname"), QStringLiteral("入口垃圾费"));
    // The two fixed items give 6 and 入口垃圾费 adds 5. With the other header amounts at 0, 本次应收 in
    // Edit14 is the same 11.
    EXPECT_EQ(f.Edit20->text(), QStringLiteral("11"));
    EXPECT_EQ(f.Edit14->text(), QStringLiteral("11"));
    // Double clicks: 本次实收 takes 本次应收.
    DoubleClickAt(f.Edit15, f.Edit15->rect().center());
    EXPECT_EQ(f.Edit15->text(), QStringLiteral("11"));
    SaveShot(&w, QStringLiteral("ModalAdd1_three_lines"));
    EXPECT_EQ(f.BoxPrintStyle->width(), f.Box_House->width());

    // The lines menu with its shortcuts.
    QStringList items;
    // Each entry is written as caption|shortcut, so one without a shortcut ends in a bare bar.
    // Separators and hidden actions are left out, which makes the list what a user would see, in
    // menu order.
    for (QAction* a : f.DetailPop1->actions())
        if (!a->isSeparator() && a->isVisible()) items << a->text() + u'|' + a->shortcut().toString();
    EXPECT_EQ(items, (QStringList{QStringLiteral("表格列配置|"), QStringLiteral("新增一行|Ctrl+A"),
                                  QStringLiteral("插入一行|Ctrl+I"), QStringLiteral("删除一行|Ctrl+D"),
                                  QStringLiteral("删除全部行|Ctrl+Alt+D"), QStringLiteral("批量选择收费项目|F2"),
                                  QStringLiteral("导出明细到文件|")}));
    // popup() returns at once, unlike exec(), hence the wait before the picture. The menu is
    // closed again because an open popup would take the keys typed further down.
    f.DetailPop1->popup(f.SpdOperator->mapToGlobal(QPoint(0, f.SpdOperator->height())));
    ASSERT_TRUE(WaitFor([&] { return f.DetailPop1->isVisible(); }));
    SaveShot(f.DetailPop1, QStringLiteral("DetailPop1"));
    f.DetailPop1->close();

    // 滞纳金 typed as no number does not count; leaving it makes it "0".
    QApplication::setActiveWindow(&w);
    // The focus matters here, as the field is corrected when it is left. Selecting the text first
    // lets the typed 12 replace the 0 that is there.
    f.Edit10->setFocus();
    f.Edit10->selectAll();
    TypeText(f.Edit10, QStringLiteral("12"));
    // 11 from the lines plus 12.
    EXPECT_EQ(f.Edit14->text(), QStringLiteral("23")) << "a number counts at once";
    TypeText(f.Edit10, QStringLiteral("a"));
    EXPECT_EQ(f.Edit10->text(), QStringLiteral("12a"));
    EXPECT_EQ(f.Edit14->text(), QStringLiteral("23")) << "12a is no number: nothing changes yet";
    // Moving the focus away is what turns 12a into 0, and the 12 that still counted drops out: 23
    // falls back to 11.
    f.Edit13->setFocus();
    EXPECT_EQ(f.Edit10->text(), QStringLiteral("0"));
    EXPECT_EQ(f.Edit14->text(), QStringLiteral("11"));
    // 删除全部行: asked, then the totals fall to the header amounts.
    f.Edit10->setText(QStringLiteral("2.5"));
    // 11 plus 2.5. A value set by setText must reach the total as well, not just one typed by key.
    EXPECT_EQ(f.Edit14->text(), QStringLiteral("13.5"));
    BoxAnswer yes;
    yes.expect(QMessageBox::Yes);
    f.N13->trigger();
    EXPECT_TRUE(yes.seen);
    EXPECT_EQ(yes.text, QStringLiteral("是否确定删除数据？"));
    // Removing the lines takes their 11 out of the total and leaves the header's 2.5 alone.
    EXPECT_EQ(f.FDM_Detail1.recordCount(), 0);
    EXPECT_EQ(f.Edit20->text(), QStringLiteral("0"));
    EXPECT_EQ(f.Edit14->text(), QStringLiteral("2.5"));
    // On an empty grid nothing is asked.
    BoxAnswer none;
    none.expect(QMessageBox::Yes);
    f.N13->trigger();
    // That no question appears cannot be waited for as an event, so the test gives one a tenth of
    // a second to show up.
    QTest::qWait(100);
    EXPECT_FALSE(none.seen);
    // No box came, so the answerer is still waiting; its timer is stopped to keep it from
    // answering a later one.
    none.timer.stop();
}

// Covers two messages that need no receipt data: the history button pressed with 门牌号 empty, and
// the help text behind Label28.
TEST_F(ReceiptEntryE2E, HistoryWithoutAHouseSaysSoAndTheStepsLabelShowsItsText) {
    TFrm_AA_ModalAdd1 w;
    open(w);
    TFrm_SS_SaleInfo1& f = *w.SaleInfo;
    EXPECT_FALSE(f.SpdBillCnt->isEnabled()) << "no history window is registered here";
    BoxAnswer box;
    box.expect();
    // Called directly, because the button is disabled here and would ignore a click.
    f.SpdBillCntClick();
    EXPECT_EQ(box.text, QStringLiteral("门牌号不能为空，请重新选择！"));
    box.expect();
    f.Label28Click();
    // The beginning and the end of the text are pinned, not the middle.
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("新客户收费步骤提示：\r\n\r\n方式一：\r\n1、房间目录添加房间信息；\r\n")));
    EXPECT_TRUE(box.text.endsWith(QStringLiteral("\r\n\r\n方式二：\r\n1、房间目录添加房间信息；\r\n"
                                                 "2、收据开单中选择租住房间点击新增，添加客户信息并关联好租住房间！\r\n")));
}

// A changed layout makes the lines load again, and the two windows differ in what there is to
// load. A new receipt has nothing stored, so its picked lines disappear; an edited one gets its
// stored lines back, including one deleted on screen but not saved.
TEST_F(ReceiptEntryE2E, ANewLayoutEmptiesANewReceiptsLinesAndRestoresAnEditedOnes) {
    ASSERT_EQ(server->exec("INSERT INTO ss_sale(saleid, billcode, billdate, houseid, departmentid, xm_amt, t_amt, "
                           "ys_amt, ss_amt, billstate) VALUES (76, 'PSK-076', '2026-05-06', 52, 41, 40, 40, 40, 40, 0)"),
              "");
    ASSERT_EQ(server->exec("INSERT INTO ss_saledetail(saleid, chargeitemid, qty, price, amt) VALUES "
                           "(76, 63, 1, 30, 30), (76, 62, 1, 10, 10)"),
              "");
    // The column editor reports a changed layout.
    int asked = 0;
    // Stands in for the column editor and returns 1, which reports a change. It counts in the
    // local variable asked, so it is taken out again at the end of the test.
    SetGridColCfgHook([&asked](const QString& grid) {
        EXPECT_EQ(grid, QStringLiteral("收据查询明细1"));
        ++asked;
        return 1;
    });
    {
        TFrm_AA_ModalAdd1 w;
        open(w);
        TFrm_SS_SaleInfo1& f = *w.SaleInfo;
        pickHouse(f, 53);
        ASSERT_EQ(f.FDM_Detail1.recordCount(), 2);
        ASSERT_TRUE(f.N1->isEnabled());
        f.N1->trigger();
        ASSERT_TRUE(WaitFor([&] { return Idle(&f); }));
        EXPECT_EQ(f.FDM_Detail1.recordCount(), 0) << "nothing of a new receipt is stored yet";
        EXPECT_EQ(f.cxGrid2->columnCount(), kLineCaptions.size());
    }
    {
        TFrm_AA_ModalEdit1 w;
        // The id has to be set before show(): no other call names the receipt, and the wait that
        // follows is for its data.
        w.EditReceiptId = 76;
        w.show();
        ASSERT_TRUE(WaitFor([&] { return Idle(w.SaleInfo); }));
        TFrm_SS_SaleInfo1& f = *w.SaleInfo;
        BoxAnswer yes;
        yes.expect(QMessageBox::Yes);
        QTest::mouseClick(f.SpBtDelete, Qt::LeftButton);
        ASSERT_TRUE(yes.seen);
        ASSERT_EQ(f.FDM_Detail1.recordCount(), 1);
        // The receipt holds 30 and 10. The line removed is the current one, the 30, which leaves
        // 10.
        EXPECT_EQ(f.Edit20->text(), QStringLiteral("10")) << "the deleted line leaves the totals at once";
        f.N1->trigger();
        ASSERT_TRUE(WaitFor([&] { return Idle(&f); }));
        // Two lines again prove that the deletion had changed the screen only and had not reached
        // the server.
        EXPECT_EQ(f.FDM_Detail1.recordCount(), 2) << "the stored lines again";
        EXPECT_EQ(f.SaleId, 76);
        QTest::keyClick(&w, Qt::Key_Escape);
    }
    // Once for each window: both asked through the hook, and neither asked twice.
    EXPECT_EQ(asked, 2);
    SetGridColCfgHook({});
}

// Goes through the registration instead of building the window by hand, so it checks what the
// ribbon command relies on: the factory, the restart function, the edit hook and the copy
// callbacks.
TEST_F(ReceiptEntryE2E, TheRegisteredEntryRestartsAnOpenWindowFromTheHandOver) {
    RegisterReceiptEntry();
    const ModuleWindow* entry = RegisteredModuleWindow(QStringLiteral("B_Y_NewYmx"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(ReceiptEditAvailable());
    // create() returns a plain pointer and was given no parent, so the unique_ptr takes ownership;
    // w is a typed view of the same object and must not be deleted.
    std::unique_ptr<QWidget> window(entry->create(nullptr));
    auto* w = qobject_cast<TFrm_AA_ModalAdd1*>(window.get());
    ASSERT_NE(w, nullptr);
    open(*w);
    TFrm_SS_SaleInfo1& f = *w->SaleInfo;
    pickHouse(f, 53);
    const QString key = f.SaveKey;
    // A receipt handed over: the header and line sources are taken and cleared.
    gCopyHeaderBillId = 71;
    gCopyLinesBillId = 71;
    ASSERT_TRUE(entry->restart);
    // restart() takes the window but no receipt id, so both globals must be set before it is
    // called. Waiting for P-101 as well as for idleness matters, since a window that has not begun
    // to reload is idle too and would still show E-301.
    entry->restart(w);
    // The registration plugs the entry's copy in: receipt 71 of 赵一 replaces the owner picked.
    ASSERT_TRUE(WaitFor([&] { return Idle(&f) && f.Box_House->text() == QStringLiteral("P-101"); }));
    EXPECT_EQ(f.FDM_Detail1.recordCount(), 2);
    EXPECT_EQ(gCopyHeaderBillId, 0);
    EXPECT_EQ(gCopyLinesBillId, 0);
    EXPECT_NE(f.SaveKey, key) << "a copied receipt is a new one";
    // The registry, the hook and the copy callbacks outlive this test, so they are put back to
    // empty for the tests that run after it in the same program.
    UnregisterModuleWindow(QStringLiteral("B_Y_NewYmx"));
    SetReceiptEditHook({});
    TFrm_SS_SaleInfo1::SetCopyCallbacks({}, {});
}

// One run of the save test. withStyle decides whether a print style exists and thus whether a
// print job is expected; smsSendType goes into gSmsSendType, where 1 is expected to queue one
// message and 0 none.
struct SaveCase {
    const char* name;
    bool withStyle;
    int smsSendType;
};

// The cases run in a fixed order: the second deletes the print style for good, so the one that
// needs it comes first. Both save to the same house in the same database, which is why counts are
// compared with a value taken at the start of the case.
TEST_F(ReceiptEntryE2E, SavingANewReceiptStoresItPrintsItQueuesItsMessageAndClearsTheFrame) {
    loginCashier();
    gSmsDefaultTemplet = 0;
    gSmsTemplet1 = QStringLiteral("尊敬的<业主姓名>，您已缴费。");
    QTemporaryDir out;
    const SaveCase cases[] = {{"style and message", true, 1}, {"no style, no message", false, 0}};
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.withStyle) {
            // Done before the window is opened, so that its style box is filled without the style.
            ASSERT_TRUE(DeletePrintCfg(*Clt_DM1->Con_Print, styleId).ok());
        }
        gSmsSendType = c.smsSendType;
        const QString pdf = out.filePath(QString::fromUtf8(c.name) + QStringLiteral(".pdf"));
        report::SetPrintTestOutput(pdf);
        const int jobs = report::PrintTestJobs();
        const std::string before = scalar("SELECT COUNT(*) FROM ss_sale WHERE houseid=53");
        TFrm_AA_ModalAdd1 w;
        open(w);
        TFrm_SS_SaleInfo1& f = *w.SaleInfo;
        EXPECT_EQ(f.BoxPrintStyle->count(), c.withStyle ? 1 : 0);
        // -1 is what a combo box reports when nothing is selected, which is expected with an empty
        // list.
        EXPECT_EQ(f.BoxPrintStyle->currentIndex(), c.withStyle ? 0 : -1);
        pickHouse(f, 53);
        DoubleClickAt(f.Edit15, f.Edit15->rect().center());
        // Kept now, because a successful save clears the frame and gives it a new key.
        const QString key = f.SaveKey;
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        // Both conditions are needed: the frame may still be idle just after the click, while the
        // house box becomes empty only when the saved receipt is cleared away.
        ASSERT_TRUE(WaitFor([&] { return Idle(&f) && f.Box_House->text().isEmpty(); })) << "cleared for the next";
        EXPECT_TRUE(NoModal()) << "no question without the audit right, no message";
        EXPECT_EQ(f.FDM_Detail1.recordCount(), 0);
        EXPECT_EQ(f.Edit15->text(), QStringLiteral("0"));
        EXPECT_EQ(f.SaleId, 0);
        EXPECT_NE(f.SaveKey, key) << "the next receipt has a key of its own";

        // Stored once, read back through the server.
        EXPECT_EQ(std::stoi(scalar("SELECT COUNT(*) FROM ss_sale WHERE houseid=53")), std::stoi(before) + 1);
        const std::string saleId = scalar("SELECT MAX(saleid) FROM ss_sale WHERE houseid=53");
        MemTable m;
        HttpClient http;
        GetPackData(m, http, 0, QStringLiteral("v_ss_sale a"), QStringLiteral("*"), QStringLiteral("saleid asc"), 1,
                    QStringLiteral("saleid=") + QString::fromStdString(saleId));
        ASSERT_EQ(m.recordCount(), 1);
        EXPECT_EQ(m.field("by_houseno").asString(), "E-301");
        EXPECT_DOUBLE_EQ(m.field("ss_amt").asFloat(), 6);
        EXPECT_EQ(m.field("billstate").asInteger(), 0) << "the cashier cannot audit";
        const std::string billcode = m.field("billcode").asString();
        EXPECT_FALSE(billcode.empty());
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ss_saledetail WHERE saleid=" + saleId), "2");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sm_sms WHERE referbilltype=1 AND referbillid=" + saleId),
                  c.smsSendType == 1 ? "1" : "0");
        // The job counter runs on through both cases, so the difference is what counts: one more
        // with a style, none without.
        EXPECT_EQ(report::PrintTestJobs(), jobs + (c.withStyle ? 1 : 0));
        if (c.withStyle) {
            EXPECT_GT(QFileInfo(pdf).size(), 0);
            const QString pages = out.filePath(QStringLiteral("pages.pdf"));
            // The test printer's file is checked only for having content. To search the words, the
            // report prepared for that print is exported to a second PDF and its text read back.
            ASSERT_TRUE(report::ExportPdf(PrintReportEngine().prepared(), pages).ok);
            const QString text = PdfText(pages);
            EXPECT_TRUE(text.contains(QString::fromStdString(billcode))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("入口物业费"))) << text.toStdString();
        }
    }
}

// 补交欠款 typed key by key with more digits than the server keeps: the entry's totals are the
// ones the save is checked against and stores (it used to show 939231.45 + the lines and refuse
// the save with "单据金额与明细不符").
TEST_F(ReceiptEntryE2E, ATypedFigureOfSixteenDigitsSavesWithTheTotalsShown) {
    loginCashier();
    TFrm_AA_ModalAdd1 w;
    open(w);
    TFrm_SS_SaleInfo1& f = *w.SaleInfo;
    pickHouse(f, 53);
    // Read before typing, so the expected total can be worked out from the lines as the entry
    // itself shows them.
    const QString lines = f.Edit20->text();
    f.Edit19->setFocus();
    f.Edit19->selectAll();
    QTest::keyClicks(f.Edit19, QStringLiteral("939231.4549999999"));
    // Leaves the field, which completes the figure before the total is read.
    QTest::keyClick(f.Edit19, Qt::Key_Tab);
    const QString total = f.Edit11->text();
    // At 15 significant digits 939231.4549999999 becomes 939231.455, written here as 939231455
    // with exponent -3. With the 6 of the lines the sum is 939237.455, rounded to two decimals
    // afterwards. Adding the digits as typed would give 939237.4549999999, which rounds down to
    // 939237.45.
    EXPECT_EQ(total, QString::fromStdString((Decimal::Parse(lines.toStdString()).value() + Decimal(939231455, -3)).rounded(2).text()));
    DoubleClickAt(f.Edit15, f.Edit15->rect().center());
    const std::string before = scalar("SELECT COUNT(*) FROM ss_sale WHERE houseid=53");
    BoxAnswer refusal;
    refusal.expect();
    QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    // The wait ends on either outcome, so a refusal fails the test at once and with its own text
    // instead of running into the timeout.
    ASSERT_TRUE(WaitFor([&] { return refusal.seen || (Idle(&f) && f.Box_House->text().isEmpty()); }));
    ASSERT_FALSE(refusal.seen) << refusal.text.toStdString();
    EXPECT_EQ(std::stoi(scalar("SELECT COUNT(*) FROM ss_sale WHERE houseid=53")), std::stoi(before) + 1);
    const std::string saleId = scalar("SELECT MAX(saleid) FROM ss_sale WHERE houseid=53");
    EXPECT_EQ(scalar("SELECT t_amt FROM ss_sale WHERE saleid=" + saleId), total.toStdString());
    // The arrears keep their three decimals in bj_amt, although the total stored in t_amt has two.
    EXPECT_EQ(scalar("SELECT bj_amt FROM ss_sale WHERE saleid=" + saleId), "939231.455");
}

// One way of opening the edit window. saveEnabled is the expectation for everything that changes
// the receipt: the save button, the grid, the line actions and the add and delete buttons.
struct EditCase {
    const char* name;
    int saleId;
    int viewFlag;
    QString caption;
    bool saveEnabled;
};

// Receipt 74 is inserted as pending (billstate 0) and is opened twice, so the view flag alone
// separates the editable case from the one that is only shown. Receipt 71 is the audited one.
TEST_F(ReceiptEntryE2E, TheEditWindowOpensAStoredReceiptEditableOnlyWhilePending) {
    ASSERT_EQ(server->exec("INSERT INTO ss_sale(saleid, billcode, billdate, houseid, departmentid, xm_amt, t_amt, "
                           "ys_amt, ss_amt, billstate) VALUES (74, 'PSK-074', '2026-05-04', 52, 41, 30, 30, 30, 30, 0)"),
              "");
    ASSERT_EQ(server->exec("INSERT INTO ss_saledetail(saleid, chargeitemid, qty, price, amt, d_remark) VALUES "
                           "(74, 63, 1, 30, 30, '五月五')"),
              "");
    const EditCase cases[] = {{"pending", 74, 0, QStringLiteral("修改单据"), true},
                              {"audited", 71, 0, QStringLiteral("修改单据"), false},
                              {"shown only", 74, 1, QStringLiteral("单据明细"), false}};
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFrm_AA_ModalEdit1 w;
        w.EditReceiptId = c.saleId;
        w.EditViewFlag = c.viewFlag;
        w.show();
        ASSERT_TRUE(WaitFor([&] { return Idle(w.SaleInfo); }));
        TFrm_SS_SaleInfo1& f = *w.SaleInfo;
        EXPECT_EQ(w.windowTitle(), c.caption);
        EXPECT_EQ(f.Edit1->text(), c.saleId == 74 ? QStringLiteral("PSK-074") : QStringLiteral("PSK-071"));
        EXPECT_FALSE(f.Box_House->isEnabled());
        // isHidden() is true for a widget that was itself hidden, whereas isVisible() would also
        // be false merely because a parent is not on screen.
        for (QWidget* hidden : std::initializer_list<QWidget*>{f.Label29, f.BoxPrintStyle, f.CheckBox1, f.BitBtn4})
            EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
        EXPECT_EQ(f.BitBtn1->isEnabled(), c.saveEnabled);
        EXPECT_EQ(f.cxGrid2->editable(), c.saveEnabled);
        for (QAction* a : {f.N3, f.N4, f.N5, f.N11, f.N13}) EXPECT_EQ(a->isEnabled(), c.saveEnabled);
        // Checks one direction only: the layout entry must not be enabled when saving is not. For
        // the pending receipt it demands nothing.
        EXPECT_FALSE(f.N1->isEnabled() && !c.saveEnabled);
        EXPECT_EQ(f.SpBtAdd->isEnabled(), c.saveEnabled);
        EXPECT_EQ(f.SpBtDelete->isEnabled(), c.saveEnabled);
        EXPECT_GT(f.FDM_Detail1.recordCount(), 0);
        SaveShot(&w, QStringLiteral("ModalEdit1_") + QString::fromUtf8(c.name).replace(u' ', u'_'));
        // Esc leaves without a save.
        QTest::keyClick(&w, Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); }));
        // 0 means the window was left without saving; the next test gets 1 from the save button.
        EXPECT_EQ(w.EditResult, 0);
    }
}

// Pressing save on an unchanged receipt still counts as a success for the caller, result 1, but no
// AA_EditBill/ request may be sent.
TEST_F(ReceiptEntryE2E, AnUnchangedEditSendsNothingAndClosesWithOne) {
    ASSERT_EQ(server->exec("INSERT INTO ss_sale(saleid, billcode, billdate, houseid, departmentid, xm_amt, t_amt, "
                           "ys_amt, ss_amt, billstate) VALUES (75, 'PSK-075', '2026-05-05', 52, 41, 30, 30, 30, 30, 0)"),
              "");
    ASSERT_EQ(server->exec("INSERT INTO ss_saledetail(saleid, chargeitemid, qty, price, amt) VALUES (75, 63, 1, 30, 30)"), "");
    int edits = 0;
    SetRequestFailHook([&](const QString& m, const Json&) {
        if (m == QStringLiteral("AA_EditBill/")) ++edits;
        return false;
    });
    // The administrator is asked whether to audit; No keeps it a plain save.
    BoxAnswer audit;
    // RunReceiptEdit returns only when its window has closed, so the clicks are prepared here. The
    // answer to the audit question is armed just before the click that raises it, and audit lives
    // outside the lambda so that it can be read afterwards.
    OnNextModal([&](QWidget* m) {
        auto* w = qobject_cast<TFrm_AA_ModalEdit1*>(m);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(WaitFor([&] { return Idle(w->SaleInfo); }));
        audit.expect(QMessageBox::No);
        QTest::mouseClick(w->SaleInfo->BitBtn1, Qt::LeftButton);
    });
    const int result = RunReceiptEdit(nullptr, 75, 0, 0);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(audit.seen);
    EXPECT_EQ(audit.text, QStringLiteral("是否审核该单？"));
    EXPECT_EQ(edits, 0) << "nothing to save";
}

TEST_F(ReceiptEntryE2E, EnterWalksTheHeaderAndTheTotalsToSaveOrExit) {
    // Each name is where the focus lands after one Enter. The walk starts in DateTimePicker1,
    // which is therefore not in the list.
    const QStringList newWalk = {
        "Edit1",  "EditOP", "Box_House", "Edit_Company", "Edit5",  "Edit3",  "Edit9",  "Edit8",
        "Edit17", "Edit6",  "Box_ZG",    "Box_KJ",       "Box_SKR", "Box_YWY", "Box_Department", "Box_SKFS",
        "Box_Section", "Edit2", "Edit18", "Edit4", "Edit7", "Edit20", "Edit19", "Edit10",
        "Edit11", "Edit12", "Edit13", "Edit14", "Edit15", "BitBtn1"};
    QStringList auditedWalk = newWalk;
    // On an audited receipt the house box and the save button are disabled and cannot take the
    // focus, so the walk passes the one by and ends on BitBtn3 instead of BitBtn1.
    auditedWalk.removeOne(QStringLiteral("Box_House"));
    auditedWalk.last() = QStringLiteral("BitBtn3");
    struct WalkCase {
        const char* name;
        int saleId;  // 0: a new receipt
        QStringList walk;
    } cases[] = {{"new receipt", 0, newWalk}, {"audited receipt", 71, auditedWalk}};
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Owns whichever window the case opens, while f points to the frame inside it and is valid
        // only until host is reset at the end of the round.
        std::unique_ptr<QWidget> host;
        TFrm_SS_SaleInfo1* f = nullptr;
        if (c.saleId == 0) {
            auto* w = new TFrm_AA_ModalAdd1;
            host.reset(w);
            open(*w);
            f = w->SaleInfo;
        } else {
            auto* w = new TFrm_AA_ModalEdit1;
            host.reset(w);
            w->EditReceiptId = c.saleId;
            w->show();
            QApplication::setActiveWindow(w);
            ASSERT_TRUE(WaitFor([&] { return Idle(w->SaleInfo); }));
            f = w->SaleInfo;
        }
        f->DateTimePicker1->setFocus();
        ASSERT_TRUE(WaitFor([&] { return f->DateTimePicker1->hasFocus(); }));
        QStringList walked;
        for (int i = 0; i < c.walk.size(); ++i) {
            // The key goes to whatever has the focus now, so one wrong step shifts the rest of the
            // walk and the comparison shows where it began.
            QWidget* at = QApplication::focusWidget();
            ASSERT_NE(at, nullptr);
            QTest::keyClick(at, Qt::Key_Return);
            QWidget* now = QApplication::focusWidget();
            // The remark box's line edit stands for the box.
            if (now && now->parentWidget() == f->Edit2) now = f->Edit2;
            walked << (now ? now->objectName() : QStringLiteral("?"));
        }
        EXPECT_EQ(walked, c.walk);
        EXPECT_TRUE(NoModal()) << "Enter in 本次实收 does not save";
        host.reset();
    }
}

}  // namespace
