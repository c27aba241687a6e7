// The tier window and its editor against the real application server, used
// as a clerk uses them: clicks on the tree, the radios and the grid, typed
// text, Enter, the box answers.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "client/charging/steps/Clt_StepItemEdit1.h"
#include "client/charging/steps/Clt_StepItemList.h"
#include "client/charging/steps/StepItemRules.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

// Puts schemes and tiers into aa_step and aa_stepitem, works the tier window with mouse and key
// events, and then checks both ends: the window's grid and condition, and the rows counted by SQL.
// The list reads in jobs, so a test waits for Idle() before it looks at the result of opening,
// clicking a node or changing a radio. Editors and boxes are modal: their handlers are set before
// the click that opens them and run inside that click. The tests start with the fixture's login,
// and the last one changes to an operator with fewer rights.
class StepItemsE2e : public LoggedInServerTest {
protected:
    // Returns the new stepid, which addTier and the expected conditions use. A useflag of 0 puts
    // the scheme in use, 1 stops it. The name goes into the SQL as it stands, so it must not
    // contain a quote.
    int addScheme(const std::string& name, int useflag = 0) {
        return static_cast<int>(server->insert("INSERT INTO aa_step(name, namecode, defaultflag, useflag) VALUES('" +
                                               name + "', '', 0, " + std::to_string(useflag) + ")"));
    }
    // Quantities and price are text so that they reach the SQL as written: "0.5" stays 0.5, where
    // std::to_string would make it 0.500000.
    int addTier(int stepId, const std::string& start, const std::string& end, const std::string& price, int useflag = 0) {
        return static_cast<int>(server->insert("INSERT INTO aa_stepitem(stepid, startqty, endqty, price, remark, useflag) VALUES(" +
                                               std::to_string(stepId) + ", " + start + ", " + end + ", " + price + ", '', " +
                                               std::to_string(useflag) + ")"));
    }
    // No running job is not enough, since that is also true before the first read has started; the
    // open table shows that a read has been done. After a later click the table may still be open
    // from the read before, so several tests also wait for the new condition or row count.
    static bool Idle(TFrm_Clt_StepItemList& list) {
        return list.isEnabled() && RunningJobCount(&list) == 0 && list.List->FDM_Master1.isOpen();
    }
    void openList(TFrm_Clt_StepItemList& list) {
        list.show();
        ASSERT_TRUE(WaitFor([&] { return Idle(list); }));
    }
    static QStringList nodes(TFrm_Clt_StepItemList& list) {
        QStringList out;
        for (QTreeWidgetItem* n : list.TreeView1->allNodes()) out << n->text(0);
        return out;
    }
    // "start-end" of every row, in grid order.
    static QStringList ranges(TFrm_Clt_StepItemList& list) {
        QStringList out;
        DataGrid* g = list.List->cxGrid1;
        // Cells are found by field name, so the order of the columns does not matter. A tier from
        // 0 to 10 gives "0-10".
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->cellText(r, g->columnOfField(QStringLiteral("startqty"))) + u'-' +
                       g->cellText(r, g->columnOfField(QStringLiteral("endqty")));
        return out;
    }
    static void clickNode(TFrm_Clt_StepItemList& list, const QString& caption) {
        QTreeWidgetItem* n = list.TreeView1->findNode([&](const QTreeWidgetItem* i) { return i->text(0) == caption; });
        ASSERT_NE(n, nullptr) << caption.toStdString();
        // An item view takes its mouse events on the viewport, and visualItemRect is in the
        // viewport's coordinates.
        QTest::mouseClick(list.TreeView1->viewport(), Qt::LeftButton, {}, list.TreeView1->visualItemRect(n).center());
    }
    // Clicks near the left edge, on the button's indicator. The centre of a radio button wider
    // than its text can lie outside the area that reacts to a click.
    static void clickRadio(QRadioButton* r) { QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2)); }
    static void doubleClickRow(DataGrid* g, int viewRow) {
        // Model column 1, because a click in column 0 ticks the row, which is how the delete below
        // picks its tier.
        DoubleClickAt(g->view()->viewport(), g->view()->visualRect(g->gridModel()->index(viewRow, 1)).center());
    }
    // Returns null, with a failure noted, when the modal window is of another class, so callers
    // must check the result. The wait is needed because a disabled editor takes no typed text.
    static TFrm_Clt_StepItemEdit1* readyEditor(QWidget* m) {
        auto* e = qobject_cast<TFrm_Clt_StepItemEdit1*>(m);
        EXPECT_NE(e, nullptr);
        if (!e) return nullptr;
        EXPECT_TRUE(WaitFor([&] { return e->isEnabled() && RunningJobCount(e) == 0; }));
        return e;
    }
    // What a clerk does to replace an edit's text: select it all, type.
    static void Retype(QLineEdit* e, const QString& text) {
        e->setFocus();
        // Without the selection the new text would be added to the old: "10" typed into a field
        // holding "0" would not give 10.
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        TypeText(e, text);
    }
    // The condition is added with AND, so "1=1" counts all tiers of the scheme. The count comes
    // back as text and is compared with "2", not 2.
    std::string tierCount(int stepId, const std::string& where) {
        return server->scalar("SELECT count(*) FROM aa_stepitem WHERE stepid=" + std::to_string(stepId) + " AND " + where);
    }
};

