// The column editor, the staff picker and the operation log on the offscreen
// platform, against a loopback server that answers their reads.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

#include "client/core/layouts/Clt_GridCfg.h"
#include "client/core/oplog/Clt_OpLog.h"
#include "client/core/staffpicker/Clt_StaffSelect1.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/support/client/ListTestServer.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/model/MemTableModel.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using namespace helpers;

namespace {

// A timeout comes back as false, so callers assert the result instead of going on with half-loaded
// data.
bool JobsDone(QWidget* w) {
    return WaitFor([w] { return RunningJobCount(w) == 0; });
}

// The editor is opened once for each test and its first read is finished before the body starts.
// Its messages, questions and staff choice go to hooks that record or answer, so no dialog has to
// be operated.
class ColumnEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok);
        EnsureDataModule();
        // An empty server table makes the editor start from the local defaults. It has to be in
        // place before show(), which starts the read.
        app.table("aa_stafflvcfg", ServerLayout(7, "合同提醒明细", {}));
        w.GridName = QStringLiteral("合同提醒明细");
        w.Inform = [this](const QString& t) { shown << t; };
        w.AskQuestion = [this](const QString& q) {
            asked << q;
            // Read at the time of the question, so a test can change answer between two clicks.
            return answer;
        };
        // With nothing in picked this behaves like a picker that was cancelled.
        w.PickStaff = [this](QWidget*) { return picked; };
        w.show();
        ASSERT_TRUE(JobsDone(&w));
    }
    void TearDown() override {
        // The shared clients' open connections first: the server waits for idle ones when it stops.
        delete Clt_DM1;
        Clt_DM1 = nullptr;
    }
    int column(const char* field) { return w.cxGrid1->columnOfField(QString::fromLatin1(field)); }

    // The editor is declared after the database and the server and is therefore destroyed before
    // them.
    LocalGridDb db;
    FakeAppServer app;
    TFrm_Clt_GridCfg w;
    QStringList shown, asked, picked;
    bool answer = true;
};

}  // namespace

