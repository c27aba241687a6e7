// The batch charge item picker against the real application server on a
// receipt-shaped host: ticks by clicks in the indicator column, the search
// typed and sent with Enter, the category tree clicked, "选择" clicked.
#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QTest>

#include "client/charging/batchpicker/Clt_GoodsSel1.h"
#include "client/charging/batchpicker/GoodsSelEditorHook.h"
#include "client/charging/batchpicker/GoodsSelRules.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/e2e/client/charging/batchpicker/ReceiptLinesHost.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

// Runs the batch picker over a host shaped like a receipt, whose line table FDM_Detail1 receives
// the ticked items. SetUp seeds two categories and five items, one of them out of use, so a plain
// read shows four. The window tests create the host, then the picker, and call open, which hands
// over the host's grid and table and waits for tree and list. Helpers that click or search do not
// wait themselves; the tests then wait for Idle together with the expected FullCondition. The last
// test loads pictures into a table without any window.
class GoodsSelE2e : public LoggedInServerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok);
        helpers::EnsureDataModule();
        LoggedInServerTest::SetUp();
        // Failures in the base SetUp do not end this function by themselves, and without a server
        // the inserts below cannot run.
        if (HasFatalFailure()) return;
        // The items differ on purpose: 13 has the rate 10, 14 is out of use, 15 has a quote in its
        // name and a remark. Category 1 holds 12 and 13, category 2 the others. They run one by
        // one so that a failing statement is named.
        for (const char* sql : {
                 "INSERT INTO aa_chargeitemtype(chargeitemtypeid, parentid, name, namecode, tablecode, levelcode) "
                 "VALUES (1, -1, '能耗类', 'NHL', '01', '0001'), (2, -1, '服务类', 'FWL', '02', '0002')",
                 "INSERT INTO aa_chargeitem(chargeitemid, name, namecode, tablecode, price, chargeitemtypeid, chargeflag, "
                 "cycleflag, gtflag, gtrate, dfrate, remark, useflag) VALUES "
                 "(11, '物业费', 'WYF', 'WY01', 2.5, 2, 0, 1, 0, 1, 1, '', 0), "
                 "(12, '水费', 'SF', 'SF01', 3.2, 1, 1, 6, 0, 1, 1, '', 0), "
                 "(13, '电费', 'DF', 'DF01', 0.8, 1, 1, 5, 0, 1, 10, '', 0), "
                 "(14, '旧垃圾费', 'JLJF', 'LJ01', 5, 2, 2, 9, 0, 1, 1, '', 1), "
                 "(15, 'O''Brien 清洁费', 'QJF', 'QJ01', 20, 2, 2, 9, 0, 1, 1, '楼道', 0)"}) {
            ASSERT_EQ(server->exec(sql), "") << sql;
        }
    }
    void TearDown() override {
        // The hook is global and may hold a lambda that refers to locals of the test, so it is
        // emptied before another test can call it.
        SetGoodsSelEditorHook({});
        // The shared clients' open connections first: the server waits for idle ones when it stops.
        delete Clt_DM1;
        // The pointer is global and outlives the test, so it must not keep the address of the
        // deleted object.
        Clt_DM1 = nullptr;
        LoggedInServerTest::TearDown();
    }
    // A member rather than a local of SetUp, so that it lives through the test and its TearDown.
    helpers::LocalGridDb db;
    // The open table counts too: before the first read has begun, the window is enabled and has no
    // job either.
    static bool Idle(TFrm_Clt_GoodsSel1& w) {
        return w.isEnabled() && RunningJobCount(&w) == 0 && w.List->FDM_Master1.isOpen();
    }
    // The picker of the host, shown, its tree, columns and first page read.
    void open(TFrm_Clt_GoodsSel1& w, ReceiptLinesHost& host) {
        // Mode, grid and table are set before show, so the picker knows its target from the start.
        w.Mode = 0;
        w.LinesGrid = host.cxGrid2;
        w.LinesTable = &host.FDM_Detail1;
        w.show();
        // Three nodes are the root and the two categories, which shows that the tree has been read
        // as well as the list.
        ASSERT_TRUE(WaitFor([&] { return Idle(w) && w.TreeView1->nodeCount() == 3; }));
    }
    // Goes by the rows of the grid, so the result also shows the order in which the items are
    // displayed.
    static QStringList codes(TFrm_Clt_GoodsSel1& w) {
        QStringList out;
        DataGrid* g = w.List->cxGrid1;
        for (int r = 0; r < g->rowCount(); ++r) out << g->cellText(r, g->columnOfField(QStringLiteral("tablecode")));
        return out;
    }
    // Finds the item in the table by its key and turns that row into a row of the grid; -1 means
    // the item is not on the page that was read.
    static int viewRowOf(TFrm_Clt_GoodsSel1& w, int chargeItemId) {
        const int src = w.List->FDM_Master1.findRow({"chargeitemid"}, {Value{int64_t(chargeItemId)}});
        return src < 0 ? -1 : w.List->cxGrid1->viewRowOfSource(src);
    }
    // A click on the row's box in the indicator column.
    static void toggleTick(TFrm_Clt_GoodsSel1& w, int chargeItemId) {
        DataGrid* g = w.List->cxGrid1;
        // The click reverses the state of the row, so a caller has to know whether it is ticked;
        // the tests call untickAll first for that reason.
        const int row = viewRowOf(w, chargeItemId);
        ASSERT_GE(row, 0) << chargeItemId;
        QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {},
                          g->view()->visualRect(g->gridModel()->index(row, 0)).center());
    }
    static void untickAll(TFrm_Clt_GoodsSel1& w) {
        DataGrid* g = w.List->cxGrid1;
        for (int r : g->selectedRows()) {
            QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {},
                              g->view()->visualRect(g->gridModel()->index(r, 0)).center());
        }
        // A click that missed its row would leave a tick behind and spoil the counts that follow.
        ASSERT_EQ(g->selectedRowCount(), 0);
    }
    // Only clicks. The caller has to wait for the new condition, otherwise it reads the rows from
    // before the click.
    static void clickNode(TFrm_Clt_GoodsSel1& w, const QString& caption) {
        QTreeWidgetItem* n = w.TreeView1->findNode([&](const QTreeWidgetItem* i) { return i->text(0) == caption; });
        ASSERT_NE(n, nullptr) << caption.toStdString();
        QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {}, w.TreeView1->visualItemRect(n).center());
    }
    static void search(TFrm_Clt_GoodsSel1& w, const QString& text) {
        w.Edit1->setFocus();
        // The former text is selected and deleted first; an empty text therefore sends an empty
        // search.
        QTest::keyClick(w.Edit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.Edit1, Qt::Key_Delete);
        TypeText(w.Edit1, text);
        QTest::keyClick(w.Edit1, Qt::Key_Return);
    }
    static QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
};

