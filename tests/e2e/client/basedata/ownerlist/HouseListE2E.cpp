// 业主目录 against the real application server: the first read and the pager,
// the filters on the left, the four batch updates with their log rows, the
// delete of owners one of whom has a receipt, the fixed charge items of the
// focused owner and the owner editor's registration.
#include <gtest/gtest.h>

#include <QMenu>
#include <QRadioButton>
#include "client/platform/widgets/ActivityIndicator.h"
#include <QTest>
#include <memory>

#include "client/basedata/categories/Clt_TreeList.h"
#include "client/basedata/ownerlist/AA_HouseList.h"
#include "client/basedata/ownerlist/OwnerEditorHook.h"
#include "client/basedata/batchupdate/AA_PatchEdit1.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/PicFiles.h"
#include "client/core/oplog/Clt_OpLog.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "client/core/session/Globals.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/DeleteAnswers.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

// Drives the owner list window against a real server: each test seeds tables by SQL, opens the
// window and works it with clicks, keys or menu actions. The results are compared in the client's
// tables, the status panels and the database itself. Reads run as jobs, so the steps end in waits
// on settled(), which builds on the check for an enabled window with no running job. Dialogs are
// answered by handlers that must be armed before the action that opens them.
bool Idle(QWidget* w) { return w->isEnabled() && RunningJobCount(w) == 0; }

// Owners from..from+count-1, each "业主n" with house number "Hn" and the flag.
std::string Owners(int from, int count, int useflag) {
    // The recursion starts at from and adds 1 while i is below the last id: Owners(500, 5, 1)
    // yields 500 to 504. The first row carries no condition, so a count of 0 would still insert
    // one owner.
    return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i+1 FROM n WHERE i<" +
           std::to_string(from + count - 1) + ") INSERT INTO aa_house(houseid, name, tablecode, useflag) SELECT i, '业主' || i, "
           "'H' || i, " + std::to_string(useflag) + " FROM n";
}

// The window is not opened by SetUp(): a test seeds its rows first and then calls open(), so that
// the first read already finds them.
class HouseListE2e : public LoggedInServerTest {
protected:
    void SetUp() override {
        // A fatal failure here ends SetUp() at once, and gtest then skips the test body.
        ASSERT_TRUE(db.ok);
        helpers::EnsureDataModule();
        LoggedInServerTest::SetUp();
    }
    void TearDown() override {
        // The window goes first, while the shared clients and the server it talks to still exist.
        // The hook is cleared next, because the one set by a test captures that test's locals by
        // reference, and they are gone by now.
        w.reset();
        SetOwnerEditorHook(nullptr);
        // The shared clients' open connections first: the server waits for idle ones when it stops.
        delete Clt_DM1;
        // The global outlives the test, so it must not keep pointing at the deleted object.
        Clt_DM1 = nullptr;
        LoggedInServerTest::TearDown();
    }
    helpers::LocalGridDb db;
    // Opens the directory and waits for its first read.
    void open() {
        w = std::make_unique<TFrm_AA_HouseList>();
        w->show();
        // isOpen() is needed beside settled(): just after show() the window could still look idle
        // because its first read has not begun.
        ASSERT_TRUE(WaitFor([&] { return settled() && w->List->FDM_Master1.isOpen(); }));
    }
    // Also asks that the detail's activity indicator is hidden, so a wait covers the lower grid
    // too. It dereferences w, so the window must exist before anything waits on it.
    bool settled() { return Idle(w.get()) && !w->AID_Detail1->isVisible(); }
    QString panel(int i) { return w->List->StatusPanels[i]->text(); }
    // A timeout in the ASSERT leaves only this helper: the test is marked failed, but its next
    // lines still run.
    void click(QWidget* b) {
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return settled(); }));
    }
    void clickNode(TreeView* tree, QTreeWidgetItem* node) {
        // The tree's page must be in front and the node scrolled into view before its rectangle is
        // taken; otherwise the click position could lie outside the visible viewport and miss the
        // node.
        w->PageControl1->setCurrentWidget(tree);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        ASSERT_TRUE(WaitFor([&] { return settled(); }));
    }
    QTreeWidgetItem* node(TreeView* tree, const QString& text) {
        return tree->findNode([&](const QTreeWidgetItem* n) { return n->text(0) == text; });
    }
    // Joins one field over all rows in list order, read from the client's table and not from the
    // server, so it shows what the window holds. Empty values keep their place: three owners
    // without a category give ",,".
    std::string column(const char* field) {
        MemTable& t = w->List->FDM_Master1;
        std::string out;
        for (int r = 0; r < t.recordCount(); ++r) out += (r ? "," : "") + t.textAt(r, t.fieldIndex(field));
        return out;
    }
    void selectAll() { w->List->cxGrid1->selectAllRows(); }
    std::unique_ptr<TFrm_AA_HouseList> w;
};

