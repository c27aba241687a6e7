// The node editor's edge cases against the real server, as a table: what the
// user does in the editor, which boxes open, whether it closes, what it sends
// and whether the tree window reads its tree again.
#include <QTest>

#include "client/basedata/categories/TreeRequests.h"
#include "client/platform/widgets/TreeView.h"
#include "tests/e2e/client/basedata/categories/CategoryE2E.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"

using namespace qv;
using namespace qv::test;

namespace {

const QString kTable = QStringLiteral("aa_housetype");
const QString kKey = QStringLiteral("housetypeid");
// The text of the question on unsaved input. Rows list it once for each time the box must appear,
// so the row with two Esc presses has it twice.
const QString kChanged = QStringLiteral("当前数据已更改，是否保存？");

enum class Opener { Beside, Below, Edit };

// One row of the table. The loop opens a fresh tree window, opens the editor with `opener`, runs
// `act` in it and compares what was recorded with the last four fields.
struct EditorCase {
    const char* what;
    std::vector<std::string> rights;  // empty: the administrator
    Opener opener;
    // One answer for each box the row raises, in the order the boxes come up; it pairs with
    // boxesSeen. A row that must raise no box leaves both empty.
    std::vector<QMessageBox::StandardButton> answers;
    std::function<void(TFrm_Clt_TreeEdit1&)> act;
    std::vector<QString> boxesSeen;
    bool closedByUser;  // the editor closed itself before the test cancelled it
    // Counts the AA_Tree1 requests sent, refused ones included: the first row saves twice and has
    // 2, although the server turns the second save down.
    size_t treeRequests;
    bool rowsChanged;
};

using NodeEditor = CategoryE2E;

// The rows share one server and run in the order written, so data saved by one is there for the
// next. The first row stores a node with the code B1, and the later row about a refused Yes needs
// that code to be taken already. Keep that order when adding or moving rows.
TEST_F(NodeEditor, EdgeCases) {
    HttpClient http;
    // Posts a top node, parent -1, straight to the server, so that the rows which edit a node or
    // add below one have 住宅 to click on.
    ASSERT_EQ(PostTreeInsert(http, {kTable, QStringLiteral("'住宅','ZZ',-1"), QStringLiteral("tablecode='qrv2020'"),
                                    kKey, -1, QString()}),
              QString());
    auto press = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); };
    // Keys go to the widget with the focus, as from a real keyboard. With no focus widget the
    // dialog itself gets the key.
    auto esc = [](TFrm_Clt_TreeEdit1& ed) { QTest::keyClick(ed.focusWidget() ? ed.focusWidget() : &ed, Qt::Key_Escape); };
    const EditorCase cases[] = {
        {"save and new twice while the code stays typed: the second is the server's duplicate",
         {}, Opener::Beside, {QMessageBox::Ok},
         [&](TFrm_Clt_TreeEdit1& ed) {
             TypeInto(ed.Edit1, QStringLiteral("别墅"));
             TypeInto(ed.Edit2, QStringLiteral("B1"));
             // BitBtn1 saves and leaves the editor open with an empty name, which is why one
             // editor can save twice here.
             press(ed.BitBtn1);
             EXPECT_EQ(ed.Edit1->text(), QString()) << "ready for the next node";
             EXPECT_EQ(ed.Edit2->text(), QStringLiteral("B1")) << "the code stays";
             EXPECT_EQ(ed.focusWidget(), ed.Edit1);
             // Only the name is typed anew. The code is still B1 from the first save, so the
             // second request is refused because of the code, not because of the name.
             TypeInto(ed.Edit1, QStringLiteral("别墅二"));
             press(ed.BitBtn1);
             EXPECT_EQ(ed.Edit1->text(), QStringLiteral("别墅二")) << "a refusal keeps the input";
             // BitBtn3 closes without the question although 别墅二 is still unsaved, so the refusal
             // stays the only box of this row.
             press(ed.BitBtn3);
         },
         {QStringLiteral("编号【B1】已存在，请重新输入！")}, true, 2, true},
        {"an edit that changes nothing: 保存退出 sends nothing and closes",
         {}, Opener::Edit, {},
         [&](TFrm_Clt_TreeEdit1& ed) {
             EXPECT_EQ(ed.Edit1->text(), QStringLiteral("住宅"));
             press(ed.BitBtn2);
         },
         {}, true, 0, false},
        {"a typed name and Esc: Cancel keeps the editor, No closes it unsaved",
         {}, Opener::Beside, {QMessageBox::Cancel, QMessageBox::No},
         [&](TFrm_Clt_TreeEdit1& ed) {
             TypeInto(ed.Edit1, QStringLiteral("临时"));
             // The first Esc takes the Cancel answer and the second one takes No. The name is
             // checked in between to show that Cancel lost no input.
             esc(ed);
             EXPECT_TRUE(ed.isVisible());
             EXPECT_EQ(ed.Edit1->text(), QStringLiteral("临时"));
             esc(ed);
         },
         {kChanged, kChanged}, true, 0, false},
        {"the close box asks as Esc does; Yes saves and closes",
         {}, Opener::Below, {QMessageBox::Yes},
         [&](TFrm_Clt_TreeEdit1& ed) {
             TypeInto(ed.Edit1, QStringLiteral("高层"));
             // QWidget::close() sends the same close event as the window's close box, so this
             // takes another way to the question than the Esc key does.
             ed.close();
         },
         {kChanged}, true, 1, true},
        {"Yes with a refused save keeps the editor open",
         {}, Opener::Edit, {QMessageBox::Yes, QMessageBox::Ok},
         [&](TFrm_Clt_TreeEdit1& ed) {
             TypeInto(ed.Edit2, QStringLiteral("B1"));  // 别墅's code
             // Two boxes follow from this one key: Yes answers the question and starts the save,
             // then Ok dismisses the server's refusal. The request was sent, so the row expects 1
             // tree request but no changed rows.
             esc(ed);
             EXPECT_TRUE(ed.isVisible());
             press(ed.BitBtn3);
         },
         {kChanged, QStringLiteral("编号【B1】已存在，请重新输入！")}, true, 1, false},
        {"取消退出 closes without asking",
         {}, Opener::Beside, {},
         [&](TFrm_Clt_TreeEdit1& ed) {
             TypeInto(ed.Edit1, QStringLiteral("不存"));
             press(ed.BitBtn3);
             EXPECT_TRUE(ed.Cancelled);
         },
         {}, true, 0, false},
        {"no name: the message, nothing sent, the editor stays",
         {}, Opener::Beside, {QMessageBox::Ok},
         [&](TFrm_Clt_TreeEdit1& ed) {
             // The one row that leaves the editor open: after the empty name is refused `act`
             // simply ends, so closedByUser is false and the editor is cancelled afterwards by the
             // test.
             press(ed.BitBtn2);
             EXPECT_TRUE(ed.isVisible());
             EXPECT_EQ(ed.focusWidget(), ed.Edit1);
         },
         {QStringLiteral("名称不能为空！")}, false, 0, false},
        {"Enter moves from the name to the code to 保存新增, and Enter there saves",
         {}, Opener::Beside, {},
         [&](TFrm_Clt_TreeEdit1& ed) {
             TypeInto(ed.Edit1, QStringLiteral("车库"));
             QTest::keyClick(ed.Edit1, Qt::Key_Return);
             EXPECT_EQ(ed.focusWidget(), ed.Edit2);
             QTest::keyClick(ed.Edit2, Qt::Key_Return);
             // The next Return is sent to BitBtn1 directly and would save wherever the focus was,
             // so the focus has to be established first. A failed ASSERT leaves only this lambda;
             // the checks in the loop still run.
             ASSERT_EQ(ed.focusWidget(), ed.BitBtn1);
             QTest::keyClick(ed.BitBtn1, Qt::Key_Return);
             EXPECT_EQ(ed.Edit1->text(), QString());
             press(ed.BitBtn3);
         },
         {}, true, 1, true},
        {"without the edit right, adding below asks nothing on close (保存退出 is disabled)",
         {"0100902", "0100903"}, Opener::Below, {},
         [&](TFrm_Clt_TreeEdit1& ed) {
             EXPECT_TRUE(ed.BitBtn1->isEnabled());
             EXPECT_FALSE(ed.BitBtn2->isEnabled());
             // A name is typed so that there is unsaved input. Esc would raise the question for it
             // in the other rows, whereas this row expects no box and no request.
             TypeInto(ed.Edit1, QStringLiteral("无问"));
             QTest::keyClick(ed.Edit2, Qt::Key_Return);
             EXPECT_EQ(ed.focusWidget(), ed.BitBtn1) << "the first enabled button";
             esc(ed);
         },
         {}, true, 0, false},
    };
    // Numbers the operators, so that each row with rights logs in under a name of its own,
    // starting with op-ed1.
    int op = 0;
    for (const EditorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The login happens only for a row that lists rights, and the loop has no step back to the
        // administrator. A row with empty rights therefore belongs before those with rights.
        if (!c.rights.empty()) {
            ASSERT_EQ(loginOperator("op-ed" + std::to_string(++op), c.rights), QString());
        }
        auto list = openTree(kTable, kKey);
        // Below and Edit act on the selected node, so 住宅 is clicked first. Beside is pressed
        // without a click on any node.
        if (c.opener != Opener::Beside) ClickNode(*list, NodeNamed(*list, QStringLiteral("住宅")));
        QWidget* opener = c.opener == Opener::Beside ? list->SpBtAdd1
                          : c.opener == Opener::Below ? list->SpBtAdd2
                                                      : list->SpBtEdit;
        // Opening the window has already read the tree from the server. The records are emptied at
        // this point, just before the editor opens, so that the counts below cover the editor's
        // work alone.
        proxy->clear();
        boxes.clear();
        boxes.answer(c.answers);
        bool closedByUser = false, rowsChanged = false;
        // Both flags are copied inside the callback, straight after `act`, because withEditor
        // cancels an editor that is still open and its visibility would then say nothing about the
        // user's action.
        ASSERT_TRUE(withEditor(*list, opener, [&](TFrm_Clt_TreeEdit1& ed) {
            c.act(ed);
            closedByUser = !ed.isVisible();
            rowsChanged = ed.RowsChanged;
        }));
        // The tree is read again after the editor has closed. Without this wait the requests could
        // be counted before that read was sent.
        EXPECT_TRUE(idle(*list));
        EXPECT_EQ(boxes.texts, c.boxesSeen);
        EXPECT_EQ(boxes.unexpected, 0);
        EXPECT_EQ(closedByUser, c.closedByUser);
        EXPECT_EQ(proxy->bodies("AA_Tree1").size(), c.treeRequests);
        EXPECT_EQ(rowsChanged, c.rowsChanged);
        // The read happens once for an editor, not once for a save. The first row sends two
        // AA_Tree1 requests and expects one read; the refused Yes sends one and expects none.
        EXPECT_EQ(proxy->bodies("AA_GetPackData").size(), c.rowsChanged ? 1u : 0u)
            << "the window reads its tree again exactly after a save";
    }
}

