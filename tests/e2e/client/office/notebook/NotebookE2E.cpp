// The notebook against the real application server: a private note is its
// author's alone, a shared one everybody's to read and its author's alone to
// change or delete; a title is unique also against notes one cannot see.
#include <gtest/gtest.h>

#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "client/core/requests/Requests.h"
#include "client/office/notebook/Clt_NoteEdit1.h"
#include "client/office/notebook/Clt_NoteList.h"
#include "client/office/records/ContentEdit.h"
#include "client/office/records/ContentView.h"
#include "tests/e2e/client/office/OfficeE2e.h"

using namespace qv;
using namespace qv::test;

namespace {

// The tests work the notebook's list and editor windows as different operators, and check the rows
// of oa_note by SQL. An operator is added with a set of rights and logged in, after which a list
// is opened and its buttons start the modal editor. The editor is handled by a function armed with
// OnNextModal before the click. The login is shared by whatever follows it, so the order of
// loginAs and listedFor calls decides whose view a block sees. Operators given the rights listed
// here can add, edit and delete notes; one test grants the first of them alone to see the other
// commands refused.
const std::vector<std::string> kNoteRights = {"0102202", "0102203", "0102204", "0102205", "0102210"};

// Both helpers serve to check a result from outside the open window: note reads one column of a
// stored row, listedFor opens a new list as another operator.
class NotebookE2e : public OfficeE2e {
protected:
    std::string note(const std::string& column, const std::string& title) {
        // The title is placed between quotes as it is, so it must not contain an apostrophe.
        // Finding one row by title works because titles are unique.
        return scalar("SELECT " + column + " FROM oa_note WHERE title='" + title + "'");
    }
    // The operator's list, read and ready; its titles.
    QStringList listedFor(const std::string& code) {
        // The operator stays logged in after the helper returns, and the first test goes on as li
        // because of that.
        loginAs(code);
        TFrm_Clt_NoteList list;
        openList(list);
        return titles(list);
    }
};

TEST_F(NotebookE2e, APrivateNoteIsItsAuthorsAndASharedOneEverybodysToRead) {
    addOperator("zhang", "张三", kNoteRights);
    addOperator("li", "李四", kNoteRights);
    loginAs("zhang");
    {
        TFrm_Clt_NoteList list;
        openList(list);
        EXPECT_EQ(list.windowTitle(), QStringLiteral("记事本"));
        QStringList captions;
        std::vector<int> widths;
        for (const GridColumnSpec& c : list.List->cxGrid1->columns()) {
            captions << c.caption;
            widths.push_back(c.width);
        }
        EXPECT_EQ(captions, (QStringList{"标题", "记事时间", "记事人", "更新时间", "更新人"}));
        EXPECT_EQ(widths, (std::vector<int>{200, 150, 80, 145, 90}));
        EXPECT_EQ(list.PageControl1->tabText(0), QStringLiteral("记事内容"));
        // The list asks for the operator's own notes plus those with flag 0. A private note has
        // flag 1, so it stays out of other operators' lists.
        EXPECT_EQ(list.ListCondition, QStringLiteral("(opid=") + QString::number(gOperatorId) + QStringLiteral(" or flag=0)"));
        // A failed ASSERT in the handler returns from the lambda alone; done lets the test itself
        // stop.
        bool done = false;
        OnNextModal([&](QWidget* m) {
            auto* e = readyEditor<TFrm_Clt_NoteEdit1>(m);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->windowTitle(), QStringLiteral("记事本资料"));
            EXPECT_TRUE(e->CheckBox1->isChecked()) << "a new note starts private";
            EXPECT_EQ(e->CheckBox1->text(), QStringLiteral("私有"));
            TypeText(e->Edit1, QStringLiteral("私人记事"));
            QTest::keyClick(e->Edit1, Qt::Key_Return);
            EXPECT_TRUE(e->Memo1->hasFocus()) << "Enter in the title moves to the content";
            TypeText(e->Memo1, QStringLiteral("只给'我'看"));
            // The two quote marks count as characters, which makes six.
            EXPECT_EQ(e->LB_CharCnt->text(), QStringLiteral("字符数：6"));
            SaveShot(e, QStringLiteral("note_edit_private"));
            // This button saves and keeps the editor open for another note; BitBtn2 further down
            // saves and closes it.
            QTest::mouseClick(e->BitBtn1, Qt::LeftButton);
            // The new row must be in the list and the editor idle before the next note is typed,
            // or the reset of the fields could wipe that text.
            ASSERT_TRUE(WaitFor([&] { return list.List->FDM_Master1.recordCount() == 1 && idle(e); }));
            EXPECT_TRUE(e->CheckBox1->isChecked()) << "ticked again for the next note";
            EXPECT_EQ(e->Edit1->text(), QString());
            TypeText(e->Edit1, QStringLiteral("共享记事"));
            TypeText(e->Memo1, QStringLiteral("大家都看"));
            // Clicks near the left edge at half height, where the tick box is, since the widget
            // may be wider than its text.
            QTest::mouseClick(e->CheckBox1, Qt::LeftButton, {}, QPoint(6, e->CheckBox1->height() / 2));
            EXPECT_FALSE(e->CheckBox1->isChecked());
            QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
            done = true;
        });
        // The editor opens and closes within this click, so the handler above had to be armed
        // first.
        QTest::mouseClick(list.List->SpBtAdd, Qt::LeftButton);
        ASSERT_TRUE(done);
        EXPECT_EQ(titles(list), (QStringList{"私人记事", "共享记事"}));
        // The content pane follows the focused row, and row 0 is the private note.
        list.List->cxGrid1->setFocusedRow(0);
        EXPECT_EQ(list.cxRichEdit1->content(), QStringLiteral("只给'我'看"));
        SaveShot(&list, QStringLiteral("note_list"));
    }
    EXPECT_EQ(note("flag", "私人记事"), "1");
    EXPECT_EQ(note("content", "私人记事"), "只给'我'看");
    EXPECT_EQ(note("flag", "共享记事"), "0");
    // The private note is missing from this list, which is the filter's effect seen by somebody
    // who is not its author.
    EXPECT_EQ(listedFor("li"), QStringList{QStringLiteral("共享记事")});