TEST_F(HouseListE2e, TheFirstReadListsOwnersInUseAndThePagerWalksThePages) {
    // 230 owners in use at 100 a page make three pages, the last with 30. The five disabled ones
    // start at 500, clear of the ids 1 to 230, and count only once the status filter is lifted.
    ASSERT_EQ(server->exec(Owners(1, 230, 0) + "; " + Owners(500, 5, 1)), "");
    open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("业主目录"));
    EXPECT_EQ(w->List->FullCondition, QStringLiteral("1=1 and a.useflag=0"));
    EXPECT_EQ(w->List->FDM_Master1.recordCount(), 100);
    EXPECT_EQ(panel(0), QStringLiteral("总记录：230"));
    EXPECT_EQ(panel(1), QStringLiteral("总页数：3"));
    EXPECT_EQ(panel(2), QStringLiteral("当前页：1"));
    EXPECT_FALSE(w->List->SpBtFirst->isEnabled());
    EXPECT_TRUE(w->List->SpBtNext->isEnabled());
    EXPECT_GT(w->List->cxGrid1->columnCount(), 10) << "the default columns of 业主目录主项";
    EXPECT_GT(w->cxGrid2->columnCount(), 5) << "the default columns of 业主目录明细1";
    click(w->List->SpBtNext);
    EXPECT_EQ(panel(2), QStringLiteral("当前页：2"));
    // Page 1 held the owners 1 to 100, so page 2 has to begin with 101: no owner is repeated or
    // skipped between pages.
    EXPECT_EQ(w->List->FDM_Master1.textAt(0, w->List->FDM_Master1.fieldIndex("houseid")), "101");
    click(w->List->SpBtLast);
    EXPECT_EQ(panel(2), QStringLiteral("当前页：3"));
    EXPECT_EQ(w->List->FDM_Master1.recordCount(), 30);
    EXPECT_FALSE(w->List->SpBtNext->isEnabled());
    EXPECT_TRUE(w->List->SpBtPrior->isEnabled());
    click(w->List->SpBtAll);
    EXPECT_EQ(w->List->FDM_Master1.recordCount(), 230);
    // With all rows on one page there is nowhere to go, so the four pager buttons are off, and so
    // is the button that led here.
    for (QToolButton* b : {w->List->SpBtFirst, w->List->SpBtPrior, w->List->SpBtNext, w->List->SpBtLast, w->List->SpBtAll})
        EXPECT_FALSE(b->isEnabled());
    // 全部 status: page 1 of the paged view again, the disabled owners too.
    click(w->List->RadioButton1);
    EXPECT_EQ(w->List->FDM_Master1.recordCount(), 100);
    // 230 in use plus 5 disabled.
    EXPECT_EQ(panel(0), QStringLiteral("总记录：235"));
    EXPECT_EQ(panel(2), QStringLiteral("当前页：1"));
    EXPECT_TRUE(w->List->SpBtAll->isEnabled());
}