TEST_F(StepItemsE2e, TiersAreAddedWithTheirRepairsAndTheRangeCheckThenTheRemarkAloneIsEdited) {
    const int water = addScheme("阶梯水价");
    addScheme("峰谷电");
    // A stopped scheme, which must stay out of the tree. The two in use are inserted in the
    // opposite order to the one expected, so a tree in order of id would fail.
    addScheme("旧方案", 1);
    TFrm_Clt_StepItemList list;
    openList(list);
    EXPECT_EQ(list.windowTitle(), QStringLiteral("阶梯方案"));
    EXPECT_EQ(nodes(list), (QStringList{"峰谷电", "阶梯水价"})) << "the schemes in use, by name";
    EXPECT_EQ(list.TreeView1->selectedNode()->text(0), QStringLiteral("峰谷电")) << "the first node is selected";
    EXPECT_TRUE(list.List->RadioButton2->isChecked());
    EXPECT_EQ(list.List->RadioButton2->text(), QStringLiteral("正常"));
    clickNode(list, QStringLiteral("阶梯水价"));
    ASSERT_TRUE(WaitFor([&] { return Idle(list); }));
    // The condition joins the status of the checked radio, useflag=0 for 正常, with the stepid of
    // the selected node.
    EXPECT_EQ(list.List->FullCondition, QStringLiteral("1=1 and a.useflag=0 and a.stepid=") + QString::number(water));
    EXPECT_EQ(list.List->FDM_Master1.recordCount(), 0);

    bool done = false;
    // Runs inside the click on SpBtAdd further down. A failed ASSERT leaves only this lambda, and
    // done then stays false, which stops the test outside.
    OnNextModal([&](QWidget* m) {
        TFrm_Clt_StepItemEdit1* e = readyEditor(m);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("阶梯方案资料"));
        EXPECT_EQ(e->Edit1->text(), QStringLiteral("阶梯水价"));
        EXPECT_TRUE(e->Edit1->isReadOnly());
        EXPECT_TRUE(e->Edit5->hasFocus()) << "the start value takes the focus, not " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        EXPECT_EQ(e->Edit5->text(), QStringLiteral("0"));
        // Letters, a negative end and price 2: saved as 0 to 0 at 2.
        Retype(e->Edit5, QStringLiteral("abc"));
        // Return leads from the start value to the end value, the price, the remark and then
        // BitBtn1, and each stop is checked before the next text is typed.
        QTest::keyClick(e->Edit5, Qt::Key_Return);
        ASSERT_TRUE(e->Edit2->hasFocus());
        Retype(e->Edit2, QStringLiteral("-3"));
        QTest::keyClick(e->Edit2, Qt::Key_Return);
        ASSERT_TRUE(e->Edit4->hasFocus());
        Retype(e->Edit4, QStringLiteral("2"));
        QTest::keyClick(e->Edit4, Qt::Key_Return);
        ASSERT_TRUE(e->Edit3->hasFocus());
        QTest::keyClick(e->Edit3, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), e->BitBtn1);
        SaveShot(e, QStringLiteral("tier_editor"));
        QTest::keyClick(e->BitBtn1, Qt::Key_Return);  // 保存新增
        // BitBtn1 saves and keeps the editor open. The wait covers both sides: the new row in the
        // list's table and the editor ready for the next tier.
        ASSERT_TRUE(WaitFor([&] { return list.List->FDM_Master1.recordCount() == 1 && e->isEnabled() && RunningJobCount(e) == 0; }));
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->Edit5->text(), QStringLiteral("0"));
        EXPECT_EQ(e->Edit1->text(), QStringLiteral("阶梯水价")) << "the scheme stays for the next tier";
        EXPECT_TRUE(e->Edit5->hasFocus());

        // 10 to 5 is refused; the focus goes back to the start value.
        Retype(e->Edit5, QStringLiteral("10"));
        Retype(e->Edit2, QStringLiteral("5"));
        BoxAnswer box;
        box.expect();
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(box.text, QStringLiteral("起始值不能大于结束值！"));
        // The focus may move back only after the box has closed and events have run, so it is
        // waited for.
        EXPECT_TRUE(WaitFor([&] { return e->Edit5->hasFocus(); }, 3000))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        EXPECT_TRUE(e->isVisible());
        // 5 to 5 is a tier.
        Retype(e->Edit5, QStringLiteral("5"));
        Retype(e->Edit4, QStringLiteral("1.5"));
        Retype(e->Edit3, QStringLiteral("一档"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    // Returns only after the editor has closed, so done can be checked straight away.
    QTest::mouseClick(list.List->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(done);
    EXPECT_EQ(tierCount(water, "startqty=0 AND endqty=0 AND price=2 AND remark='' AND useflag=0"), "1");
    EXPECT_EQ(tierCount(water, "startqty=5 AND endqty=5 AND price=1.5 AND remark='一档'"), "1");
    EXPECT_EQ(tierCount(water, "1=1"), "2") << "the refused 10 to 5 was never sent";
    EXPECT_EQ(ranges(list), (QStringList{"0-0", "5-5"})) << "the saved tiers are in the grid without a read";
    SaveShot(&list, QStringLiteral("tier_list"));

    // The remark alone, with a quote.
    DataGrid* g = list.List->cxGrid1;
    MemTable& t = list.List->FDM_Master1;
    // findRow answers a row of the table, while the grid may show its rows in another order, so
    // the number is converted before it is used for focus and double click.
    const int five = g->viewRowOfSource(t.findRow({"remark"}, {Value{std::string("一档")}}));
    ASSERT_GE(five, 0);
    g->setFocusedRow(five);
    done = false;
    OnNextModal([&](QWidget* m) {
        TFrm_Clt_StepItemEdit1* e = readyEditor(m);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Edit5->text(), QStringLiteral("5"));
        EXPECT_EQ(e->Edit4->text(), QStringLiteral("1.5"));
        // The quote has to come through the save unchanged: the SQL below writes it doubled as a
        // literal, and the list's own table must hold it single.
        Retype(e->Edit3, QStringLiteral("O'Brien 的一档"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    doubleClickRow(g, five);
    ASSERT_TRUE(done);
    EXPECT_EQ(tierCount(water, "startqty=5 AND endqty=5 AND price=1.5 AND remark='O''Brien 的一档'"), "1");
    EXPECT_EQ(t.textAt(t.recNo(), t.fieldIndex("remark")), "O'Brien 的一档");
    EXPECT_EQ(t.recordCount(), 2);
}

TEST_F(StepItemsE2e, TheRadiosFilterTheSelectedSchemesTiersByStatus) {
    const int water = addScheme("阶梯水价");
    const int power = addScheme("峰谷电");
    // Water gets two tiers in use around a stopped one, power only a stopped one. For water the
    // three radios therefore give different lists: two rows in use, one stopped, three in all.
    addTier(water, "0", "10", "2");
    addTier(water, "10", "20", "3", 1);
    addTier(water, "20", "999", "5");
    addTier(power, "0", "100", "0.5", 1);
    TFrm_Clt_StepItemList list;
    openList(list);
    EXPECT_EQ(ranges(list), (QStringList{})) << "峰谷电 first: its one tier is stopped";
    clickNode(list, QStringLiteral("阶梯水价"));
    ASSERT_TRUE(WaitFor([&] { return Idle(list); }));
    EXPECT_EQ(ranges(list), (QStringList{"0-10", "20-999"}));
    clickRadio(list.List->RadioButton3);
    // Right after the click the window can still look idle with the old rows, so the wait also
    // asks for the new status in the condition.
    ASSERT_TRUE(WaitFor([&] { return Idle(list) && list.List->FullCondition.contains(QStringLiteral("useflag=1")); }));
    EXPECT_EQ(ranges(list), (QStringList{"10-20"}));
    clickRadio(list.List->RadioButton1);
    // RadioButton1 shows every status by leaving useflag out of the condition altogether.
    ASSERT_TRUE(WaitFor([&] { return Idle(list) && !list.List->FullCondition.contains(QStringLiteral("useflag")); }));
    EXPECT_EQ(ranges(list), (QStringList{"0-10", "10-20", "20-999"})) << "by start value";
    clickNode(list, QStringLiteral("峰谷电"));
    // The stepid stands at the end of the condition, so its ending tells when the other scheme has
    // been taken over. RadioButton1 is still checked, which is why the stopped tier missing at the
    // start now appears.
    ASSERT_TRUE(WaitFor([&] { return Idle(list) && list.List->FullCondition.endsWith(QString::number(power)); }));
    EXPECT_EQ(ranges(list), (QStringList{"0-100"}));

    // A tier ticked and deleted.
    DataGrid* g = list.List->cxGrid1;
    // Column 0 holds the tick; the delete works on the ticked row.
    QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, g->view()->visualRect(g->gridModel()->index(0, 0)).center());
    BoxAnswer question;
    question.expect(QMessageBox::Yes);
    QTest::mouseClick(list.List->SpBtDelete, Qt::LeftButton);
    EXPECT_EQ(question.text, QStringLiteral("是否确定删除？"));
    ASSERT_TRUE(WaitFor([&] { return Idle(list) && g->rowCount() == 0; }));
    EXPECT_EQ(tierCount(power, "1=1"), "0");
    // The other scheme's three tiers must still be there: the delete reached the ticked row alone.
    EXPECT_EQ(tierCount(water, "1=1"), "3");
}

TEST_F(StepItemsE2e, WithoutASchemeInUseAddAndEditAskForOneAndTheTreeMenuReadsItAgain) {
    const int old = addScheme("旧方案", 1);
    addTier(old, "0", "5", "1");
    TFrm_Clt_StepItemList list;
    openList(list);
    EXPECT_EQ(list.TreeView1->nodeCount(), 0);
    // With no node to select the condition asks for stepid 0, so the table is open and empty
    // instead of showing the tiers of the stopped scheme.
    EXPECT_TRUE(list.List->FullCondition.endsWith(QStringLiteral(" and a.stepid=0")));
    EXPECT_EQ(list.List->FDM_Master1.recordCount(), 0);
    for (QToolButton* b : {list.List->SpBtAdd, list.List->SpBtEdit}) {
        BoxAnswer box;
        box.expect();
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_TRUE(box.seen) << b->objectName().toStdString();
        EXPECT_EQ(box.text, QStringLiteral("请先在阶梯方案中新增方案名称！"));
    }

    // The scheme taken back into use: 刷新 of the tree menu shows it with its tier.
    ASSERT_EQ(server->exec("UPDATE aa_step SET useflag=0 WHERE stepid=" + std::to_string(old)), "");
    list.MenuItem13->trigger();
    ASSERT_TRUE(WaitFor([&] { return Idle(list) && list.TreeView1->nodeCount() == 1 && list.List->FDM_Master1.recordCount() == 1; }));
    EXPECT_EQ(list.TreeView1->selectedNode()->text(0), QStringLiteral("旧方案"));
    // Stopped again: it leaves the tree, its tiers stay on the server.
    ASSERT_EQ(server->exec("UPDATE aa_step SET useflag=1 WHERE stepid=" + std::to_string(old)), "");
    list.MenuItem13->trigger();
    ASSERT_TRUE(WaitFor([&] { return Idle(list) && list.TreeView1->nodeCount() == 0; }));
    EXPECT_EQ(list.List->FDM_Master1.recordCount(), 0);
    EXPECT_EQ(tierCount(old, "1=1"), "1");

    // A node that is not selected any more: 请先选择方案名称！
    addScheme("新方案");
    list.MenuItem13->trigger();
    ASSERT_TRUE(WaitFor([&] { return Idle(list) && list.TreeView1->nodeCount() == 1; }));
    // Qt keeps the selection and the current item apart, so both are cleared to leave the tree
    // without a chosen node.
    list.TreeView1->clearSelection();
    list.TreeView1->setCurrentItem(nullptr);
    BoxAnswer box;
    box.expect();
    QTest::mouseClick(list.List->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(box.seen);
    // The tree has a node this time, so the text differs from the one for an empty tree.
    EXPECT_EQ(box.text, QStringLiteral("请先选择方案名称！"));
}

TEST_F(StepItemsE2e, AnOperatorWithoutTheAddRightIsRefusedHereAndByTheServer) {
    const int water = addScheme("阶梯水价");
    // The rights listed here cover neither adding nor exporting, so both commands below must be
    // refused.
    NewStaff s{"op1", "操作员一", "", "pw-1", {"0100202", "0100204"}, true, false, 0};
    ASSERT_GT(server->addStaff(s), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("op1"), QStringLiteral("pw-1")), QString());
    TFrm_Clt_StepItemList list;
    openList(list);
    const QString refusal =
        QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->阶梯方案中添加【%1】权限！");
    BoxAnswer box;
    box.expect();
    QTest::mouseClick(list.List->SpBtAdd, Qt::LeftButton);
    EXPECT_EQ(box.text, refusal.arg(QStringLiteral("新增")));
    // Armed again, as the first expect() was used up by the box for adding.
    box.expect();
    list.List->N8->trigger();
    EXPECT_EQ(box.text, refusal.arg(QStringLiteral("导出")));

    // Sent anyway, the insert is refused by the server.
    MemTable dest;
    HttpClient http;
    // The request is built and sent without the window, so the window's own check of the right
    // plays no part in this refusal.
    const QString msg = SendSaveRequest(BuildStepItemSave(0, water, {}, {}, 0), dest, http);
    EXPECT_TRUE(msg.contains(QStringLiteral("新增"))) << msg.toStdString();
    // The message alone would not show that nothing was written, so the table is counted as well.
    EXPECT_EQ(tierCount(water, "1=1"), "0");
}

}  // namespace