TEST_F(ColumnEditor, OpensWithTheDefaultsAndSavesThemAsTheOperatorsRows) {
    EXPECT_EQ(w.windowTitle(), QStringLiteral("表格列配置"));
    EXPECT_EQ(w.size(), QSize(692, 434));
    // The nine local default rows of this grid, since the server returned none.
    ASSERT_EQ(w.cxGrid1->rowCount(), 9);
    EXPECT_TRUE(w.FDM_Master1.hasField("recid"));
    EXPECT_EQ(w.cxGrid1->cellText(0, column("d_colcaption")), QStringLiteral("门牌号"));
    EXPECT_EQ(w.cxGrid1->focusedRow(), 0);
    // The full read: every row, shown first.
    const Json read = BodyOf(app.calls("AA_GetPackData").back());
    // No m_showflag clause, unlike the read of a list: the editor has to offer hidden columns too,
    // or they could not be switched on again.
    EXPECT_EQ(read["condition"], "staffid=7 and gridname='合同提醒明细'");
    EXPECT_EQ(read["sort"], "m_showflag desc,m_colno asc");

    // Rename, hide and resize through the grid, as the operator does.
    GridModel* m = w.cxGrid1->gridModel();
    // Model columns lie one ahead of the grid's own column numbers, so each index taken from
    // column() gets + 1.
    ASSERT_TRUE(m->setData(m->index(0, column("m_colcaption") + 1), QStringLiteral("房号"), Qt::EditRole));
    // The shown flag is a check box, so it is changed through the check state role and not as
    // text.
    ASSERT_TRUE(m->setData(m->index(1, column("m_showflag") + 1), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(m->setData(m->index(1, column("m_colwidth") + 1), QStringLiteral("150"), Qt::EditRole));
    // "系统列名" cannot be edited.
    EXPECT_FALSE(m->flags(m->index(0, column("d_colcaption") + 1)) & Qt::ItemIsEditable);

    w.SaveClick();
    // Checked before the job is awaited: the flag is set when the save starts, not when the server
    // answers.
    EXPECT_EQ(w.Changed, 1);
    ASSERT_TRUE(JobsDone(&w));
    EXPECT_EQ(shown, QStringList{QStringLiteral("保存成功！")});
    ASSERT_EQ(app.calls("XT_ColCfg").size(), 1u);
    const Json save = BodyOf(app.calls("XT_ColCfg")[0]);
    EXPECT_EQ(save["gridname"], "合同提醒明细");
    // The row count travels as text, and each row has a key of its own, from insertdata0 upwards.
    EXPECT_EQ(save["rowcnt"], "9");
    // A row is one list of SQL values: operator, grid, order, shown flag, own caption, width,
    // system caption, field. The rename shows in row 0; the unchecked box and the new width show
    // in row 1 as 0 and 150.
    const std::string row0 = save["insertdata0"][0], row1 = save["insertdata1"][0];
    // rfind with position 0 tests for a prefix, which leaves the values after it open. The row is
    // printed on failure because the compare itself shows just a position.
    EXPECT_EQ(row0.rfind("7,'合同提醒明细',1,1,'房号',90,'门牌号','tablecode',", 0), 0u) << row0;
    EXPECT_EQ(row1.rfind("7,'合同提醒明细',2,0,'业主姓名',150,", 0), 0u) << row1;
}

TEST_F(ColumnEditor, ATypedValueThatIsNoWholeNumberNamesTheColumn) {
    struct Case {
        const char* field;
        const char* typed;
        QString shown;
    };
    // Three ways to fail: no number, a fraction, and a whole number too large for 32 bits (the
    // largest is 2147483647). The last has a message of its own about the range.
    const Case cases[] = {
        {"m_colwidth", "abc", QStringLiteral("自定义列宽应为整数，请重新输入！")},
        {"m_colno", "2.5", QStringLiteral("自定义顺序应为整数，请重新输入！")},
        {"m_colwidth", "99999999999", QStringLiteral("自定义列宽超出允许的范围，请重新输入！")},
    };
    for (const Case& c : cases) {
        const int col = column(c.field);
        // Taken before typing, so the end of the round can check that the refused text did not
        // reach the cell.
        const QString before = w.cxGrid1->cellText(0, col);
        ASSERT_TRUE(w.cxGrid1->editCell(0, col)) << c.field;
        QLineEdit* edit = nullptr;
        // An editor from an earlier round may still be a child of the viewport, so the visible one
        // is picked.
        for (QLineEdit* e : w.cxGrid1->view()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) edit = e;
        ASSERT_TRUE(edit) << c.field;
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        // A QPointer turns null if the box is deleted when it closes; a plain pointer would dangle
        // in the wait after accept().
        QPointer<QMessageBox> box;
        // The box need not exist yet when the key press returns, so it is searched for until it is
        // visible, for up to three seconds.
        ASSERT_TRUE(WaitFor([&] {
            for (QMessageBox* b : w.findChildren<QMessageBox*>())
                if (b->isVisible()) box = b;
            return !box.isNull();
        }, 3000)) << c.typed;
        EXPECT_EQ(box->text(), c.shown) << c.typed;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
        box->accept();
        ASSERT_TRUE(WaitFor([&] { return box.isNull() || !box->isVisible(); }, 3000));
        // Ordinary event processing leaves out deferred deletes, so they are sent by hand.
        // Otherwise the old box and cell editor could still be around in the next round.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(w.cxGrid1->cellText(0, col), before) << "what was there stays: " << c.typed;
    }
}

TEST_F(ColumnEditor, AFailedSaveShowsTheServersMessage) {
    // A text in msg means the server refused, and it is shown to the operator unchanged.
    app.reply("XT_ColCfg", R"({"result":[{"msg":"只能保存当前操作员自己的列配置！"}]})");
    w.SaveClick();
    ASSERT_TRUE(JobsDone(&w));
    EXPECT_EQ(shown, QStringList{QStringLiteral("只能保存当前操作员自己的列配置！")});
    EXPECT_EQ(w.Changed, 1);  // a started save counts, whatever came of it
}

TEST_F(ColumnEditor, RestoreAsksFirst) {
    // With the question declined nothing may happen: no delete request, and Changed stays 0.
    answer = false;
    w.RestoreClick();
    EXPECT_EQ(asked, QStringList{QStringLiteral("是否确定恢复默认列配置？")});
    EXPECT_TRUE(app.calls("AA_Delete1").empty());
    EXPECT_EQ(w.Changed, 0);

    // Accepted but refused by the server: the message, no reload, and still changed.
    answer = true;
    app.reply("AA_Delete1", R"({"result":[{"msg":"只能删除自己的表格列配置！"}]})");
    // Opening the editor has already read once, so later reads are counted from this number.
    const size_t reads = app.calls("AA_GetPackData").size();
    w.RestoreClick();
    EXPECT_EQ(w.Changed, 1);
    ASSERT_TRUE(JobsDone(&w));
    EXPECT_EQ(shown, QStringList{QStringLiteral("只能删除自己的表格列配置！")});
    // After a refusal the rows on the server are as before, so there is nothing to read again.
    EXPECT_EQ(app.calls("AA_GetPackData").size(), reads);
    const Json del = BodyOf(app.calls("AA_Delete1")[0]);
    EXPECT_EQ(del["tbname"], "aa_stafflvcfg");
    // The leading blank is part of the text that is sent, so the compare includes it.
    EXPECT_EQ(del["condition"], " staffid=7 and gridname='合同提醒明细'");

    // Done: the editor reads again and finds the defaults.
    app.reply("AA_Delete1", R"({"result":[{"msg":""}]})");
    w.RestoreClick();
    // Both conditions are needed: the job count alone could be zero before the second read has
    // begun, and the call count alone is reached before the rows are in the grid.
    ASSERT_TRUE(WaitFor([&] { return app.calls("AA_GetPackData").size() == reads + 1 && RunningJobCount(&w) == 0; }));
    EXPECT_EQ(w.cxGrid1->rowCount(), 9);
}

TEST_F(ColumnEditor, CopySendsThePickedOperators) {
    answer = false;
    w.CopyClick();
    // One question is on record at this point; the later clicks add theirs after this compare.
    EXPECT_EQ(asked, QStringList{QStringLiteral("复制操作员列配置将删除原有操作员的列配置，是否继续？")});
    answer = true;
    w.CopyClick();  // the picker was cancelled: nothing picked
    ASSERT_TRUE(JobsDone(&w));
    EXPECT_TRUE(app.calls("XT_ColCopy").empty());
    // A cancelled picker is silent: no request, and no message either.
    EXPECT_TRUE(shown.isEmpty());

    picked = {QStringLiteral("12"), QStringLiteral("15")};
    w.CopyClick();
    ASSERT_TRUE(JobsDone(&w));
    ASSERT_EQ(app.calls("XT_ColCopy").size(), 1u);
    const Json b = BodyOf(app.calls("XT_ColCopy")[0]);
    // The source is the current operator, 7. The targets follow one to a key, so the second picked
    // id is found in insertdata1.
    EXPECT_EQ(b["souid"], "7");
    EXPECT_EQ(b["rowcnt"], "2");
    EXPECT_EQ(b["insertdata1"], Json::array({"15"}));
    EXPECT_EQ(shown, QStringList{QStringLiteral("复制成功！")});
    // The picked ids are cleared once the copy is done, so they do not carry over into the next
    // one.
    EXPECT_TRUE(w.CopyStaffIds.isEmpty());
    EXPECT_EQ(w.Changed, 0);  // a copy changes other operators' layouts, not the list's
}

TEST(ColumnEditorOpening, WithoutTheRightTheRefusalIsShown) {
    gRoleName.clear();
    gRightDetail = QStringLiteral("0101002,0102602");  // browse only, not 新增
    QString text;
    // Has to be set up before the window is opened, because that call stays inside the modal box
    // until someone closes it.
    OnNextModal([&](QWidget* m) {
        if (auto* box = qobject_cast<QMessageBox*>(m)) text = box->text();
        // Closes whatever came up, even if it is no message box, so that a wrong dialog fails the
        // compare below instead of blocking the test.
        m->close();
    });
    EXPECT_EQ(OpenGridColCfgWindow(QStringLiteral("业主目录主项")), 0);
    EXPECT_EQ(text, QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->表格列配置中添加【新增】权限！"));
    // The rights are global, so they are cleared for the tests that follow.
    gRightDetail.clear();
}

TEST(ColumnEditorOpening, RegisteringMakesTheMenuCommandAvailable) {
    // The hook is shared by the whole process and may already be set by another test, so it is
    // emptied first.
    SetGridColCfgHook({});
    EXPECT_FALSE(GridColCfgAvailable());
    RegisterGridColCfgEditor();
    EXPECT_TRUE(GridColCfgAvailable());
}

// ---- the staff picker ----

namespace {

// Serves two areas and three staff members. The name O'Neil is there for the quote handling, and
// the ids 21 to 23 differ from the visible codes so that the two cannot be confused.
class StaffPicker : public ::testing::Test {
protected:
    void SetUp() override {
        app.table("aa_department", {{{"departmentid", FieldType::Int32}, {"name", FieldType::WideString}},
                                    {{"4", "东区"}, {"6", "西区"}}});
        app.table("v_aa_stafflist", {{{"tablecode", FieldType::WideString},
                                      {"name", FieldType::WideString},
                                      {"by_department", FieldType::WideString},
                                      {"namecode", FieldType::WideString},
                                      {"staffid", FieldType::Int32}},
                                     {{"001", "张三", "东区", "ZS", "21"},
                                      {"002", "李四", "西区", "LS", "22"},
                                      {"003", "O'Neil", "东区", "ON", "23"}}});
    }
    // Looks at the latest read, so it needs at least one call to have been made; back() on an
    // empty list is undefined.
    std::string lastCondition() { return BodyOf(app.calls("AA_GetPackData").back())["condition"]; }
    // Reads one column from top to bottom in the order of display, which lets the sort tests
    // compare whole lists.
    QStringList column(TFrm_Clt_StaffSelect1& p, int c) {
        QStringList out;
        for (int i = 0; i < p.ListView1->topLevelItemCount(); ++i) out << p.ListView1->topLevelItem(i)->text(c);
        return out;
    }
    FakeAppServer app;
};

}  // namespace

TEST_F(StaffPicker, AreasStaffAndTicks) {
    TFrm_Clt_StaffSelect1 p;
    // Set before show(), since the staff read made there already depends on it.
    p.SelectMode = 2;
    // The areas are read when it is created, the staff when it is shown.
    const Json areas = BodyOf(app.calls("AA_GetPackData")[0]);
    EXPECT_EQ(areas["tablename"], "aa_department");
    EXPECT_EQ(areas["condition"], "useflag=0");
    EXPECT_EQ(areas["sort"], "name asc");
    ASSERT_EQ(p.TreeView1->topLevelItemCount(), 1);
    QTreeWidgetItem* root = p.TreeView1->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("全部"));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("西区"));
    // No area is selected at first, which is why the first staff condition below has no
    // departmentid clause.
    EXPECT_EQ(p.TreeView1->selectedNode(), nullptr);

    p.show();
    EXPECT_EQ(lastCondition(), "1=1 and (loginflag_p=1 or loginflag_m=1) and staffid<>7 and useflag=0");
    EXPECT_EQ(column(p, 1), (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("O'Neil")}));
    EXPECT_EQ(p.ListView1->currentItem(), p.ListView1->topLevelItem(0));

    p.ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
    p.ListView1->topLevelItem(2)->setCheckState(0, Qt::Checked);
    // The ticked rows come back as staffid values, in list order, and not as the codes shown in
    // the first column.
    EXPECT_EQ(p.CheckedStaffIds(), (QStringList{QStringLiteral("21"), QStringLiteral("23")}));

    // An area click reloads with that area: the ticks are gone.
    p.TreeView1->selectNode(root->child(0));
    // The signal is emitted by hand in place of a mouse click, with the node that was just
    // selected.
    emit p.TreeView1->nodeClicked(root->child(0));
    // Child 0 is 东区 with departmentid 4. Its clause goes between the fixed filters and useflag.
    EXPECT_EQ(lastCondition(), "1=1 and (loginflag_p=1 or loginflag_m=1) and staffid<>7 and departmentid=4 and useflag=0");
    EXPECT_TRUE(p.CheckedStaffIds().isEmpty());

    // A search keeps the area and the mode; the quote travels doubled.
    p.Edit3->setText(QStringLiteral("O'Neil"));
    p.SpeedButton3->click();
    // The search group takes the place of 1=1, and the text is tried against five fields. O'Neil
    // becomes O''Neil in each of them.
    EXPECT_EQ(lastCondition(),
              " (tablecode like '%O''Neil%' or name like '%O''Neil%' or namecode like '%O''Neil%' or by_department like "
              "'%O''Neil%' or by_departmentcode like '%O''Neil%') and (loginflag_p=1 or loginflag_m=1) and staffid<>7 "
              "and departmentid=4 and useflag=0");
    // The cursor stands behind the six characters of O'Neil, ready for more typing.
    EXPECT_EQ(p.Edit3->cursorPosition(), 6);

    // "确定" with rows but none ticked: confirmed, nothing picked.
    p.ToolButton1->click();
    EXPECT_EQ(p.Confirmed, 1);
    EXPECT_TRUE(p.CheckedStaffIds().isEmpty());
}