TEST_F(HouseListE2e, ACategoryWithAnAreaAndDisabledListsOnlyThoseOwnersAndTheQueryKeepsTheFilters) {
    // Only owners 1 and 2 pass all three filters. Owner 3 is in use, 4 lies in the other area, 5
    // belongs to category 02 and 6 has no category. Owner 2 sits in the subcategory 0101, which
    // shows that choosing 01 takes in the levels below it.
    ASSERT_EQ(server->exec(
                  "INSERT INTO aa_housetype(housetypeid, parentid, name, tablecode, levelcode) VALUES"
                  " (81, -1, '住宅', '01', '01'), (82, 81, '高层', '0101', '0101'), (83, -1, '商铺', '02', '02');"
                  "INSERT INTO aa_department(departmentid, name, useflag) VALUES (61, '东区', 0), (62, '西区', 0),"
                  " (63, '旧区', 1);"
                  "INSERT INTO aa_house(houseid, name, tablecode, useflag, housetypeid, departmentid, remark) VALUES"
                  " (1, '甲', 'A1', 1, 81, 61, ''), (2, '乙', 'A2', 1, 82, 61, 'O''Brien'), (3, '丙', 'A3', 0, 82, 61, ''),"
                  " (4, '丁', 'A4', 1, 82, 62, ''), (5, '戊', 'A5', 1, 83, 61, ''), (6, '己', 'A6', 1, NULL, 61, '')"),
              "");
    open();
    EXPECT_EQ(w->PageControl1->tabText(0), QStringLiteral("类别"));
    EXPECT_EQ(w->PageControl1->tabText(1), QStringLiteral("小区"));
    // Each tree has a root above its entries: two areas in use plus the root make 3, with the
    // disabled 旧区 left out, and three categories plus the root make 4.
    ASSERT_TRUE(WaitFor([&] { return w->TreeView2->nodeCount() == 3 && w->TreeView1->nodeCount() == 4; }));
    EXPECT_EQ(w->TreeView2->topLevelItem(0)->child(0)->text(0), QStringLiteral("东区")) << "areas in use, by name";
    clickNode(w->TreeView1, node(w->TreeView1, QStringLiteral("住宅")));
    clickNode(w->TreeView2, node(w->TreeView2, QStringLiteral("东区")));
    click(w->List->RadioButton3);
    // Each click adds its own term and keeps the earlier ones. The category is matched by the
    // prefix of its level code, the area by its id.
    EXPECT_EQ(w->List->FullCondition,
              QStringLiteral("1=1 and a.useflag=1 and a.levelcode like '01%' and a.departmentid=61"));
    EXPECT_EQ(column("houseid"), "1,2");
    // A query with a quote keeps the filters; 显示全部 drops it again.
    w->ComboBox1->setCurrentIndex(kQueryRemark);
    w->Edit1->setFocus();
    TypeText(w->Edit1, QStringLiteral("O'B"));
    QTest::keyClick(w->Edit1, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
    // The query's term takes the place of 1=1, while status, category and area stay. The quote
    // typed once is doubled inside the SQL literal, so O'B becomes O''B and finds the remark
    // O'Brien of owner 2.
    EXPECT_EQ(w->List->FullCondition, QStringLiteral(" a.remark like '%O''B%'  and a.useflag=1 and a.levelcode like '01%'"
                                                     " and a.departmentid=61"));
    EXPECT_EQ(column("houseid"), "2");
    w->ComboBox1->setCurrentIndex(kQueryShowAll);
    // Setting the index from code does not make QComboBox emit activated, which it does for a
    // user's choice, so the signal is sent by hand.
    emit w->ComboBox1->activated(kQueryShowAll);
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
    EXPECT_EQ(column("houseid"), "1,2");
}

// Drives the batch-update dialog: waits for its entries, picks the entry with that text, 确定(&O).
void ChooseInDialog(const QString& text, QString* label) {
    // The handler runs after this function has returned, so text is captured by value. label is a
    // plain pointer, and the caller's string must live until the dialog has closed.
    OnNextModal([text, label](QWidget* m) {
        auto* d = qobject_cast<TFrm_AA_PatchEdit1*>(m);
        if (!d) {
            ADD_FAILURE() << m->metaObject()->className();
            m->close();
            return;
        }
        // The entries arrive by a job, so the wait includes finding the text. An empty text looks
        // for the blank entry, which is how a test clears a field.
        EXPECT_TRUE(WaitFor([&] { return Idle(d) && d->BoxGoodsFlag->findText(text) >= 0; }));
        *label = d->Label4->text();
        d->BoxGoodsFlag->setCurrentIndex(d->BoxGoodsFlag->findText(text));
        QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
    });
}

TEST_F(HouseListE2e, TheFourBatchUpdatesWriteEverySelectedOwnerAndAppearInHisLog) {
    ASSERT_EQ(server->exec("INSERT INTO aa_housetype(housetypeid, parentid, name, tablecode, levelcode) VALUES"
                           " (81, -1, '住宅', '01', '01');"
                           "INSERT INTO aa_housestatus(housestatusid, name, useflag) VALUES (41, '已入住', 0);"
                           "INSERT INTO aa_department(departmentid, name, useflag) VALUES (61, '东区', 0);"
                           "INSERT INTO aa_house(houseid, name, tablecode, useflag, housetypeid, housestatusid) VALUES"
                           " (1, '甲', 'A1', 1, 81, 41), (2, '乙', 'A2', 1, 81, 41), (3, '丙', 'A3', 1, 81, 41)"),
              "");
    open();
    // All three owners are seeded as disabled and would be missing from the first list, which
    // shows only those in use. Under 全部 they also stay listed after the second update enables
    // them.
    click(w->List->RadioButton1);
    ASSERT_EQ(w->List->FDM_Master1.recordCount(), 3);
    QString label;

    // Selected once for all four updates: each later one relies on the three rows still being
    // selected.
    selectAll();
    ChooseInDialog(QString(), &label);
    w->N3->trigger();
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
    EXPECT_EQ(label, QStringLiteral("更新物业状态为："));
    // Counting NULLs on the server tells a cleared status from one written as 0 or as empty text.
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_house WHERE housestatusid IS NULL"), "3") << "the empty entry is NULL";
    EXPECT_EQ(column("by_housestatus"), ",,");

    ChooseInDialog(QStringLiteral("启用"), &label);
    w->N21->trigger();
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
    EXPECT_EQ(label, QStringLiteral("更新业主标志为："));
    EXPECT_EQ(server->scalar("SELECT group_concat(useflag) FROM aa_house"), "0,0,0") << "启用 is written as 0";

    ChooseInDialog(QStringLiteral("东区"), &label);
    w->N12->trigger();
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
    EXPECT_EQ(server->scalar("SELECT group_concat(departmentid) FROM aa_house"), "61,61,61");
    EXPECT_EQ(column("by_department"), "东区,东区,东区");

    // 更新业主类别 with the root "全部": the owners lose their category.
    bool picked = false;
    // The category is chosen in a tree window and not in the dialog ChooseInDialog() drives, so
    // this update needs its own handler.
    OnNextModal([&](QWidget* m) {
        auto* t = qobject_cast<TFrm_Clt_TreeList*>(m);
        if (!t) {
            ADD_FAILURE() << m->metaObject()->className();
            m->close();
            return;
        }
        // The tree is filled by a job, so the root has to be there before it can be selected.
        EXPECT_TRUE(WaitFor([&] { return Idle(t) && t->TreeView1->topLevelItemCount() == 1; }));
        t->TreeView1->selectNode(t->TreeView1->topLevelItem(0));
        QTest::mouseClick(t->SpeedButton1, Qt::LeftButton);
        picked = true;
    });
    w->N20->trigger();
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
    EXPECT_TRUE(picked);
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_house WHERE housetypeid IS NULL"), "3");
    EXPECT_EQ(column("by_housetype"), ",,");
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_house WHERE updateopid IS NOT NULL"), "3");

    // 操作日志 of the focused owner: his four batch updates, in order.
    EXPECT_EQ(server->scalar("SELECT group_concat(opcontent, '|') FROM (SELECT opcontent FROM xt_log WHERE billid=2 AND "
                             "logflag=1 ORDER BY logid)"),
              "批量更新物业状态|批量更新业主标志|批量更新所属小区|批量更新业主类别");
    // Rows count from 0, so row 1 is owner 2. All three rows were selected for the updates, yet
    // the log is opened for the focused owner alone, which RecordId confirms.
    w->List->cxGrid1->setFocusedRow(1);
    // -1 tells a log window that never opened from one that opened with no rows.
    int logRows = -1;
    OnNextModal([&](QWidget* m) {
        auto* log = qobject_cast<TFrm_Clt_OpLog*>(m);
        if (!log) {
            ADD_FAILURE() << m->metaObject()->className();
            m->close();
            return;
        }
        EXPECT_TRUE(WaitFor([&] { return Idle(log) && log->FDM_Master1.isOpen(); }));
        logRows = log->FDM_Master1.recordCount();
        EXPECT_EQ(log->RecordId, 2);
        log->close();
    });
    w->N11->trigger();
    EXPECT_EQ(logRows, 4);
}

TEST_F(HouseListE2e, DeletingThreeOwnersOfWhomTheSecondHasAReceiptListsThatOne) {
    ASSERT_EQ(server->exec("INSERT INTO aa_house(houseid, name, tablecode, useflag) VALUES (1, '甲', 'A1', 0),"
                           " (2, '乙', 'A2', 0), (3, '丙', 'A3', 0), (4, '丁', 'A4', 0);"
                           "INSERT INTO ss_sale(saleid, houseid) VALUES (900, 2)"),
              "");
    open();
    // Owner 4 stays unselected, so his survival shows that the delete keeps to the selection.
    for (int r = 0; r < 3; ++r) w->List->cxGrid1->selectRow(r);
    QString memo, question;
    DeleteAnsweringYes(w->List->SpBtDelete, &question, &memo);
    // The memo is part of the wait because settled() could already hold before the delete has
    // reported the refused owner.
    ASSERT_TRUE(WaitFor([&] { return !memo.isEmpty() && settled(); }));
    EXPECT_EQ(question, QStringLiteral("是否确定删除？"));
    EXPECT_EQ(memo, QStringLiteral("序号2：该业主已开具收款收据，不能删除！\n"));
    // One refusal does not stop the batch: owner 3, after the refused owner 2, is deleted all the
    // same.
    EXPECT_EQ(server->scalar("SELECT group_concat(houseid) FROM aa_house"), "2,4");
    EXPECT_EQ(column("houseid"), "2,4");
    EXPECT_EQ(panel(0), QStringLiteral("总记录：2")) << "the two deleted no longer count";
}

TEST_F(HouseListE2e, DeletingEveryOwnerLeavesNoneCounted) {
    ASSERT_EQ(server->exec(Owners(1, 7, 0)), "");
    open();
    EXPECT_EQ(panel(0), QStringLiteral("总记录：7"));
    selectAll();
    QString memo, question;
    DeleteAnsweringYes(w->List->SpBtDelete, &question, &memo);
    // No owner is refused here, so there is no memo to wait for; the emptied list marks the end
    // instead.
    ASSERT_TRUE(WaitFor([&] { return settled() && w->List->FDM_Master1.recordCount() == 0; }));
    EXPECT_EQ(memo, QString());
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_house"), "0");
    EXPECT_EQ(panel(0), QStringLiteral("总记录：0"));
    // No owners means no pages, not one empty page.
    EXPECT_EQ(panel(1), QStringLiteral("总页数：0"));
}

TEST_F(HouseListE2e, TheDetailShowsTheFocusedOwnersFixedChargeItems) {
    ASSERT_EQ(server->exec("INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price) VALUES(101, '物业费', 'SF1', 1),"
                           " (102, '水费', 'SF2', 3), (103, '电费', 'SF3', 1);"
                           "INSERT INTO aa_house(houseid, name, tablecode, useflag) VALUES (1, '甲', 'A1', 0), (2, '乙', 'A2', 0);"
                           "INSERT INTO aa_housechargeitem(housechargeitemid, houseid, chargeitemid, qty, price) VALUES"
                           " (1, 1, 101, 1, 1), (2, 2, 102, 1, 3), (3, 2, 103, 1, 1)"),
              "");
    open();
    SaveShot(w.get(), QStringLiteral("house_list"));
    // "closed" keeps a table not yet open apart from an open one without rows, which gives an
    // empty string. The waits below call this repeatedly, possibly while a read is under way.
    auto items = [&] {
        std::string out;
        MemTable& t = w->FDM_Detail1;
        if (!t.isOpen()) return std::string("closed");
        for (int r = 0; r < t.recordCount(); ++r) out += (r ? "," : "") + t.textAt(r, t.fieldIndex("by_chargeitemname"));
        return out;
    };
    EXPECT_EQ(w->PageControl2->tabText(0), QStringLiteral("固定收费项目"));
    EXPECT_EQ(items(), "物业费");
    EXPECT_EQ(w->CurHouseId, 1);
    DataGrid* g = w->List->cxGrid1;
    QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, g->view()->visualRect(g->gridModel()->index(1, 1)).center());
    // The expected items belong in the wait: straight after the click settled() could still be
    // true for the previous owner's detail.
    ASSERT_TRUE(WaitFor([&] { return settled() && items() == "水费,电费"; }));
    // Quick changes: the items end up the focused owner's.
    for (int i = 0; i < 7; ++i) g->setFocusedRow(i % 2);
    // i % 2 runs 0,1,0,1,0,1,0, so the focus ends on owner 1. A late answer for owner 2 that
    // overwrote the detail would show 水费,电费 instead.
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
    EXPECT_EQ(w->CurHouseId, 1);
    EXPECT_EQ(items(), "物业费");
}