TEST_F(GoodsSelE2e, ThreeTickedOfWhichOneIsALineAppendTwoLinesInReverseOrderOfTicking) {
    ReceiptLinesHost host;
    ASSERT_TRUE(host.FDM_Detail1.isOpen()) << "the line table of a new receipt";
    // Item 12 is made a line before the picker opens, to be the duplicate among the three ticks.
    host.AddLine(12, "水费");
    // Read after AddLine, so that only the computations caused by the picker are counted.
    const int computedBefore = host.computed;
    // The host is the owner and is declared first; locals are destroyed in reverse order, so the
    // picker goes before its owner and is not deleted twice.
    TFrm_Clt_GoodsSel1 w(&host);
    open(w, host);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("批量选择收费项目"));
    EXPECT_EQ(codes(w), (QStringList{"WY01", "SF01", "DF01", "QJ01"})) << "items in use only, by key";
    EXPECT_EQ(w.List->FullCondition, QStringLiteral("1=1 and a.useflag=0"));
    // Five items were seeded, and 14 is out of use.
    EXPECT_EQ(w.List->StatusPanels[0]->text(), QStringLiteral("总记录：4"));
    DataGrid* g = w.List->cxGrid1;
    // The table holds numbers in these two fields; the grid has to show the words for them.
    EXPECT_EQ(g->cellText(viewRowOf(w, 13), g->columnOfField(QStringLiteral("chargeflag"))), QStringLiteral("计量性收费"));
    EXPECT_EQ(g->cellText(viewRowOf(w, 11), g->columnOfField(QStringLiteral("cycleflag"))), QStringLiteral("月"));
    untickAll(w);  // a read leaves its first row selected

    toggleTick(w, 13);  // 电费
    toggleTick(w, 11);  // 物业费
    toggleTick(w, 12);  // 水费, already a line
    EXPECT_EQ(g->selectedRowCount(), 3);
    SaveShot(&w, QStringLiteral("goods_picker"));
    QTest::mouseClick(w.ToolButton1, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible()) << "without 连续选择 the window closes";

    MemTable& lines = host.FDM_Detail1;
    // One line was there and two were added; a second line for item 12 would make four.
    ASSERT_EQ(lines.recordCount(), 3);
    EXPECT_EQ(host.Text(0, "chargeitemid"), "12");
    EXPECT_EQ(host.Text(1, "chargeitemid"), "11") << "the last ticked first: 水费 skipped, then 物业费";
    EXPECT_EQ(host.Text(2, "chargeitemid"), "13");
    EXPECT_EQ(host.computed, computedBefore + 2) << "each new line posted through the line computation";
    // Rows 1 and 2 are the new lines; row 0 was the host's own.
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(host.Text(row, "startdate"), today().toStdString());
        EXPECT_EQ(host.Text(row, "startqty"), "0");
        EXPECT_EQ(host.Text(row, "endqty"), "0");
    }
    EXPECT_EQ(host.Text(1, "qty"), "1");
    EXPECT_EQ(host.Text(1, "by_chargeitemno"), "WY01");
    EXPECT_EQ(host.Text(1, "by_chargeitemname"), "物业费");
    EXPECT_EQ(host.Text(1, "price"), "2.5");
    EXPECT_EQ(host.Text(1, "amt"), "2.5") << "one month at 2.5";
    // Only its presence is checked, because the date itself moves with the day of the run.
    EXPECT_FALSE(host.Text(1, "enddate").empty()) << "the period end of a monthly item";
    EXPECT_EQ(host.Text(2, "by_dfrate"), "10");
    EXPECT_EQ(host.Text(2, "qty"), "0") << "a metered line: (0 - 0) x 10";
    EXPECT_EQ(g->selectedRowCount(), 0) << "every tick removed";
}