// Checks the editor's captions, limits and starting state when it is opened with SpBtAdd2 on a
// selected node; nothing is saved.
TEST_F(NodeEditor, TheEditorAsItOpensForAChildNode) {
    HttpClient http;
    ASSERT_EQ(PostTreeInsert(http, {kTable, QStringLiteral("'住宅','ZZ',-1"), QStringLiteral("tablecode='qrv2020'"),
                                    kKey, -1, QString()}),
              QString());
    auto list = openTree(kTable, kKey);
    ClickNode(*list, NodeNamed(*list, QStringLiteral("住宅")));
    ASSERT_TRUE(withEditor(*list, list->SpBtAdd2, [&](TFrm_Clt_TreeEdit1& ed) {
        EXPECT_EQ(ed.windowTitle(), QStringLiteral("分类资料"));
        EXPECT_EQ(ed.Label4->text(), QStringLiteral("名称："));
        EXPECT_EQ(ed.Label1->text(), QStringLiteral("编号："));
        EXPECT_EQ(ed.Label2->text(), QStringLiteral("(新增时留空，系统自动编号)"));
        EXPECT_EQ(ed.BitBtn1->text(), QStringLiteral("保存新增(&S)"));
        EXPECT_EQ(ed.BitBtn2->text(), QStringLiteral("保存退出(&A)"));
        EXPECT_EQ(ed.BitBtn3->text(), QStringLiteral("取消退出(&C)"));
        // Adding below a node opens the editor with mode 1 and the clicked node's own key as the
        // parent, which is what places the new node under 住宅.
        EXPECT_EQ(ed.OpenMode, 1);
        EXPECT_EQ(ed.ParentId, IdOf(NodeNamed(*list, QStringLiteral("住宅"))));
        EXPECT_EQ(ed.Edit1->maxLength(), 50);
        EXPECT_EQ(ed.Edit2->maxLength(), 50);
        EXPECT_EQ(ed.focusWidget(), ed.Edit1);
        TypeInto(ed.Edit1, QStringLiteral("高层"));
        SaveShot(&ed, QStringLiteral("category_node_editor"));
        // The typed name is only there for the picture. BitBtn3 drops it without a question, so no
        // answer has to be queued.
        QTest::mouseClick(ed.BitBtn3, Qt::LeftButton);
    }));
}

}  // namespace