TEST_F(HouseListE2e, AddAndEditGoThroughTheRegisteredEditorAndOnlyTheDetailIsReadAgain) {
    ASSERT_EQ(server->exec("INSERT INTO aa_housetype(housetypeid, parentid, name, tablecode, levelcode) VALUES"
                           " (81, -1, '住宅', '01', '01');"
                           "INSERT INTO aa_department(departmentid, name, useflag) VALUES (61, '东区', 0);"
                           "INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price) VALUES(101, '物业费', 'SF1', 1);"
                           "INSERT INTO aa_house(houseid, name, tablecode, useflag, housetypeid, departmentid) VALUES"
                           " (1, '甲', 'A1', 0, 81, 61)"),
              "");
    open();
    EXPECT_FALSE(w->List->SpBtAdd->isEnabled()) << "no editor registered";
    EXPECT_FALSE(w->List->SpBtEdit->isEnabled());
    // Compared with the function's own answer and not with a fixed value, so the test holds
    // whether or not picture files are available.
    EXPECT_EQ(w->N9->isEnabled(), PicFilesAvailable());
    std::vector<std::pair<int, OwnerPresets>> calls;
    // Stands in for the editor: it opens no window, records the mode and presets it was given and
    // writes straight to the server. Since calls is captured by reference, the hook must not
    // outlive this test, which TearDown() sees to.
    SetOwnerEditorHook([&](QWidget* owner, DataGrid* target, int mode, const OwnerPresets& p) {
        EXPECT_EQ(owner, w.get());
        EXPECT_EQ(target, w->List->cxGrid1);
        // Recorded before the insert, because the size numbers the new owner: the first call
        // writes owner 11 as N1, the second owner 12 as N2, so the two never collide.
        calls.push_back({mode, p});
        // What a save does meanwhile: a new item of the owner, a new owner elsewhere.
        EXPECT_EQ(server->exec("INSERT INTO aa_housechargeitem(houseid, chargeitemid, qty, price) VALUES (1, 101, 1, 1);"
                               "INSERT INTO aa_house(houseid, name, tablecode, useflag) VALUES (" +
                               std::to_string(10 + calls.size()) + ", '新', 'N" +
                               std::to_string(calls.size()) + "', 0)"),
                  "");
        return true;
    });
    // Registering the hook enables the button in a window that is already open.
    EXPECT_TRUE(w->List->SpBtAdd->isEnabled());
    // One entry and the root in each tree; the nodes must be there before they can be clicked.
    ASSERT_TRUE(WaitFor([&] { return w->TreeView1->nodeCount() == 2 && w->TreeView2->nodeCount() == 2; }));
    clickNode(w->TreeView1, node(w->TreeView1, QStringLiteral("住宅")));
    clickNode(w->TreeView2, node(w->TreeView2, QStringLiteral("东区")));
    click(w->List->SpBtAdd);
    ASSERT_EQ(calls.size(), 1u);
    // Mode 0 is an add and mode 1, checked further down, an edit. The nodes chosen in the two
    // trees reach the editor as presets, each with its id and its name.
    EXPECT_EQ(calls[0].first, 0);
    EXPECT_EQ(calls[0].second.categoryId, 81);
    EXPECT_EQ(calls[0].second.categoryName, QStringLiteral("住宅"));
    EXPECT_EQ(calls[0].second.areaId, 61);
    EXPECT_EQ(calls[0].second.areaName, QStringLiteral("东区"));
    // Each hook call gives owner 1 one more charge item, so the detail grows to 1 after the add
    // and to 2 after the edit only if it is read again each time.
    ASSERT_TRUE(WaitFor([&] { return settled() && w->FDM_Detail1.recordCount() == 1; }));
    click(w->List->SpBtEdit);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].first, 1);
    ASSERT_TRUE(WaitFor([&] { return settled() && w->FDM_Detail1.recordCount() == 2; }));
    EXPECT_EQ(w->List->FDM_Master1.recordCount(), 1) << "the owners were not read again";
}

}  // namespace