TEST_F(StaffPicker, SortingFlipsOneSharedDirection) {
    TFrm_Clt_StaffSelect1 p;
    p.show();
    // The first column holds the codes 001 to 003, so descending order is the exact reverse of the
    // rows as served.
    p.SortByColumn(0);  // the first click sorts descending
    EXPECT_EQ(column(p, 0), (QStringList{QStringLiteral("003"), QStringLiteral("002"), QStringLiteral("001")}));
    p.SortByColumn(1);  // the direction is shared: now ascending, by name code unit
    // The order goes by UTF-16 value and not by pronunciation: O is 004F, 张 is 5F20 and 李 is 674E.
    EXPECT_EQ(column(p, 1), (QStringList{QStringLiteral("O'Neil"), QStringLiteral("张三"), QStringLiteral("李四")}));
    EXPECT_EQ(p.SortColumn, 1);
    // After two clicks the direction is ascending, and 1 is its value.
    EXPECT_EQ(p.SortDirection, 1);
}

TEST_F(StaffPicker, ConfirmWithAnEmptyListIsNoConfirmation) {
    app.table("v_aa_stafflist", {{{"tablecode", FieldType::WideString}, {"staffid", FieldType::Int32}}, {}});
    TFrm_Clt_StaffSelect1 p;
    p.show();
    EXPECT_EQ(p.ListView1->topLevelItemCount(), 0);
    p.ToolButton1->click();
    // The window closes just as it does after a real choice, so a caller has to look at Confirmed
    // to tell the two apart.
    EXPECT_EQ(p.Confirmed, 0);
    EXPECT_FALSE(p.isVisible());
}

