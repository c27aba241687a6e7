// The residential area list and its editor against the real application
// server, used as an office clerk uses them: clicks, typed text, Enter, Esc.
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include "client/basedata/areas/AreaSave.h"
#include "client/basedata/areas/Clt_DepartmentEdit1.h"
#include "client/basedata/areas/Clt_DepartmentList.h"
#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

// Takes a row of the table, not of the grid. A cell that holds no integer, such as a null, gives
// -1, which matches no key read from the server.
int64_t LoadedKeyAt(MemTable& t, int row) {
    const Value& v = t.valueAt(row, t.fieldIndex("departmentid"));
    return std::holds_alternative<int64_t>(v) ? std::get<int64_t>(v) : -1;
}

// Opens the list, finds rows and drives the editor for the tests below. Two kinds of row number
// occur: rowOf gives rows of the memory table, while names and doubleClickRow work with rows as
// the grid shows them.
class AreasE2e : public LoggedInServerTest {
protected:
    // The list shown and its first read done.
    void openList(TFrm_Clt_DepartmentList& list) {
        list.show();
        // An open table alone is not enough: clicks would be lost while the window is still
        // disabled or a job of it is running.
        ASSERT_TRUE(WaitFor([&] { return list.List->FDM_Master1.isOpen() && list.isEnabled() && RunningJobCount(&list) == 0; }));
    }
    static int rowOf(TFrm_Clt_DepartmentList& list, const char* name) {
        return list.List->FDM_Master1.findRow({"name"}, {Value{std::string(name)}});
    }
    // Reads the cells from the grid, so the order is the displayed one.
    static QStringList names(TFrm_Clt_DepartmentList& list) {
        QStringList out;
        DataGrid* g = list.List->cxGrid1;
        for (int r = 0; r < g->rowCount(); ++r) out << g->cellText(r, g->columnOfField(QStringLiteral("name")));
        return out;
    }
    // The editor that opened, once its load has ended.
    static TFrm_Clt_DepartmentEdit1* readyEditor(QWidget* m) {
        // Fatal assertions need a void function, so this one reports the failure and returns null;
        // callers assert on the pointer before they use it.
        auto* e = qobject_cast<TFrm_Clt_DepartmentEdit1*>(m);
        EXPECT_NE(e, nullptr);
        if (!e) return nullptr;
        EXPECT_TRUE(WaitFor([&] { return e->isEnabled() && RunningJobCount(e) == 0; }));
        return e;
    }
    // Writes the row by SQL, past the editor, so it has to run before the list is opened for the
    // list to show it. The name goes into the statement as it stands and must not contain a single
    // quote.
    int insertArea(const std::string& name) {
        return static_cast<int>(server->insert("INSERT INTO aa_department(name, namecode, useflag) VALUES('" + name + "', '', 0)"));
    }
    static void doubleClickRow(DataGrid* g, int viewRow) {
        // visualRect is in viewport coordinates, hence the click goes to the viewport and not to
        // the view. The row must be scrolled into sight.
        const QRect r = g->view()->visualRect(g->gridModel()->index(viewRow, 1));
        DoubleClickAt(g->view()->viewport(), r.center());
    }
};

