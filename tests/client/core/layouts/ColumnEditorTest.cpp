// The column editor on the offscreen platform, against a loopback server
// that answers its reads.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

#include "client/core/layouts/Clt_GridCfg.h"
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

// Waits until no job of this window is running; false means the wait timed out. Results in the
// grid or the recorded texts are checked after it.
bool JobsDone(QWidget* w) {
    return WaitFor([w] { return RunningJobCount(w) == 0; });
}

// Opens a loaded editor for every test and replaces its message, question and staff picker hooks,
// so no dialog blocks. Members are destroyed in reverse order, so the window goes before the
// server and the local database.
class ColumnEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok);
        EnsureDataModule();
        // The layout has to be on the server before the window is shown, since the editor reads it
        // as it opens.
        app.table("aa_stafflvcfg", ServerLayout(7, "合同提醒明细", {}));
        w.GridName = QStringLiteral("合同提醒明细");
        w.Inform = [this](const QString& t) { shown << t; };
        // The answer is read when the question is asked, so a test can change it between clicks.
        w.AskQuestion = [this](const QString& q) {
            asked << q;
            return answer;
        };
        w.PickStaff = [this](QWidget*) { return picked; };
        w.show();
        ASSERT_TRUE(JobsDone(&w));
    }
    void TearDown() override {
        // The shared clients' open connections first: the server waits for idle ones when it stops.
        delete Clt_DM1;
        // Cleared so that no pointer to the deleted module stays behind for the next test.
        Clt_DM1 = nullptr;
    }
    int column(const char* field) { return w.cxGrid1->columnOfField(QString::fromLatin1(field)); }

    LocalGridDb db;
    FakeAppServer app;
    TFrm_Clt_GridCfg w;
    QStringList shown, asked, picked;
    bool answer = true;
};

}  // namespace

