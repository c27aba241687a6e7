// 收费项目 against the real application server: the first read with its
// columns, the tree and status filters, the five query modes, the delete of
// an item in use, the five batch updates and the refused rights.
#include <QRadioButton>

#include "client/basedata/categories/Clt_TreeList.h"
#include "client/basedata/batchupdate/AA_PatchEdit1.h"
#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "tests/e2e/client/charging/items/ChargeItemE2E.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/DeleteAnswers.h"

using namespace qv;
using namespace qv::test;

namespace {

// Two categories with a child, four items of which one is disabled, a formula and a tier scheme.
const char* kItems =
    "INSERT INTO aa_chargeitemtype(chargeitemtypeid, parentid, name, tablecode, levelcode) VALUES"
    " (81, -1, '能耗', '01', '01'), (82, 81, '电', '0101', '0101'), (83, -1, '物业', '02', '02');"
    "INSERT INTO aa_calcformula(calcformulaid, name, useflag) VALUES (31, '[单价]*[数量]', 0);"
    "INSERT INTO aa_step(stepid, name, useflag) VALUES (21, '阶梯电价', 0);"
    "INSERT INTO aa_chargeitem(chargeitemid, name, namecode, tablecode, price, chargeitemtypeid, chargeflag, cycleflag,"
    " calcformulaid, stepid, gtflag, gtrate, dfrate, remark, useflag) VALUES"
    " (201, '电费', 'DF', 'E01', 0.8, 82, 1, 5, 31, 21, 0, 1, 80, 'O''Brien', 0),"
    " (202, '水费', 'SF', 'W01', 3.2, 81, 1, 6, NULL, NULL, 0, 1, 1, '', 0),"
    " (203, '物业费', 'WYF', 'P01', 2.5, 83, 0, 1, NULL, NULL, 1, 1, 1, '按面积', 0),"
    " (204, '旧电费', 'JDF', 'E02', 0.5, 82, 1, 5, NULL, NULL, 0, 1, 1, '', 1)";

// Each test seeds the database first, then calls open(), works the window through its widgets and
// compares the grid with the tables behind it. The inherited server, w, column(), panel(), q(),
// click() and settled() carry that cycle, so a new test should keep the order: seed, open, act,
// wait for settled(), check.
class ChargeItemListE2e : public ChargeItemE2E {};

TEST_F(ChargeItemListE2e, TheWindowListsItemsInUseWithItsColumnsAndFiltersByCategoryAndStatus) {
    // exec() hands back an error text, so the empty string means success. The rows have to be in
    // place before open(), whose first read is what the checks below look at.
    ASSERT_EQ(server->exec(kItems), "");
    open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("收费项目"));
    EXPECT_EQ(w->PageControl1->tabText(0), QStringLiteral("类别"));
    EXPECT_EQ(w->List->RadioButton1->text(), QStringLiteral("全部"));
    EXPECT_EQ(w->List->RadioButton2->text(), QStringLiteral("正常"));
    EXPECT_EQ(w->List->RadioButton3->text(), QStringLiteral("停用"));
    // This default explains the first list: 正常 adds a.useflag=0, so item 204 with useflag 1 is
    // missing and the total is 3, not 4.
    EXPECT_TRUE(w->List->RadioButton2->isChecked());
    QStringList modes;
    for (int i = 0; i < w->ComboBox1->count(); ++i) modes << w->ComboBox1->itemText(i);
    EXPECT_EQ(modes, (QStringList{QStringLiteral("模糊查询"), QStringLiteral("按收费编号查询"), QStringLiteral("按收费名称查询"),
                                  QStringLiteral("按备注查询"), QStringLiteral("显示全部")}));
    EXPECT_EQ(w->List->FullCondition, QStringLiteral("1=1 and a.useflag=0")) << "no area restriction";
    EXPECT_EQ(column("chargeitemid"), "201,202,203");
    EXPECT_EQ(panel(0), QStringLiteral("总记录：3"));
    // The default columns of 收费项目主项, the three flags shown by name.
    DataGrid* g = w->List->cxGrid1;
    // A missing column gives a negative index. The test stops here rather than pass that index to
    // cellText() below.
    ASSERT_GE(g->columnOfField(QStringLiteral("chargeflag")), 0);
    EXPECT_EQ(g->cellText(0, g->columnOfField(QStringLiteral("chargeflag"))), QStringLiteral("计量性收费"));
    // Grid rows count from 0 in id order, so row 0 is item 201, whose stored cycleflag 5 is shown
    // as 度. Row 2 in the next check is item 203, the one with gtflag 1.
    EXPECT_EQ(g->cellText(0, g->columnOfField(QStringLiteral("cycleflag"))), QStringLiteral("度"));
    EXPECT_EQ(g->cellText(2, g->columnOfField(QStringLiteral("gtflag"))), QStringLiteral("按面积公摊"));
    EXPECT_EQ(g->cellText(0, g->columnOfField(QStringLiteral("by_calcformula"))), QStringLiteral("[单价]*[数量]"));
    EXPECT_EQ(g->cellText(0, g->columnOfField(QStringLiteral("by_step"))), QStringLiteral("阶梯电价"));
    // Three categories are seeded and the root 全部 makes the fourth node. The wait matters because
    // clickNode() further down needs the filled tree.
    ASSERT_TRUE(WaitFor([&] { return w->TreeView1->nodeCount() == 4; }));
    QStringList batch;
    for (QAction* a : w->N2->actions())
        if (!a->isSeparator()) batch << a->text();
    EXPECT_EQ(batch, (QStringList{QStringLiteral("更新收费类别"), QStringLiteral("更新收费周期"), QStringLiteral("更新收费公式"),
                                  QStringLiteral("更新阶梯方案"), QStringLiteral("更新收费标志")}));
    w->resize(1100, 520);
    SaveShot(w.get(), QStringLiteral("chargeitem_list"));