TEST_F(AreasE2e, AddTwoAreasWithTheKeyboardThenRenameOneAndTickItsBox) {
    TFrm_Clt_DepartmentList list;
    openList(list);
    EXPECT_EQ(list.windowTitle(), QStringLiteral("小区目录"));
    // Later counts are relative to this one, so areas that exist already do not matter.
    const int before = list.List->FDM_Master1.recordCount();

    // A failed assertion inside the handler leaves only the handler. The flag, set as its last
    // step, tells the test that the whole dialog part ran.
    bool done = false;
    // Registered before the click, because the click opens a modal dialog and does not return
    // until that is closed.
    OnNextModal([&](QWidget* m) {
        TFrm_Clt_DepartmentEdit1* e = readyEditor(m);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("小区资料"));
        EXPECT_TRUE(e->Edit1->hasFocus());
        TypeText(e->Edit1, QStringLiteral("东区"));
        QTest::keyClick(e->Edit1, Qt::Key_Return);  // on to the code: it fills
        EXPECT_TRUE(e->Edit5->hasFocus());
        // The code is made of the pinyin initials of the name: 东区 gives DQ.
        EXPECT_EQ(e->Edit5->text(), QStringLiteral("DQ"));
        QTest::keyClick(e->Edit5, Qt::Key_Return);
        TypeText(e->Edit2, QStringLiteral("张三"));
        QTest::keyClick(e->Edit2, Qt::Key_Return);
        QTest::keyClick(e->Edit4, Qt::Key_Return);
        // The single quote has to survive the way into the database and back; the remark is
        // compared further down.
        TypeText(e->Edit3, QStringLiteral("O'Hara 的备注"));
        QTest::keyClick(e->Edit3, Qt::Key_Return);  // the first enabled save button: 保存新增
        EXPECT_EQ(QApplication::focusWidget(), e->BitBtn1);
        SaveShot(e, QStringLiteral("area_editor"));
        QTest::keyClick(e->BitBtn1, Qt::Key_Return);
        // Saved and cleared for the next area; the list shows the new row without a read.
        ASSERT_TRUE(WaitFor([&] { return list.List->FDM_Master1.recordCount() == before + 1 && e->isEnabled() && RunningJobCount(e) == 0; }));
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->Edit1->text(), QString());
        EXPECT_EQ(e->Edit3->text(), QString());
        EXPECT_TRUE(e->Edit1->hasFocus());
        // No code is typed for this area, yet XQ is expected in the database afterwards.
        TypeText(e->Edit1, QStringLiteral("西区"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    QTest::mouseClick(list.List->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(done);
    ASSERT_EQ(list.List->FDM_Master1.recordCount(), before + 2);
    const int east = rowOf(list, "东区");
    ASSERT_GE(east, 0);
    MemTable& t = list.List->FDM_Master1;
    // The list added the row without reading again, so its key can only be right if the save reply
    // brought it.
    EXPECT_EQ(std::to_string(LoadedKeyAt(t, east)), server->scalar("SELECT departmentid FROM aa_department WHERE name='东区'"))
        << "the server's key came back";
    EXPECT_EQ(t.textAt(east, t.fieldIndex("remark")), "O'Hara 的备注");
    EXPECT_EQ(server->scalar("SELECT controller FROM aa_department WHERE name='东区'"), "张三");
    EXPECT_EQ(server->scalar("SELECT namecode FROM aa_department WHERE name='西区'"), "XQ");
    SaveShot(&list, QStringLiteral("area_list"));

    // Edit: a double click on 东区, the box alone ticked, saved and closed.
    DataGrid* g = list.List->cxGrid1;
    // The grid may show the rows in another order than the table holds them, so the row has to be
    // translated before it is focused or clicked.
    const int viewRow = g->viewRowOfSource(east);
    g->setFocusedRow(viewRow);
    done = false;
    OnNextModal([&](QWidget* m) {
        TFrm_Clt_DepartmentEdit1* e = readyEditor(m);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Edit1->text(), QStringLiteral("东区"));
        EXPECT_EQ(e->Edit2->text(), QStringLiteral("张三"));
        // Six pixels from the left edge hits the box itself; the middle of a check box wider than
        // its caption may not react to a click.
        QTest::mouseClick(e->CheckBox1, Qt::LeftButton, {}, QPoint(6, e->CheckBox1->height() / 2));
        EXPECT_TRUE(e->CheckBox1->isChecked());
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    doubleClickRow(g, viewRow);
    ASSERT_TRUE(done);
    EXPECT_EQ(server->scalar("SELECT useflag FROM aa_department WHERE name='东区'"), "1");
    EXPECT_TRUE(t.field("useflag").asBoolean()) << "the focused row shows the saved record";
    // An edit replaces the record in place and must not add a second row.
    EXPECT_EQ(t.recordCount(), before + 2);
}

TEST_F(AreasE2e, ADuplicateNameIsRefusedByTheServerAndTheDialogKeepsItsInput) {
    // Put there before the list opens, so that the name is taken when the dialog tries to save it.
    insertArea("东区");
    TFrm_Clt_DepartmentList list;
    openList(list);
    BoxAnswer box;
    bool done = false;
    OnNextModal([&](QWidget* m) {
        TFrm_Clt_DepartmentEdit1* e = readyEditor(m);
        ASSERT_TRUE(e);
        TypeText(e->Edit1, QStringLiteral("东区"));
        TypeText(e->Edit5, QStringLiteral("EAST"));
        // Armed before the click, since the message has to be answered when it appears. The same
        // goes for the second message below.
        box.expect();
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        // Waits for the job as well as for the message, so the dialog is checked in its final
        // state.
        ASSERT_TRUE(WaitFor([&] { return box.seen && RunningJobCount(e) == 0; }));
        EXPECT_EQ(box.text, QStringLiteral("名称【东区】已存在，请重新输入！"));
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->Edit1->text(), QStringLiteral("东区"));
        EXPECT_EQ(e->Edit5->text(), QStringLiteral("EAST"));  // a typed code is never replaced
        // An empty name: the client's own message, nothing sent.
        e->Edit1->clear();
        box.expect();
        QTest::mouseClick(e->BitBtn1, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return box.seen; }));
        EXPECT_EQ(box.text, QStringLiteral("名称不能为空，请重新输入！"));
        QTest::keyClick(e, Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        // Leaving with Esc closes the editor but does not set this flag.
        EXPECT_FALSE(e->Cancelled);
        done = true;
    });
    QTest::mouseClick(list.List->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(done);
    // The one row is the one inserted at the start; neither attempt to save added another.
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_department WHERE name='东区'"), "1");
}

TEST_F(AreasE2e, DeletingThreeAreasOfWhichTheSecondIsInUse) {
    const int a = insertArea("甲区"), b = insertArea("乙区"), c = insertArea("丙区");
    ASSERT_TRUE(a > 0 && b > 0 && c > 0);
    // A house that refers to the second area is what makes it in use.
    ASSERT_EQ(server->exec("INSERT INTO aa_house(name, tablecode, departmentid, useflag) VALUES('业主甲', 'A-101', " +
                           std::to_string(b) + ", 0)"),
              "");
    TFrm_Clt_DepartmentList list;
    openList(list);
    // The rows in name order as the server sorts them; tick the three.
    DataGrid* g = list.List->cxGrid1;
    const QStringList shown = names(list);
    std::vector<int> rows;
    // indexOf gives -1 for a name that is not shown; the loop below checks this before it selects
    // the row.
    for (const char* n : {"甲区", "乙区", "丙区"}) rows.push_back(static_cast<int>(shown.indexOf(QString::fromUtf8(n))));
    for (int r : rows) {
        ASSERT_GE(r, 0);
        g->selectRow(r);
    }
    BoxAnswer question;
    question.button = QMessageBox::Yes;
    // The question comes up during the click on the delete button, so the answer must be ready
    // beforehand and its text can be read right after the click.
    question.expect(QMessageBox::Yes);
    QTest::mouseClick(list.List->SpBtDelete, Qt::LeftButton);
    EXPECT_EQ(question.text, QStringLiteral("是否确定删除？"));
    QString memo;
    // The report opens only when the delete job has ended, after the click has returned, so this
    // handler can be set here. It copies the text first and then closes the window, which would
    // otherwise stay open.
    OnNextModal([&](QWidget* m) {
        auto* info = qobject_cast<TFrm_Clt_ShowBillInfo*>(m);
        ASSERT_TRUE(info);
        memo = info->Memo1->toPlainText();
        QTest::mouseClick(info->BitBtn3, Qt::LeftButton);
    });
    ASSERT_TRUE(WaitFor([&] { return !memo.isEmpty() && RunningJobCount(&list) == 0; }));
    // The report counts rows from 1 and by their place before the deletion: 乙区 at grid index 1 is
    // reported as 序号2.
    const int secondRowNo = rows[1] + 1;
    EXPECT_EQ(memo, QStringLiteral("序号") + QString::number(secondRowNo) + QStringLiteral("：该小区已被使用，不能删除！\n"));
    EXPECT_EQ(names(list).contains(QStringLiteral("甲区")), false);
    EXPECT_EQ(names(list).contains(QStringLiteral("丙区")), false);
    EXPECT_EQ(names(list).contains(QStringLiteral("乙区")), true);
    // One refused area does not stop the others: of the three keys only the one in use is left.
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_department WHERE departmentid IN (" + std::to_string(a) + "," +
                             std::to_string(b) + "," + std::to_string(c) + ")"),
              "1");
}

TEST_F(AreasE2e, AnOperatorWithoutTheAddRight) {
    // The operator gets two rights of this list but not the one to add, so the refusal depends on
    // that right alone.
    NewStaff s{"op1", "操作员一", "", "pw-1", {"0100302", "0100304"}, true, false, 0};
    ASSERT_GT(server->addStaff(s), 0);
    // An empty text means the login succeeded.
    ASSERT_EQ(server->loginAs(QStringLiteral("op1"), QStringLiteral("pw-1")), QString());
    TFrm_Clt_DepartmentList list;
    openList(list);
    BoxAnswer box;
    box.expect();
    QTest::mouseClick(list.List->SpBtAdd, Qt::LeftButton);
    EXPECT_EQ(box.text, QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->小区目录中添加【新增】权限！"));

    // The editor itself, opened for a new area: 保存新增 is off, 保存退出 (edit right) on.
    TFrm_Clt_DepartmentEdit1 e(&list);
    e.OpenMode = 0;
    e.TargetView = list.List->cxGrid1;
    e.show();
    ASSERT_TRUE(WaitFor([&] { return e.isEnabled() && RunningJobCount(&e) == 0; }));
    EXPECT_FALSE(e.BitBtn1->isEnabled());
    EXPECT_TRUE(e.BitBtn2->isEnabled());
    e.Edit3->setFocus();
    QTest::keyClick(e.Edit3, Qt::Key_Return);
    // Enter passes over the disabled first button and lands on the second.
    EXPECT_EQ(QApplication::focusWidget(), e.BitBtn2);
    e.close();

    // Sent anyway, the insert is refused by the server.
    MemTable dest;
    HttpClient http;
    // Sends the save request without any window, so no disabled button stands in the way and the
    // server's own check has to answer.
    const QString msg = SendSaveRequest(BuildAreaSave(0, {.name = QStringLiteral("北区")}, {}, 0), dest, http);
    EXPECT_TRUE(msg.contains(QStringLiteral("新增"))) << msg.toStdString();
    // The message alone would not show that nothing was written, so the table is asked as well.
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_department WHERE name='北区'"), "0");
}

}  // namespace