    // The other operator reads the shared note but neither changes nor deletes it.
    {
        // Opened as li, who has every right that zhang has. The refusals below therefore come from
        // the note's author and not from a missing right.
        TFrm_Clt_NoteList list;
        openList(list);
        BoxAnswer box;
        box.expect();
        QTest::mouseClick(list.List->SpBtEdit, Qt::LeftButton);
        EXPECT_EQ(box.text, QStringLiteral("该记事信息不是由您所新增，不能修改！"));
        list.List->cxGrid1->selectRow(0);
        const QString memo = deleteRefusals(list);
        EXPECT_EQ(memo, QStringLiteral("序号1：该记事信息不是由您所新增，不能删除！\n"));
        // The refused row stays selected and is still in the list.
        EXPECT_TRUE(list.List->cxGrid1->isRowSelected(0));
        // By hand, past the window, the server refuses the same, in the window's words.
        HttpClient http;
        // The condition names the row by its key, as a request made without the window would.
        const QString row = QStringLiteral("noteid=") + QString::fromStdString(note("noteid", "共享记事"));
        EXPECT_EQ(DeleteData(http, QStringLiteral("oa_note"), row), QStringLiteral("该记事信息不是由您所新增，不能删除！"));
        MemTable t;
        EXPECT_EQ(UpdateData(0, t, http, QStringLiteral("oa_note"), QStringLiteral("content='李改'"), row,
                             QStringLiteral("noteid<0"), row, QStringLiteral("v_oa_note"), QStringLiteral("noteid")),
                  QStringLiteral("该记事信息不是由您所新增，不能修改！"));

        // His own note may not take the title of the private note he cannot see.
        bool done = false;
        OnNextModal([&](QWidget* m) {
            auto* e = readyEditor<TFrm_Clt_NoteEdit1>(m);
            ASSERT_TRUE(e);
            TypeText(e->Edit1, QStringLiteral("私人记事"));
            TypeText(e->Memo1, QStringLiteral("李的"));
            // The box has already served for the refused edit and is armed again for the message
            // of this save.
            box.expect();
            QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return box.seen && idle(e); }));
            // Only the title is looked for, so the rest of the wording is left open.
            EXPECT_TRUE(box.text.contains(QStringLiteral("私人记事"))) << box.text.toStdString();
            EXPECT_TRUE(e->isVisible());
            // The refused save must not cost the operator the text already typed.
            EXPECT_EQ(e->Memo1->content(), QStringLiteral("李的"));
            // Leaves without saving; the count of two notes below confirms that nothing was added.
            QTest::mouseClick(e->BitBtn3, Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
            done = true;
        });
        QTest::mouseClick(list.List->SpBtAdd, Qt::LeftButton);
        ASSERT_TRUE(done);
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM oa_note"), "2");

    // The author shares his private note: the private state alone changes.
    loginAs("zhang");
    {
        TFrm_Clt_NoteList list;
        openList(list);
        DataGrid* g = list.List->cxGrid1;
        // Looked up by title, so the test does not depend on the order in which the list returns
        // the notes.
        const int row = rowOfTitle(list, QStringLiteral("私人记事"));
        ASSERT_GE(row, 0);
        bool done = false;
        OnNextModal([&](QWidget* m) {
            auto* e = readyEditor<TFrm_Clt_NoteEdit1>(m);
            ASSERT_TRUE(e);
            EXPECT_TRUE(e->CheckBox1->isChecked());
            // The author is the last to have saved this note, so the line begins with that
            // operator's name.
            EXPECT_TRUE(e->LB_UpdateLog->text().startsWith(QStringLiteral("张三最后更新于")));
            // Just the tick is changed. The check after the block reads flag and content together
            // to show that the content survived.
            QTest::mouseClick(e->CheckBox1, Qt::LeftButton, {}, QPoint(6, e->CheckBox1->height() / 2));
            QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
            done = true;
        });
        doubleClickRow(g, row);
        ASSERT_TRUE(done);
    }
    EXPECT_EQ(note("flag", "私人记事") + "/" + note("content", "私人记事"), "0/只给'我'看");
    QStringList shared = listedFor("li");
    // Sorted because the order of the list is not under test. 共 has a lower code than 私, so 共享记事
    // comes first.
    shared.sort();
    EXPECT_EQ(shared, (QStringList{"共享记事", "私人记事"}));
}