    // From here the filters build on each other: 停用 swaps the condition to useflag=1, 全部 removes
    // it, and the category clicks that follow therefore include the disabled item 204.
    click(w->List->RadioButton3);
    EXPECT_EQ(w->List->FullCondition, QStringLiteral("1=1 and a.useflag=1"));
    EXPECT_EQ(column("chargeitemid"), "204");
    click(w->List->RadioButton1);
    EXPECT_EQ(column("chargeitemid"), "201,202,203,204");
    // A category lists its own items and those of the categories below it.
    clickNode(QStringLiteral("能耗"));
    // Categories match by the prefix of their level code. 能耗 is '01' and its child 电 is '0101', so
    // '01%' takes items 201 and 204 from the child and 202 from the parent, while 203 under '02'
    // stays out.
    EXPECT_EQ(w->List->FullCondition, QStringLiteral("1=1 and a.levelcode like '01%'"));
    EXPECT_EQ(column("chargeitemid"), "201,202,204");
    clickNode(QStringLiteral("电"));
    // The prefix is now '0101', so item 202 drops out: it hangs on the parent 能耗, and a parent's
    // own items are not listed under its child.
    EXPECT_EQ(column("chargeitemid"), "201,204");
    clickNode(QStringLiteral("全部"));
    EXPECT_EQ(column("chargeitemid"), "201,202,203,204");
}

