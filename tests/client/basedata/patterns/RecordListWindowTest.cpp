// The list helper's window handling without a server: a child window keeps
// its minimum size and closes on Esc and on 退出; refused rights say so and
// open nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "client/basedata/patterns/RecordCopy.h"
#include "client/basedata/patterns/RecordList.h"
#include "client/core/session/Globals.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;

namespace {

// The table text carries the alias a, because the composed filters refer to a.useflag and
// a.departmentid. The sort and the delete table are left unset so that the list has to work them
// out itself.
ListSpec ChildSpec() {
    ListSpec s;
    s.table = QStringLiteral("v_aa_houseList a");
    s.keyField = QStringLiteral("houseid");
    s.moduleRow = 10;
    s.paged = true;
    s.statusRadios = true;
    s.childWindow = true;
    return s;
}

TEST(RecordListWindow, AChildWindowKeepsItsMinimumSizeAndClosesOnEsc) {
    QWidget w;
    w.setWindowTitle(QStringLiteral("业主目录"));
    RecordList list(&w, ChildSpec());
    // Derived values: the delete table is the table text with its alias cut off, and the sort is
    // the key field followed by " asc".
    EXPECT_EQ(list.spec().deleteTable, QStringLiteral("v_aa_houseList"));
    EXPECT_EQ(list.spec().sort, QStringLiteral("houseid asc"));
    w.show();
    // The requested 300 by 200 lies below the minimum in both directions, so both have to be
    // raised, to at least 835 by 500. The events are processed first so that the window has
    // settled before it is measured.
    w.resize(300, 200);
    QApplication::processEvents();
    EXPECT_GE(w.width(), 835);
    EXPECT_GE(w.height(), 500);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    // Esc has hidden the window, so it must be shown again; otherwise the check after the close
    // button would pass without the button doing anything.
    w.show();
    QTest::mouseClick(list.SpBtClose, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

TEST(RecordListWindow, PagerAndRadiosStartAsAFreshList) {
    QWidget w;
    RecordList list(&w, ChildSpec());
    // The radios depend on statusRadios in the spec. The check is fatal because the next line
    // dereferences the pointer.
    ASSERT_TRUE(list.RadioButton2);
    EXPECT_TRUE(list.RadioButton2->isChecked());
    for (QToolButton* b : {list.SpBtFirst, list.SpBtPrior, list.SpBtNext, list.SpBtLast, list.SpBtAll}) EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(list.StatusPanels[0]->text(), QStringLiteral("总记录：0"));
    // The page number starts at 1 although there are no records yet.
    EXPECT_EQ(list.StatusPanels[2]->text(), QStringLiteral("当前页：1"));
    // The condition of the standard filters, own area off for an administrator.
    gRoleName = QStringLiteral("系统管理员权限");
    // The tree clause and the area are supplied as callbacks, so the list asks its window for them
    // and keeps no copy that could go stale.
    list.treeClause = [] { return QStringLiteral(" and a.levelcode like '0001%'"); };
    list.areaId = [] { return 4; };
    list.QueryCondition = QStringLiteral("a.name like '%张%'");
    // RadioButton2 is still checked from the start, which gives a.useflag=0. Checking RadioButton1
    // below removes just that part and leaves the others in place.
    EXPECT_EQ(list.ComposeCondition(),
              QStringLiteral("a.name like '%张%' and a.useflag=0 and a.levelcode like '0001%' and a.departmentid=4"));
    list.RadioButton1->setChecked(true);
    EXPECT_EQ(list.ComposeCondition(), QStringLiteral("a.name like '%张%' and a.levelcode like '0001%' and a.departmentid=4"));
}

TEST(RecordListWindow, RefusedRightsShowTheirTextAndOpenNothing) {
    // Role and rights are globals that outlive a single test, so both are set here before any
    // button is clicked.
    gRoleName = QStringLiteral("收费员");
    gRightDetail = QStringLiteral("0101002");
    QWidget w;
    RecordList list(&w, ChildSpec());
    int opened = 0;
    list.openEditor = [&](int) { ++opened; };
    struct Case {
        QToolButton* button;
        const char* operation;
    } cases[] = {{list.SpBtAdd, "新增"}, {list.SpBtEdit, "修改"}, {list.SpBtDelete, "删除"}};
    for (const Case& c : cases) {
        BoxAnswer box;
        // The answer is prepared before the click, because the message box comes up while the
        // click is still being handled.
        box.expect();
        QTest::mouseClick(c.button, Qt::LeftButton);
        // This test gives the window no title, so the 业主目录 in the text has to come from what the
        // list itself knows. Only the operation in the brackets changes from button to button.
        EXPECT_EQ(box.text, QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->业主目录中添加【") +
                                QString::fromUtf8(c.operation) + QStringLiteral("】权限！"));
    }
    BoxAnswer box;
    box.expect();
    list.N8->trigger();
    EXPECT_TRUE(box.text.endsWith(QStringLiteral("【导出】权限！")));
    EXPECT_EQ(opened, 0);
    // With the rights, edit and delete still do nothing on an empty list.
    gRightDetail = QStringLiteral("0101002,0101003,0101004,0101005");
    QTest::mouseClick(list.SpBtEdit, Qt::LeftButton);
    QTest::mouseClick(list.SpBtDelete, Qt::LeftButton);
    EXPECT_EQ(opened, 0);
    // No box means that the rights were accepted and that the empty list alone stopped edit and
    // delete. Adding needs no current row, so the next click does open the editor.
    EXPECT_TRUE(NoModal());
    QTest::mouseClick(list.SpBtAdd, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

TEST(RecordListWindow, RowsAnEditorAddsCountInTheStatusBarAtOnce) {
    gRoleName = QStringLiteral("系统管理员权限");
    QWidget w;
    RecordList list(&w, ChildSpec());
    // As a read of an empty list leaves it: the columns, no rows.
    list.FDM_Master1.addField("houseid", FieldType::Int32);
    list.FDM_Master1.addField("name", FieldType::WideString, 50);
    list.FDM_Master1.open();
    // The lambda holds this counter by reference, so each click saves a new key: 1 first, then 2.
    int64_t next = 1;
    // The editor's save carries the saved record into the list.
    list.openEditor = [&](int) {
        MemTable saved;
        saved.addField("houseid", FieldType::Int32);
        saved.addField("name", FieldType::WideString, 50);
        saved.beginLoad();
        // The values go in by position, so they must follow the order in which the fields were
        // added: houseid, then name.
        saved.loadRow({Value{next}, Value{std::string("业主") + std::to_string(next)}});
        saved.endLoad();
        ++next;
        // A fatal check inside a lambda leaves only the lambda, and the test goes on; the status
        // bar checks after the click would then fail as well.
        ASSERT_TRUE(CopyRecordInto(saved, list.FDM_Master1, true));
    };
    struct Case {
        QString rows, pages;
    } after[] = {{QStringLiteral("总记录：1"), QStringLiteral("总页数：1")},
                 {QStringLiteral("总记录：2"), QStringLiteral("总页数：1")}};
    EXPECT_EQ(list.StatusPanels[0]->text(), QStringLiteral("总记录：0"));
    EXPECT_EQ(list.StatusPanels[1]->text(), QStringLiteral("总页数：0"));
    // The cases build on each other: the second click adds to the row of the first. Nothing is
    // read again between the click and the checks, so the list must notice the new row by itself.
    // One row raises the pages from 0 to 1, and the second still fits on that page.
    for (const Case& c : after) {
        QTest::mouseClick(list.SpBtAdd, Qt::LeftButton);
        EXPECT_EQ(list.StatusPanels[0]->text(), c.rows);
        EXPECT_EQ(list.StatusPanels[1]->text(), c.pages);
    }
    EXPECT_EQ(list.StatusPanels[2]->text(), QStringLiteral("当前页：1"));
}

}  // namespace