TEST_F(GoodsSelE2e, NothingTickedAsksForATickAndContinuousChoiceKeepsTheWindowOpen) {
    ReceiptLinesHost host;
    TFrm_Clt_GoodsSel1 w(&host);
    open(w, host);
    DataGrid* g = w.List->cxGrid1;
    // Without this the row selected by the read would count as a tick, and the message about
    // ticking would not come.
    untickAll(w);
    BoxAnswer box;
    box.expect();
    QTest::mouseClick(w.ToolButton1, Qt::LeftButton);
    // Asked for without waiting: the message has been shown and answered by the time the click
    // returns.
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, QStringLiteral("请勾选产品！"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(host.FDM_Detail1.recordCount(), 0);

    // Aimed at the box itself near the left edge; the middle of a wide check box can lie beyond
    // its caption, where Qt ignores the click.
    QTest::mouseClick(w.CheckBox1, Qt::LeftButton, {}, QPoint(6, w.CheckBox1->height() / 2));
    ASSERT_TRUE(w.CheckBox1->isChecked());
    toggleTick(w, 15);
    toggleTick(w, 11);
    QTest::mouseClick(w.ToolButton1, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(g->selectedRowCount(), 0);
    ASSERT_EQ(host.FDM_Detail1.recordCount(), 2);
    // Item 15 was ticked first and 11 second, so 11 comes first among the lines.
    EXPECT_EQ(host.Text(0, "by_chargeitemname"), "物业费");
    EXPECT_EQ(host.Text(1, "by_chargeitemname"), "O'Brien 清洁费");
    // The same two again: nothing more.
    toggleTick(w, 11);
    toggleTick(w, 15);
    QTest::mouseClick(w.ToolButton1, Qt::LeftButton);
    // Both items are lines already, so nothing is added, but their ticks are removed all the same.
    EXPECT_EQ(host.FDM_Detail1.recordCount(), 2);
    EXPECT_EQ(g->selectedRowCount(), 0);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(GoodsSelE2e, TheSearchAndTheCategoryRestrictTogether) {
    ReceiptLinesHost host;
    TFrm_Clt_GoodsSel1 w(&host);
    open(w, host);
    EXPECT_EQ(w.Edit1->placeholderText(), QStringLiteral("编号/名称/助记码/规格型号/条码"));
    search(w, QStringLiteral("O'B"));
    // Idle may still hold just after Enter, with the old rows in place; the new text in the
    // condition shows that this search is the one answered. The quote is doubled there and single
    // in the stored name.
    ASSERT_TRUE(WaitFor([&] { return Idle(w) && w.List->FullCondition.contains(QStringLiteral("O''B")); }));
    EXPECT_EQ(codes(w), (QStringList{"QJ01"}));
    search(w, QStringLiteral("楼道"));  // the remark
    ASSERT_TRUE(WaitFor([&] { return Idle(w) && w.List->FullCondition.contains(QStringLiteral("楼道")); }));
    EXPECT_EQ(codes(w), (QStringList{"QJ01"}));
    search(w, QStringLiteral("df"));  // the mnemonic code
    ASSERT_TRUE(WaitFor([&] { return Idle(w) && w.List->FullCondition.contains(QStringLiteral("'%df%'")); }));
    // SQLite's like ignores the case of ASCII letters, so df finds the code DF.
    EXPECT_EQ(codes(w), (QStringList{"DF01"}));
    search(w, QString());
    // The space in front of 1=1 belongs to an emptied search; the same text without it comes from
    // the opening read and from a tree click.
    ASSERT_TRUE(WaitFor([&] { return Idle(w) && w.List->FullCondition == QStringLiteral(" 1=1 and a.useflag=0"); }));
    EXPECT_EQ(codes(w).size(), 4);

    clickNode(w, QStringLiteral("能耗类"));
    ASSERT_TRUE(WaitFor([&] { return Idle(w) && w.List->FullCondition.contains(QStringLiteral("levelcode")); }));
    // The category is matched by the beginning of its level code, so a category whose code starts
    // with 0001 would be included as well.
    EXPECT_EQ(w.List->FullCondition, QStringLiteral("1=1 and a.levelcode like '0001%' and a.useflag=0"));
    EXPECT_EQ(codes(w), (QStringList{"SF01", "DF01"}));
    search(w, QStringLiteral("电"));
    ASSERT_TRUE(WaitFor([&] { return Idle(w) && w.List->FullCondition.contains(QStringLiteral("电")); }));
    EXPECT_EQ(codes(w), (QStringList{"DF01"})) << "the category still restricts the search";
    clickNode(w, QStringLiteral("全部"));
    ASSERT_TRUE(WaitFor([&] { return Idle(w) && w.List->FullCondition == QStringLiteral("1=1 and a.useflag=0"); }));
    EXPECT_EQ(codes(w).size(), 4) << "a tree click drops the search";
}

TEST_F(GoodsSelE2e, ItemsArePagedAndAnItemOfTheSecondPageIsPicked) {
    // The numbers 100 to 229 make 130 items, and with the four seeded ones in use 134: a page of
    // 100 and one of 34.
    ASSERT_EQ(server->exec("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i+1 FROM n WHERE i<229) "
                           "INSERT INTO aa_chargeitem(chargeitemid, name, namecode, tablecode, price, chargeitemtypeid, "
                           "chargeflag, cycleflag, gtflag, gtrate, dfrate, remark, useflag) "
                           "SELECT i, '杂费' || i, 'ZF', 'ZF' || i, 1, 2, 2, 9, 0, 1, 1, '', 0 FROM n"),
              "");
    ReceiptLinesHost host;
    TFrm_Clt_GoodsSel1 w(&host);
    open(w, host);
    DataGrid* g = w.List->cxGrid1;
    EXPECT_EQ(g->rowCount(), 100) << "one page of the server's size";
    EXPECT_EQ(w.List->StatusPanels[0]->text(), QStringLiteral("总记录：134"));
    EXPECT_EQ(w.List->StatusPanels[1]->text(), QStringLiteral("总页数：2"));
    // An assertion, because a click on a disabled button does nothing and the wait below would run
    // out.
    ASSERT_TRUE(w.List->SpBtNext->isEnabled());
    QTest::mouseClick(w.List->SpBtNext, Qt::LeftButton);
    // The page number in the status bar tells the second page from the first, which would also
    // satisfy Idle.
    ASSERT_TRUE(WaitFor([&] { return Idle(w) && w.List->StatusPanels[2]->text() == QStringLiteral("当前页：2"); }));
    EXPECT_EQ(g->rowCount(), 34);
    EXPECT_FALSE(w.List->SpBtNext->isEnabled());
    // Reading a page selects its first row again, so the ticks are cleared on this page too.
    untickAll(w);
    toggleTick(w, 229);
    QTest::mouseClick(w.ToolButton1, Qt::LeftButton);
    ASSERT_EQ(host.FDM_Detail1.recordCount(), 1);
    EXPECT_EQ(host.Text(0, "by_chargeitemno"), "ZF229");
}

TEST_F(GoodsSelE2e, TheChargeItemEditorEntriesFollowTheRegistrationAndTheRights) {
    ReceiptLinesHost host;
    TFrm_Clt_GoodsSel1 w(&host);
    open(w, host);
    // As long as no hook is set there is no editor to open, and both entries are disabled.
    EXPECT_FALSE(w.N3->isEnabled());
    EXPECT_FALSE(w.N4->isEnabled());
    EXPECT_EQ(w.N3->text(), QStringLiteral("新增产品"));
    EXPECT_EQ(w.N4->text(), QStringLiteral("修改产品"));
    EXPECT_FALSE(w.ToolButton7->isVisible());
    EXPECT_FALSE(w.ToolButton8->isVisible());

    std::vector<GoodsSelEditorRequest> opened;
    DataGrid* target = nullptr;
    // Notes the requests in place of opening an editor, so the test can examine what the picker
    // would hand over.
    SetGoodsSelEditorHook([&](QWidget* owner, DataGrid* t, const GoodsSelEditorRequest& r) {
        EXPECT_EQ(owner, &w);
        target = t;
        opened.push_back(r);
        return false;
    });
    // Setting the hook enables the entries of a window that is already open.
    EXPECT_TRUE(w.N3->isEnabled());
    EXPECT_TRUE(w.N4->isEnabled());
    clickNode(w, QStringLiteral("能耗类"));
    ASSERT_TRUE(WaitFor([&] { return Idle(w) && w.List->FullCondition.contains(QStringLiteral("levelcode")); }));
    w.N3->trigger();
    clickNode(w, QStringLiteral("全部"));
    // Waits for the category clause to go, so that the second request is made with the root
    // selected.
    ASSERT_TRUE(WaitFor([&] { return Idle(w) && !w.List->FullCondition.contains(QStringLiteral("levelcode")); }));
    w.N3->trigger();
    w.N4->trigger();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(target, w.List->cxGrid1);
    // The three requests in order: new with category 1 selected, new from the root, and edit,
    // which has mode 1.
    EXPECT_EQ(opened[0].openMode, 0);
    EXPECT_EQ(opened[0].presetTypeId, 1);
    EXPECT_EQ(opened[0].presetTypeName, QStringLiteral("能耗类"));
    EXPECT_EQ(opened[1].presetTypeId, 0) << "the root is no category";
    EXPECT_EQ(opened[1].presetTypeName, QString());
    EXPECT_EQ(opened[2].openMode, 1);

    // Without the add right the editor never opens.
    NewStaff s{"op1", "操作员一", "", "pw-1", {"0100702", "0100704"}, true, false, 0};
    // He holds 0100702 and 0100704 but not 0100703, the code between them for adding a charge
    // item.
    ASSERT_GT(server->addStaff(s), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("op1"), QStringLiteral("pw-1")), QString());
    BoxAnswer box;
    box.expect();
    // The window was opened by the administrator and its entry is still enabled, so the right is
    // looked up when the entry is triggered, for the operator of that moment.
    w.N3->trigger();
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->收费项目中添加【新增】权限！"));
    // The count is unchanged, so the refusal came before the hook was called.
    EXPECT_EQ(opened.size(), 3u);
    SetGoodsSelEditorHook({});
    EXPECT_FALSE(w.N3->isEnabled());
}

TEST_F(GoodsSelE2e, APictureTheServerCannotServeIsSwallowed) {
    MemTable items;
    items.addField("chargeitemid", FieldType::Int32);
    items.addField("by_filename", FieldType::WideString, 100);
    items.addField("picfile", FieldType::Blob);
    items.open();
    // One name has no file on the server, the other points out of the folder; both must end as a
    // picture that is not there.
    for (auto [id, file] : {std::pair{1, "nosuch.jpg"}, std::pair{2, "../secret.jpg"}}) {
        items.append();
        items.field("chargeitemid").setInteger(id);
        items.field("by_filename").setString(file);
        items.post();
    }
    HttpClient http{30000, 5000};
    int asked = 0;
    // The request is passed in as a function, which lets the test count the calls around the real
    // PostGetFile.
    const int loaded = LoadItemPictures(items, [&](const QString& uid) {
        ++asked;
        return PostGetFile(http, QStringLiteral("1"), uid);
    });
    // Two calls show that the first failure did not end the loop over the rows.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(loaded, 0);
    // A failed picture leaves the field null, not an empty or partial blob.
    EXPECT_TRUE(IsNull(items.valueAt(0, items.fieldIndex("picfile"))));
    EXPECT_TRUE(IsNull(items.valueAt(1, items.fieldIndex("picfile"))));
}

}  // namespace