TEST_F(ChargeItemListE2e, TheQueryModesSearchTheirFieldsAndKeepTheFilters) {
    ASSERT_EQ(server->exec(kItems), "");
    open();
    // Enter in the edit starts the search, and the lambda returns after the window has settled, so
    // the checks can read the grid directly. setCurrentIndex() does not emit activated(), so
    // changing the mode here does not count as a user's choice in the box.
    auto query = [&](int mode, const QString& text) {
        w->ComboBox1->setCurrentIndex(mode);
        w->Edit1->clear();
        w->Edit1->setFocus();
        TypeText(w->Edit1, text);
        QTest::keyClick(w->Edit1, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return settled(); }));
    };
    // The apostrophe tests the quoting: it must be doubled inside the SQL literal, or the literal
    // would end after the O. The match comes from the remark O'Brien of item 201, the last of the
    // four fields this mode searches.
    query(0, QStringLiteral("O'B"));
    EXPECT_EQ(w->List->FullCondition,
              QStringLiteral(" (a.tablecode like '%O''B%' or  (a.name like '%O''B%' or a.namecode like '%O''B%') or"
                             " a.remark like '%O''B%') and a.useflag=0"));
    EXPECT_EQ(column("chargeitemid"), "201");
    query(0, QStringLiteral("SF"));
    EXPECT_EQ(column("chargeitemid"), "202") << "the mnemonic code";
    // 'E0' fits both E01 and E02. Item 204 with E02 is held back by the status filter, which stays
    // joined to the query.
    query(1, QStringLiteral("E0"));
    EXPECT_EQ(column("chargeitemid"), "201");
    query(2, QStringLiteral("费"));
    EXPECT_EQ(column("chargeitemid"), "201,202,203");
    query(3, QStringLiteral("面积"));
    EXPECT_EQ(w->List->FullCondition, QStringLiteral(" a.remark like '%面积%'  and a.useflag=0"));
    EXPECT_EQ(column("chargeitemid"), "203");
    // With the status 全部 the query stays and the disabled item joins.
    query(1, QStringLiteral("E"));
    // The click rebuilds the condition from the filters without the typed text, so 202 and 203
    // return although their numbers hold no E. The text has to be entered again to search under
    // the new status.
    click(w->List->RadioButton1);
    EXPECT_EQ(column("chargeitemid"), "201,202,203,204") << "a new filter drops the query";
    query(1, QStringLiteral("E"));
    EXPECT_EQ(column("chargeitemid"), "201,204");
    // 显示全部: the query button reads nothing, choosing it in the box reads all.
    const QString before = w->List->FullCondition;
    // Enter in this mode leaves both the condition and the rows alone, so the typed 水 has no
    // effect. The saved condition still holds the search for E.
    query(4, QStringLiteral("水"));
    EXPECT_EQ(w->List->FullCondition, before);
    EXPECT_EQ(column("chargeitemid"), "201,204");
    // Emitted by hand because setCurrentIndex() stays silent on this signal, which Qt sends when a
    // user picks an entry.
    emit w->ComboBox1->activated(4);
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
    EXPECT_EQ(column("chargeitemid"), "201,202,203,204");
    // An empty text lists everything.
    query(2, QString());
    // No useflag part follows because the status is still 全部 from the click above.
    EXPECT_EQ(w->List->FullCondition, QStringLiteral(" 1=1"));
}

TEST_F(ChargeItemListE2e, AnItemInUseIsNotDeletedAndTheOthersAre) {
    // kItems ends without a semicolon, so the added statements begin with one. The house line with
    // chargeitemid 202 is what puts that item in use.
    ASSERT_EQ(server->exec(std::string(kItems) +
                           ";INSERT INTO aa_house(houseid, name, tablecode, useflag) VALUES (1, '甲', 'A1', 0);"
                           "INSERT INTO aa_housechargeitem(housechargeitemid, houseid, chargeitemid, qty, price)"
                           " VALUES (1, 1, 202, 1, 3.2)"),
              "");
    open();
    // Rows 0 to 2 are items 201, 202 and 203, with the one in use in the middle, which shows that
    // a refusal does not stop the rows after it.
    for (int r = 0; r < 3; ++r) w->List->cxGrid1->selectRow(r);
    QString memo, question;
    DeleteAnsweringYes(w->List->SpBtDelete, &question, &memo);
    ASSERT_TRUE(WaitFor([&] { return !memo.isEmpty() && settled(); }));
    EXPECT_EQ(question, QStringLiteral("是否确定删除？"));
    // 序号2 is the position in the grid counted from 1, not an id: the second row is item 202.
    EXPECT_EQ(memo, QStringLiteral("序号2：该收费项目已被使用，不能删除！\n"));
    // The inner ORDER BY gives group_concat a fixed order. Item 204 survives because it is
    // disabled and was never in the list to be ticked.
    EXPECT_EQ(q("SELECT group_concat(chargeitemid) FROM (SELECT chargeitemid FROM aa_chargeitem ORDER BY chargeitemid)"),
              "202,204");
    EXPECT_EQ(column("chargeitemid"), "202");
}

// Drives the batch-update dialog: waits for its entries, picks the entry with that text, 确定(&O).
void ChooseInDialog(const QString& text, QString* label) {
    // The handler is armed before the command is triggered, since a modal dialog blocks its
    // caller. It runs after this function has returned, so text is captured by value, and the
    // string behind label must live until the dialog is answered.
    OnNextModal([text, label](QWidget* m) {
        auto* d = qobject_cast<TFrm_AA_PatchEdit1*>(m);
        // An unexpected window is reported and closed, otherwise it would stay open and block the
        // test.
        if (!d) {
            ADD_FAILURE() << m->metaObject()->className();
            m->close();
            return;
        }
        // The entries may arrive from a server read, so the wait covers the running jobs and the
        // presence of the wanted entry. Choosing earlier would set index -1.
        EXPECT_TRUE(WaitFor([&] { return d->isEnabled() && RunningJobCount(d) == 0 && d->BoxGoodsFlag->findText(text) >= 0; }));
        *label = d->Label4->text();
        d->BoxGoodsFlag->setCurrentIndex(d->BoxGoodsFlag->findText(text));
        QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
    });
}