// ---- the operation log ----

TEST(OperationLog, ListsTheRecordsEntriesInTheServersOrder) {
    EnsureDataModule();
    FakeAppServer app;
    app.table("v_xt_log", {{{"logid", FieldType::Int32},
                            {"billid", FieldType::Int32},
                            {"logflag", FieldType::Int32},
                            {"loginflag", FieldType::Int32},
                            {"by_op", FieldType::WideString},
                            {"opdate", FieldType::DateTime},
                            {"billcode", FieldType::WideString},
                            {"opcontent", FieldType::WideString}},
                           {{"3", "5", "2", "0", "管理员", "2021-06-26 09:00:00", "SK-0001", "新增收据"},
                            {"8", "5", "2", "1", "张三", "2021-06-26 10:30:00", "SK-0001", "审核收据"}}});
    TFrm_Clt_OpLog w;
    // Record and log kind must be set before show(), because the read started there puts both into
    // its condition.
    w.RecordId = 5;
    w.LogFlag = 2;
    w.show();
    ASSERT_TRUE(JobsDone(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("操作日志"));
    ASSERT_EQ(w.cxGrid1->rowCount(), 2);
    // Column 0 turns loginflag into text: 0 becomes 电脑端 and 1 becomes 手机端.
    EXPECT_EQ(w.cxGrid1->cellText(0, 0), QStringLiteral("电脑端"));
    EXPECT_EQ(w.cxGrid1->cellText(1, 0), QStringLiteral("手机端"));
    EXPECT_EQ(w.cxGrid1->cellText(1, 4), QStringLiteral("审核收据"));
    EXPECT_EQ(w.cxGrid1->focusedRow(), 0);
    // -1 means the grid sorts by no column, so the rows stay in the order the server sent, which
    // the request asked to be by logid.
    EXPECT_EQ(w.cxGrid1->sortColumn(), -1);
    const Json b = BodyOf(app.calls("AA_GetPackData")[0]);
    EXPECT_EQ(b["tablename"], "v_xt_log");
    EXPECT_EQ(b["condition"], "billid=5 and logflag=2");
    EXPECT_EQ(b["sort"], "logid asc");
    // A lower limit and not an exact size, so a larger window passes as well.
    EXPECT_GE(w.width(), 835);
    EXPECT_GE(w.height(), 500);
    w.close();
}

TEST(OperationLog, AnEmptyLogSelectsNothing) {
    EnsureDataModule();
    FakeAppServer app;
    TFrm_Clt_OpLog w;  // no such view: an empty list, no message
    w.RecordId = 1;
    w.LogFlag = 1;
    w.show();
    ASSERT_TRUE(JobsDone(&w));
    EXPECT_EQ(w.cxGrid1->rowCount(), 0);
    // An empty log is a normal result: no dialog is open and the window can be used once the job
    // is done.
    EXPECT_TRUE(NoModal());
    EXPECT_TRUE(w.isEnabled());
}