TEST_F(NotebookE2e, EachCommandNeedsItsRight) {
    // This right alone opens the list and shows its rows, but covers none of the four commands
    // tried below.
    addOperator("zhao", "赵六", {"0102202"});
    loginAs("zhao");
    // A shared note of another operator, so that the list has a row for the edit and delete
    // buttons to act on.
    ASSERT_GT(insertRow("INSERT INTO oa_note(title, content, flag, opid) VALUES('共享', 'x', 0, 1)"), 0);
    TFrm_Clt_NoteList list;
    openList(list);
    ASSERT_EQ(list.List->cxGrid1->rowCount(), 1);
    // The common part of the refusals; each entry below supplies the name of the right expected
    // for its command.
    const QString lines = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->记事本中添加");
    expectRefusals(lines, {
        {[&] { QTest::mouseClick(list.List->SpBtAdd, Qt::LeftButton); }, QStringLiteral("新增")},
        {[&] { QTest::mouseClick(list.List->SpBtEdit, Qt::LeftButton); }, QStringLiteral("修改")},
        {[&] { QTest::mouseClick(list.List->SpBtDelete, Qt::LeftButton); }, QStringLiteral("删除")},
        {[&] { list.List->N8->trigger(); }, QStringLiteral("导出")},
    });
}

// 保存新增 whose re-read fails: the editor goes on as for a new note, no blank row
// goes into the list, and the list reads its rows again once the editor has closed.
TEST_F(NotebookE2e, ASaveAndNewThatCannotBeReadBackLeavesNoBlankRow) {
    addOperator("zhang", "张三", kNoteRights);
    loginAs("zhang");
    TFrm_Clt_NoteList list;
    openList(list);
    // Atomic, so that the hook and the test may use them from different threads.
    std::atomic<bool> armed{false};
    std::atomic<int> failed{0};
    SetRequestFailHook([&](const QString& method, const Json&) {
        // The insert itself is let through and arms the hook, so the note is stored before
        // anything fails.
        if (method.startsWith(QLatin1String("AA_Insert1"))) {
            armed = true;
            return false;
        }
        // exchange reads and clears the flag in one step, so the first request after the insert
        // fails and later ones pass. Reloading the list is therefore not affected.
        if (armed.exchange(false)) {
            ++failed;
            return true;
        }
        return false;
    });
    bool done = false;
    OnNextModal([&](QWidget* m) {
        auto* e = readyEditor<TFrm_Clt_NoteEdit1>(m);
        ASSERT_TRUE(e);
        TypeText(e->Edit1, QStringLiteral("读不回来"));
        TypeText(e->Memo1, QStringLiteral("内容"));
        QTest::mouseClick(e->CheckBox1, Qt::LeftButton, {}, QPoint(6, e->CheckBox1->height() / 2));
        QTest::mouseClick(e->BitBtn1, Qt::LeftButton);
        // Waiting for the failure as well as for idle matters: the editor could look idle before
        // the save has got that far.
        ASSERT_TRUE(WaitFor([&] { return failed.load() == 1 && idle(e); }));
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->Edit1->text(), QString());
        // The tick was taken off for the saved note, so finding it set shows that the editor was
        // reset for a new one.
        EXPECT_TRUE(e->CheckBox1->isChecked());
        EXPECT_EQ(list.List->FDM_Master1.recordCount(), 0) << "no blank row";
        QTest::keyClick(e, Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    QTest::mouseClick(list.List->SpBtAdd, Qt::LeftButton);
    // The hook refers to locals of this test and is removed before they go.
    SetRequestFailHook({});
    ASSERT_TRUE(done);
    // The row that could not be read back appears now, through the list's own reload after the
    // editor closed.
    ASSERT_TRUE(WaitFor([&] { return idle(&list) && list.List->FDM_Master1.recordCount() == 1; }));
    EXPECT_EQ(titles(list), QStringList{QStringLiteral("读不回来")});
    // The note was stored as shared, as set before the save, although the editor has since gone
    // back to private.
    EXPECT_EQ(note("flag", "读不回来"), "0");
}

}  // namespace