TEST_F(ChargeItemListE2e, ABatchUpdateOfFiveRowsListsTheOneDeletedMeanwhileAndUpdatesTheOtherFour) {
    ASSERT_EQ(server->exec("INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, cycleflag, useflag) VALUES"
                           " (301, '甲费', 'C1', 1, 1, 0), (302, '乙费', 'C2', 1, 1, 0), (303, '丙费', 'C3', 1, 1, 0),"
                           " (304, '丁费', 'C4', 1, 1, 0), (305, '戊费', 'C5', 1, 1, 0)"),
              "");
    open();
    ASSERT_EQ(column("chargeitemid"), "301,302,303,304,305");
    // Ticking comes before the delete on the server, so the window still holds row 303 and sends
    // it along with the other four.
    w->List->cxGrid1->selectAllRows();
    // Another workstation deletes the third item while the rows are ticked here.
    ASSERT_EQ(server->exec("DELETE FROM aa_chargeitem WHERE chargeitemid=303"), "");
    QString label, memo;
    OnNextModal([&](QWidget* m) {
        auto* d = qobject_cast<TFrm_AA_PatchEdit1*>(m);
        if (!d) {
            ADD_FAILURE() << m->metaObject()->className();
            m->close();
            return;
        }
        EXPECT_TRUE(WaitFor([&] { return d->BoxGoodsFlag->findText(QStringLiteral("天")) >= 0; }));
        label = d->Label4->text();
        d->BoxGoodsFlag->setCurrentIndex(d->BoxGoodsFlag->findText(QStringLiteral("天")));
        // Armed inside the first handler and before the click on BitBtn2, because that click
        // starts the update whose report opens as the next modal window.
        OnNextModal([&](QWidget* m2) {
            if (auto* info = qobject_cast<TFrm_Clt_ShowBillInfo*>(m2)) memo = info->Memo1->toPlainText();
            else ADD_FAILURE() << m2->metaObject()->className();
            m2->close();
        });
        QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
    });
    w->N9->trigger();
    ASSERT_TRUE(WaitFor([&] { return !memo.isEmpty() && settled(); }));
    EXPECT_EQ(label, QStringLiteral("更新收费周期为："));
    EXPECT_EQ(memo, QStringLiteral("序号：3：要修改的记录不存在或已被删除，请刷新后重试！\n"));
    // The four remaining rows go from 1 to 0, so one missing record does not roll back the others.
    EXPECT_EQ(q("SELECT group_concat(cycleflag) FROM aa_chargeitem"), "0,0,0,0") << "天 is written as 0";
    EXPECT_EQ(q("SELECT count(*) FROM aa_chargeitem WHERE updateopid IS NOT NULL AND updatetime IS NOT NULL"), "4");
    // Item 303 keeps its place and its old 1: the grid is patched in place and not read again.
    EXPECT_EQ(column("cycleflag"), "0,0,1,0,0") << "the grid shows the value sent, the deleted row as it was";
    EXPECT_EQ(w->PatchField, QStringLiteral("cycleflag"));
    EXPECT_EQ(w->PatchValue, 0);
}