// Follows one full round: the opening read, three edits through the grid's model, and the save
// request they lead to.
TEST_F(ColumnEditor, OpensWithTheDefaultsAndSavesThemAsTheOperatorsRows) {
    EXPECT_EQ(w.windowTitle(), QStringLiteral("表格列配置"));
    EXPECT_EQ(w.size(), QSize(692, 434));
    ASSERT_EQ(w.cxGrid1->rowCount(), 9);
    EXPECT_TRUE(w.FDM_Master1.hasField("recid"));
    EXPECT_EQ(w.cxGrid1->cellText(0, column("d_colcaption")), QStringLiteral("门牌号"));
    EXPECT_EQ(w.cxGrid1->focusedRow(), 0);
    // The full read: every row, shown first.
    const Json read = BodyOf(app.calls("AA_GetPackData").back());
    EXPECT_EQ(read["condition"], "staffid=7 and gridname='合同提醒明细'");
    EXPECT_EQ(read["sort"], "m_showflag desc,m_colno asc");

    // Rename, hide and resize through the grid, as the operator does.
    GridModel* m = w.cxGrid1->gridModel();
    // Model columns sit one to the right of the grid's own numbering, hence the + 1 here and
    // below.
    ASSERT_TRUE(m->setData(m->index(0, column("m_colcaption") + 1), QStringLiteral("房号"), Qt::EditRole));
    ASSERT_TRUE(m->setData(m->index(1, column("m_showflag") + 1), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(m->setData(m->index(1, column("m_colwidth") + 1), QStringLiteral("150"), Qt::EditRole));
    // "系统列名" cannot be edited.
    EXPECT_FALSE(m->flags(m->index(0, column("d_colcaption") + 1)) & Qt::ItemIsEditable);

    w.SaveClick();
    // Counted as soon as the click has started the save, before the job is known to have ended.
    EXPECT_EQ(w.Changed, 1);
    ASSERT_TRUE(JobsDone(&w));
    EXPECT_EQ(shown, QStringList{QStringLiteral("保存成功！")});
    ASSERT_EQ(app.calls("XT_ColCfg").size(), 1u);
    const Json save = BodyOf(app.calls("XT_ColCfg")[0]);
    EXPECT_EQ(save["gridname"], "合同提醒明细");
    EXPECT_EQ(save["rowcnt"], "9");
    // Every row travels under its own numbered name, insertdata0, insertdata1 and so on, as a
    // one-element array.
    const std::string row0 = save["insertdata0"][0], row1 = save["insertdata1"][0];
    // rfind with position 0 is a prefix test. The row begins with operator 7, the grid name,
    // number 1, shown 1, the new caption and width 90, followed by the default caption.
    EXPECT_EQ(row0.rfind("7,'合同提醒明细',1,1,'房号',90,'门牌号','tablecode',", 0), 0u) << row0;
    // The second row carries both of its edits: 0 for the cleared box and 150 for the typed width.
    EXPECT_EQ(row1.rfind("7,'合同提醒明细',2,0,'业主姓名',150,", 0), 0u) << row1;
}

// Types into the real cell editor and expects a message naming the column, with the old cell text
// kept. A word and a fraction are no whole numbers; 99999999999 is one but exceeds a 32-bit
// integer (2147483647), so its message speaks of the range.
TEST_F(ColumnEditor, ATypedValueThatIsNoWholeNumberNamesTheColumn) {
    struct Case {
        const char* field;
        const char* typed;
        QString shown;
    };
    const Case cases[] = {
        {"m_colwidth", "abc", QStringLiteral("自定义列宽应为整数，请重新输入！")},
        {"m_colno", "2.5", QStringLiteral("自定义顺序应为整数，请重新输入！")},
        {"m_colwidth", "99999999999", QStringLiteral("自定义列宽超出允许的范围，请重新输入！")},
    };
    for (const Case& c : cases) {
        const int col = column(c.field);
        const QString before = w.cxGrid1->cellText(0, col);
        ASSERT_TRUE(w.cxGrid1->editCell(0, col)) << c.field;
        // The viewport may hold more than one line edit, so the visible one is taken as the open
        // editor.
        QLineEdit* edit = nullptr;
        for (QLineEdit* e : w.cxGrid1->view()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) edit = e;
        ASSERT_TRUE(edit) << c.field;
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        // A QPointer turns null when the box is deleted, so the wait after accept() can treat
        // "deleted" and "hidden" alike.
        QPointer<QMessageBox> box;
        ASSERT_TRUE(WaitFor([&] {
            for (QMessageBox* b : w.findChildren<QMessageBox*>())
                if (b->isVisible()) box = b;
            return !box.isNull();
        }, 3000)) << c.typed;
        EXPECT_EQ(box->text(), c.shown) << c.typed;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
        box->accept();
        ASSERT_TRUE(WaitFor([&] { return box.isNull() || !box->isVisible(); }, 3000));
        // Carries out pending deleteLater() calls now, so the next case does not find this one's
        // editor or box.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(w.cxGrid1->cellText(0, col), before) << "what was there stays: " << c.typed;
    }
}

// A message in the reply means refusal, and it is shown word for word instead of the success text.
TEST_F(ColumnEditor, AFailedSaveShowsTheServersMessage) {
    app.reply("XT_ColCfg", R"({"result":[{"msg":"只能保存当前操作员自己的列配置！"}]})");
    w.SaveClick();
    ASSERT_TRUE(JobsDone(&w));
    EXPECT_EQ(shown, QStringList{QStringLiteral("只能保存当前操作员自己的列配置！")});
    EXPECT_EQ(w.Changed, 1);  // a started save counts, whatever came of it
}

// Takes restore through its three outcomes: declined, which sends nothing; refused by the server;
// and done, which reads the layout again.
TEST_F(ColumnEditor, RestoreAsksFirst) {
    answer = false;
    w.RestoreClick();
    EXPECT_EQ(asked, QStringList{QStringLiteral("是否确定恢复默认列配置？")});
    EXPECT_TRUE(app.calls("AA_Delete1").empty());
    EXPECT_EQ(w.Changed, 0);

    // Accepted but refused by the server: the message, no reload, and still changed.
    answer = true;
    app.reply("AA_Delete1", R"({"result":[{"msg":"只能删除自己的表格列配置！"}]})");
    // Remembers the number of reads so far: a refusal has to leave it unchanged, and a successful
    // restore has to add exactly one.
    const size_t reads = app.calls("AA_GetPackData").size();
    w.RestoreClick();
    EXPECT_EQ(w.Changed, 1);
    ASSERT_TRUE(JobsDone(&w));
    EXPECT_EQ(shown, QStringList{QStringLiteral("只能删除自己的表格列配置！")});
    EXPECT_EQ(app.calls("AA_GetPackData").size(), reads);
    const Json del = BodyOf(app.calls("AA_Delete1")[0]);
    EXPECT_EQ(del["tbname"], "aa_stafflvcfg");
    // The comparison is exact, including the blank at the start of the condition.
    EXPECT_EQ(del["condition"], " staffid=7 and gridname='合同提醒明细'");

    // Done: the editor reads again and finds the defaults.
    app.reply("AA_Delete1", R"({"result":[{"msg":""}]})");
    w.RestoreClick();
    // Both conditions are needed: the count rises when the request reaches the server, which can
    // be before the job has put the rows into the grid.
    ASSERT_TRUE(WaitFor([&] { return app.calls("AA_GetPackData").size() == reads + 1 && RunningJobCount(&w) == 0; }));
    EXPECT_EQ(w.cxGrid1->rowCount(), 9);
}

// Three tries: question declined, picker returning nothing, and two operators picked. Just the
// last one sends a request.
TEST_F(ColumnEditor, CopySendsThePickedOperators) {
    answer = false;
    w.CopyClick();
    EXPECT_EQ(asked, QStringList{QStringLiteral("复制操作员列配置将删除原有操作员的列配置，是否继续？")});
    answer = true;
    w.CopyClick();  // the picker was cancelled: nothing picked
    ASSERT_TRUE(JobsDone(&w));
    EXPECT_TRUE(app.calls("XT_ColCopy").empty());
    EXPECT_TRUE(shown.isEmpty());

    picked = {QStringLiteral("12"), QStringLiteral("15")};
    w.CopyClick();
    ASSERT_TRUE(JobsDone(&w));
    ASSERT_EQ(app.calls("XT_ColCopy").size(), 1u);
    const Json b = BodyOf(app.calls("XT_ColCopy")[0]);
    EXPECT_EQ(b["souid"], "7");
    EXPECT_EQ(b["rowcnt"], "2");
    // Numbering starts at 0, so insertdata1 belongs to the second operator picked, 15.
    EXPECT_EQ(b["insertdata1"], Json::array({"15"}));
    EXPECT_EQ(shown, QStringList{QStringLiteral("复制成功！")});
    // The picked ids are cleared once the copy is done, so they do not linger into a later one.
    EXPECT_TRUE(w.CopyStaffIds.isEmpty());
    EXPECT_EQ(w.Changed, 0);  // a copy changes other operators' layouts, not the list's
}

TEST(ColumnEditorOpening, WithoutTheRightTheRefusalIsShown) {
    // The role name is cleared and the rights list is set without the needed entry, so the refusal
    // depends on these two globals alone.
    gRoleName.clear();
    gRightDetail = QStringLiteral("0101002,0102602");  // browse only, not 新增
    QString text;
    // Closes whatever modal window appears, so the blocking call can return; the text stays empty
    // if it was not a message box.
    OnNextModal([&](QWidget* m) {
        if (auto* box = qobject_cast<QMessageBox*>(m)) text = box->text();
        m->close();
    });
    // The result is 0, the same count of changes as an editor closed without saving.
    EXPECT_EQ(OpenGridColCfgWindow(QStringLiteral("业主目录主项")), 0);
    EXPECT_EQ(text, QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->表格列配置中添加【新增】权限！"));
    gRightDetail.clear();
}

TEST(ColumnEditorOpening, RegisteringMakesTheMenuCommandAvailable) {
    // The hook is global, so an earlier registration is removed first; otherwise the final check
    // could pass without the call under test.
    SetGridColCfgHook({});
    EXPECT_FALSE(GridColCfgAvailable());
    RegisterGridColCfgEditor();
    EXPECT_TRUE(GridColCfgAvailable());
}