TEST_F(ChargeItemListE2e, TheFormulaSchemeFlagAndCategoryUpdatesWriteTheChosenValueOrNull) {
    ASSERT_EQ(server->exec(kItems), "");
    open();
    // With 全部 the disabled item 204 is listed too, so the updates below reach four rows and the
    // flag update has a 1 to turn into 0.
    click(w->List->RadioButton1);
    ASSERT_EQ(w->List->FDM_Master1.recordCount(), 4);
    QString label;
    // Ticked once for all four updates; the counts of 4 after each one rely on the ticks surviving
    // an update.
    w->List->cxGrid1->selectAllRows();

    ChooseInDialog(QStringLiteral("阶梯电价"), &label);
    w->N3->trigger();
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
    EXPECT_EQ(label, QStringLiteral("更新阶梯方案为："));
    // group_concat skips NULL, so four values prove that the three items seeded without a scheme
    // received one.
    EXPECT_EQ(q("SELECT group_concat(stepid) FROM aa_chargeitem"), "21,21,21,21");
    EXPECT_EQ(column("by_step"), "阶梯电价,阶梯电价,阶梯电价,阶梯电价");

    ChooseInDialog(QString(), &label);
    w->N4->trigger();
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
    EXPECT_EQ(label, QStringLiteral("更新收费公式为："));
    EXPECT_EQ(q("SELECT count(*) FROM aa_chargeitem WHERE calcformulaid IS NULL"), "4") << "the empty entry is NULL";
    // Three commas separate four empty cells, so the shown formula name is cleared together with
    // the id.
    EXPECT_EQ(column("by_calcformula"), ",,,");

    ChooseInDialog(QStringLiteral("启用"), &label);
    w->N21->trigger();
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
    EXPECT_EQ(label, QStringLiteral("更新收费标志为："));
    EXPECT_EQ(q("SELECT group_concat(useflag) FROM aa_chargeitem"), "0,0,0,0") << "启用 is written as 0";

    // 更新收费类别 with the root "全部": the items lose their category.
    bool picked = false;
    QString caption;
    // The category is chosen in a tree dialog instead of the combo dialog, so ChooseInDialog()
    // cannot serve here. picked is set last and shows that the handler ran to its end.
    OnNextModal([&](QWidget* m) {
        auto* t = qobject_cast<TFrm_Clt_TreeList*>(m);
        if (!t) {
            ADD_FAILURE() << m->metaObject()->className();
            m->close();
            return;
        }
        EXPECT_TRUE(WaitFor([&] { return t->isEnabled() && RunningJobCount(t) == 0 && t->TreeView1->topLevelItemCount() >= 1; }));
        caption = t->windowTitle();
        t->TreeView1->selectNode(t->TreeView1->topLevelItem(0));
        QTest::mouseClick(t->SpeedButton1, Qt::LeftButton);
        picked = true;
    });
    w->N20->trigger();
    ASSERT_TRUE(WaitFor([&] { return settled(); }));
    EXPECT_TRUE(picked);
    EXPECT_EQ(caption, QStringLiteral("收费分类"));
    EXPECT_EQ(q("SELECT count(*) FROM aa_chargeitem WHERE chargeitemtypeid IS NULL"), "4");
    EXPECT_EQ(column("by_chargeitemtype"), ",,,");
    EXPECT_EQ(w->PatchMode, -20);
}

TEST_F(ChargeItemListE2e, WithoutTheRightsTheCommandsShowTheRefusalAndDoNothing) {
    ASSERT_EQ(server->exec(kItems), "");
    NewStaff s{"op1", "操作员一", "", "pw-1", {"0100702"}, true, false, 0};
    ASSERT_GT(server->addStaff(s), 0);
    // The login comes before open() so that the window works under this user's rights. A null
    // string means the login succeeded.
    ASSERT_EQ(server->loginAs(QStringLiteral("op1"), QStringLiteral("pw-1")), QString());
    open();
    // The common part stops at the opening bracket; each case adds the name of its right and the
    // closing words.
    const QString refusal = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->收费项目中添加【");
    struct Case {
        std::function<void()> run;
        const char* operation;
    };
    // Both batch updates are refused under 修改, the same right the edit button asks for, so they
    // have no right of their own.
    const Case cases[] = {
        {[&] { QTest::mouseClick(w->List->SpBtAdd, Qt::LeftButton); }, "新增"},
        {[&] { QTest::mouseClick(w->List->SpBtEdit, Qt::LeftButton); }, "修改"},
        {[&] { QTest::mouseClick(w->List->SpBtDelete, Qt::LeftButton); }, "删除"},
        {[&] { w->List->N8->trigger(); }, "导出"},
        {[&] { w->N9->trigger(); }, "修改"},
        {[&] { w->N20->trigger(); }, "修改"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        BoxAnswer box;
        // Armed before run(), because the refusal box can open while the command is still
        // executing.
        box.expect();
        c.run();
        ASSERT_TRUE(WaitFor([&] { return box.seen; }));
        EXPECT_EQ(box.text, refusal + QString::fromUtf8(c.operation) + QStringLiteral("】权限！"));
        // The box has to be gone before the next case, or its command would meet a window still
        // blocked by the previous one.
        ASSERT_TRUE(WaitFor([&] { return settled() && NoModal(); }));
    }
    EXPECT_EQ(q("SELECT count(*) FROM aa_chargeitem"), "4");
}

}  // namespace
