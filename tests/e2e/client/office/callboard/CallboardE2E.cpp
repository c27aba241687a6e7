// The notice board's list and editor against the real application server,
// used as office staff use them: typed text, Enter, clicks, double clicks.
// Two operators (an author and another one, neither an administrator), then
// the administrator: only a notice's author changes or deletes it.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "client/core/requests/Requests.h"
#include "client/office/callboard/Clt_CallboardEdit1.h"
#include "client/office/callboard/Clt_CallboardList.h"
#include "client/office/records/ContentEdit.h"
#include "client/office/records/ContentView.h"
#include "tests/e2e/client/office/OfficeE2e.h"

using namespace qv;
using namespace qv::test;

namespace {

// Notices are seeded by SQL, the windows are driven by clicks and keys, and what they show is
// compared with what the table holds. Work inside an editor or dialog sits in a callback that is
// registered with OnNextModal before the click that opens the window. The tests count on that
// click to return only after the callback has run: an ASSERT in the callback leaves the callback
// alone, so the done flag asserted after the click is what stops the test. gOperatorId is read
// after the log-in, so that seeded rows belong to the operator at work.
const std::vector<std::string> kBoardRights = {"0102302", "0102303", "0102304", "0102305", "0102310"};

class CallboardE2e : public OfficeE2e {
protected:
    // A notice straight into the account set.
    int insertNotice(const std::string& title, int opid, const std::string& content = "内容") {
        // The texts go between SQL quotes as they are, so a quote in a title or content has to be
        // doubled by the caller. The author is also the last updater, and the times are constants,
        // which lets a test prove later that a row was not touched. The period runs from
        // 2021-06-20 to 2031-06-30, values that the editor is expected to show again.
        return insertRow("INSERT INTO oa_callboard(title, content, opdate, opid, startdate, enddate, updatetime, "
                         "updateopid, viewcnt) VALUES('" + title + "', '" + content +
                         "', '2021-06-20 09:00:00', " + std::to_string(opid) +
                         ", '2021-06-20 00:00:00', '2031-06-30 00:00:00', '2021-06-20 09:00:00', " +
                         std::to_string(opid) + ", 0)");
    }
    // Reads one column of the notice with this title. The title is pasted into the SQL, so O'Neil
    // has to be passed as O''Neil, and the lookup is only clear while a single notice has the
    // title.
    std::string notice(const std::string& column, const std::string& title) {
        return scalar("SELECT " + column + " FROM oa_callboard WHERE title='" + title + "'");
    }
};

// One path through the whole life of a notice: two are added in one editor session, the list is
// read again, one is edited by double click, and the list is exported. Later steps need the rows
// of the earlier ones.
TEST_F(CallboardE2e, TheAuthorAddsTwoNoticesEditsOneAndExportsTheList) {
    const int author = addOperator("zhang", "张三", kBoardRights);
    // Two notices there already, one with a title that wraps in its column.
    insertNotice("物业费缴纳通知", author, "请于月底前缴纳本季度物业费。");
    insertNotice("关于小区二期地下停车场夜间施工期间车辆临时停放安排及东西出入口调整的通知", author, "施工期间请按指示停放。");
    loginAs("zhang");
    TFrm_Clt_CallboardList list;
    openList(list);
    EXPECT_EQ(list.windowTitle(), QStringLiteral("内部公告"));
    EXPECT_GE(list.width(), 835);
    EXPECT_GE(list.height(), 500);
    DataGrid* g = list.List->cxGrid1;
    QStringList captions;
    std::vector<int> widths;
    for (const GridColumnSpec& c : g->columns()) {
        captions << c.caption;
        widths.push_back(c.width);
    }
    EXPECT_EQ(captions, (QStringList{"标题", "发布时间", "发布人", "起始时间", "截止时间", "浏览次数", "更新时间", "更新人"}));
    EXPECT_EQ(widths, (std::vector<int>{200, 150, 80, 150, 150, 90, 145, 90}));
    EXPECT_EQ(g->toolTip(), QStringLiteral("单击右键更多操作......"));
    EXPECT_EQ(list.PageControl1->tabText(0), QStringLiteral("公告内容"));
    // Later counts and row positions are taken relative to this number. With 2 rows at the start,
    // the new notices are expected at view rows 2 and 3 and the count at 4.
    const int before = list.List->FDM_Master1.recordCount();

    bool done = false;
    OnNextModal([&](QWidget* m) {
        auto* e = readyEditor<TFrm_Clt_CallboardEdit1>(m);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("公告资料"));
        EXPECT_TRUE(e->Edit1->hasFocus());
        EXPECT_EQ(e->LB_CharCnt->text(), QStringLiteral("字符数：0"));
        EXPECT_FALSE(e->LB_UpdateLog->isVisible());
        TypeText(e->Edit1, QStringLiteral("O'Neil 的停水通知"));
        // Enter walks the focus from the title to the start time, the end time and the content.
        // Each press is followed by a focus check, because keys sent straight to a widget would
        // arrive there even if the walk were broken.
        QTest::keyClick(e->Edit1, Qt::Key_Return);
        EXPECT_TRUE(e->StartOrder->edit()->hasFocus());
        QTest::mouseClick(e->StartOrder->nowButton(), Qt::LeftButton);
        QTest::keyClick(e->StartOrder->edit(), Qt::Key_Return);
        EXPECT_TRUE(e->EndOrder->edit()->hasFocus());
        // Typed into the empty box as it stands.
        QTest::keyClicks(e->EndOrder->edit(), QStringLiteral("2036-12-20 18:00:00"));
        EXPECT_EQ(e->EndOrder->text(), QStringLiteral("2036-12-20 18:00:00"));
        QTest::keyClick(e->EndOrder->edit(), Qt::Key_Return);
        EXPECT_TRUE(e->Memo1->hasFocus());
        TypeText(e->Memo1, QStringLiteral("今晚'停水'"));
        QTest::keyClick(e->Memo1, Qt::Key_Return);  // a new line of the content, not a save
        TypeText(e->Memo1, QStringLiteral("详见 http://example.cn"));
        EXPECT_EQ(e->Memo1->content(), QStringLiteral("今晚'停水'\n详见 http://example.cn"));
        // The line break counts as one character: 6 in the first line, 1 for the break and 20 in
        // the second (2 characters, a blank and an address of 17) make 27.
        EXPECT_EQ(e->LB_CharCnt->text(), QStringLiteral("字符数：27"));
        EXPECT_TRUE(e->isVisible());
        SaveShot(e, QStringLiteral("callboard_edit_new"));
        // The now button fills in the clock's time, which the test cannot know beforehand, so the
        // text is kept here to compare with after the save.
        const QString start = e->StartOrder->text();
        QTest::mouseClick(e->BitBtn1, Qt::LeftButton);
        // Saved, in the list without a read, and the editor empty for the next notice.
        ASSERT_TRUE(WaitFor([&] { return list.List->FDM_Master1.recordCount() == before + 1 && idle(e); }));
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->Edit1->text(), QString());
        EXPECT_EQ(e->Memo1->content(), QString());
        EXPECT_EQ(e->LB_CharCnt->text(), QStringLiteral("字符数：0"));
        EXPECT_FALSE(e->LB_UpdateLog->isVisible());
        EXPECT_EQ(e->StartOrder->text(), start) << "the period stays for the next notice";
        EXPECT_TRUE(e->Edit1->hasFocus());
        // Title and content are enough for the second notice, since the period was carried over.
        // If the editor cleared it, the save would stop at the empty start time and the wait for
        // the window to close would fail.
        TypeText(e->Edit1, QStringLiteral("第二条通知"));
        TypeText(e->Memo1, QStringLiteral("内容二"));
        // BitBtn2 saves and closes the window, while BitBtn1 above saved and left it open for the
        // next notice.
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    QTest::mouseClick(list.List->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(done);
    ASSERT_EQ(list.List->FDM_Master1.recordCount(), before + 2);
    // The doubled quote belongs to the SQL literal of the lookup. A row is found only if the title
    // was stored with a single quote, and the content shows that its own quotes and line break
    // came through unchanged.
    EXPECT_EQ(notice("content", "O''Neil 的停水通知"), "今晚'停水'\n详见 http://example.cn") << "one quote stored";
    EXPECT_EQ(notice("opid", "O''Neil 的停水通知"), std::to_string(author));
    EXPECT_EQ(notice("enddate", "O''Neil 的停水通知"), "2036-12-20 18:00:00") << "as typed";
    EXPECT_EQ(notice("viewcnt", "第二条通知"), "0");
    // New notices come last until the list is read again, newest first.
    EXPECT_EQ(titles(list).mid(before), (QStringList{"O'Neil 的停水通知", "第二条通知"}));
    // View rows count from 0, so the index before is the first added row. The author's name must
    // already be there although the list has not been read again.
    EXPECT_EQ(g->cellText(before, g->columnOfField(QStringLiteral("by_op"))), QStringLiteral("张三"));
    // The fresh read moves the added rows from the end to the top, and the later one now stands
    // first. Row numbers from before this point are no longer valid, which is why the row to edit
    // is looked up by title.
    list.List->N6->trigger();
    ASSERT_TRUE(WaitFor([&] { return idle(&list); }));
    ASSERT_GE(titles(list).size(), 2);
    EXPECT_EQ(titles(list).mid(0, 2), (QStringList{"第二条通知", "O'Neil 的停水通知"}));

    // Edit the first notice: a double click, the content alone changed.
    const int row = rowOfTitle(list, QStringLiteral("O'Neil 的停水通知"));
    ASSERT_GE(row, 0);
    clickRow(g, row);
    EXPECT_EQ(list.cxRichEdit1->content(), QStringLiteral("今晚'停水'\n详见 http://example.cn"));
    // Kept to show that a save with only the content changed leaves the title alone, quote
    // included.
    const std::string titleBefore = notice("title", "O''Neil 的停水通知");
    done = false;
    OnNextModal([&](QWidget* m) {
        auto* e = readyEditor<TFrm_Clt_CallboardEdit1>(m);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Edit1->text(), QStringLiteral("O'Neil 的停水通知"));
        EXPECT_TRUE(e->LB_UpdateLog->isVisible());
        EXPECT_TRUE(e->LB_UpdateLog->text().startsWith(QStringLiteral("张三最后更新于"))) << e->LB_UpdateLog->text().toStdString();
        EXPECT_EQ(e->LB_CharCnt->text(), QStringLiteral("字符数：27"));
        // Selecting everything first makes the typed text replace the old content; otherwise it
        // would be added to it and the exact comparison after the save would fail.
        e->Memo1->setFocus();
        e->Memo1->selectAll();
        TypeText(e->Memo1, QStringLiteral("改到明晚"));
        SaveShot(e, QStringLiteral("callboard_edit_existing"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    doubleClickRow(g, row);
    ASSERT_TRUE(done);
    EXPECT_EQ(notice("content", "O''Neil 的停水通知"), "改到明晚");
    EXPECT_EQ(notice("title", "O''Neil 的停水通知"), titleBefore);
    EXPECT_EQ(list.cxRichEdit1->content(), QStringLiteral("改到明晚")) << "the page shows the saved row";
    SaveShot(&list, QStringLiteral("callboard_list"));

    // Export: the save dialog offers a name made of the caption, then the message with the path.
    QTemporaryDir dir;
    // Only the folder is changed, so the file name stays the one the dialog offers and can be
    // checked in the message. accept is a protected slot of QFileDialog, so it is called by name
    // through the meta-object.
    OnNextModal([&](QWidget* m) {
        auto* d = qobject_cast<QFileDialog*>(m);
        ASSERT_TRUE(d) << m->metaObject()->className();
        d->setDirectory(dir.path());
        QMetaObject::invokeMethod(d, "accept");
    });
    BoxAnswer box;
    box.expect();
    list.List->N8->trigger();
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    const QString prefix = QStringLiteral("导出成功！已保存到本机电脑上：");
    ASSERT_TRUE(box.text.startsWith(prefix + dir.path() + QStringLiteral("/内部公告_"))) << box.text.toStdString();
    // What follows the fixed prefix is the full path, and it is used to find the file itself: the
    // message alone would not prove that anything was written.
    const QString path = box.text.mid(prefix.size());
    EXPECT_TRUE(path.endsWith(QStringLiteral(".xlsx")));
    EXPECT_GT(QFileInfo(path).size(), 0);
}

// Ownership is tried in three ways: through the list as another operator, by direct requests to
// the server, and as the administrator. The same notice of the first author is the target in the
// last two, so it has to survive every attempt before.
TEST_F(CallboardE2e, AnotherOperatorAndTheAdministratorChangeAndDeleteOnlyTheirOwn) {
    const int author = addOperator("zhang", "张三", kBoardRights);
    const int other = addOperator("li", "李四", kBoardRights);
    // The two authors' notices alternate, so the rows that go and the rows that stay are mixed in
    // the list and a delete that treats the selection as one block would be noticed.
    const int a1 = insertNotice("张的一", author), l1 = insertNotice("李的一", other);
    const int a2 = insertNotice("张的二", author), l2 = insertNotice("李的二", other);
    ASSERT_TRUE(a1 > 0 && l1 > 0 && a2 > 0 && l2 > 0);
    loginAs("li");
    {
        // This list lives in a block of its own, so it is gone before the administrator logs in
        // and opens another.
        TFrm_Clt_CallboardList list;
        openList(list);
        DataGrid* g = list.List->cxGrid1;
        // 修改 of another author's notice: the message, no editor.
        g->setFocusedRow(rowOfTitle(list, QStringLiteral("张的一")));
        BoxAnswer box;
        box.expect();
        QTest::mouseClick(list.List->SpBtEdit, Qt::LeftButton);
        // The text is compared right after the click without a wait, so the refusal has to be
        // given during the click itself.
        EXPECT_EQ(box.text, QStringLiteral("该公告信息不是由您所新增，不能修改！"));
        box.expect();
        doubleClickRow(g, rowOfTitle(list, QStringLiteral("张的二")));
        EXPECT_EQ(box.text, QStringLiteral("该公告信息不是由您所新增，不能修改！"));
        EXPECT_TRUE(NoModal());

        // Nothing ticked: the question, then nothing deleted and nothing shown.
        g->clearSelection();
        // A fresh answer is armed before each delete, because the question is asked even when no
        // row is ticked. Here the 是 must lead to nothing: no job, no window and still 4 rows.
        BoxAnswer question;
        question.expect(QMessageBox::Yes);
        QTest::mouseClick(list.List->SpBtDelete, Qt::LeftButton);
        EXPECT_EQ(question.text, QStringLiteral("是否确定删除？"));
        EXPECT_EQ(RunningJobCount(&list), 0) << "no delete job";
        EXPECT_TRUE(NoModal());
        EXPECT_EQ(g->rowCount(), 4);

        // A mixed selection: his own rows go, the others are listed and stay ticked.
        for (int r = 0; r < g->rowCount(); ++r) g->selectRow(r);
        QStringList expected;
        // The expected lines are built before the delete, while the row numbers still count his
        // own rows. They run from the bottom row up and number rows from 1: with the refused
        // notices on view rows 1 and 3, the lines name 4 first and then 2.
        for (int r = g->rowCount() - 1; r >= 0; --r)
            if (g->cellText(r, g->columnOfField(QStringLiteral("title"))).startsWith(QStringLiteral("张")))
                expected << QStringLiteral("序号") + QString::number(r + 1) + QStringLiteral("：该公告信息不是由您所新增，不能删除！");
        ASSERT_EQ(expected.size(), 2);
        QString memo;
        question.expect(QMessageBox::Yes);
        OnNextModal([&](QWidget* m) {
            auto* info = qobject_cast<TFrm_Clt_ShowBillInfo*>(m);
            if (!info) return;  // the question comes first
            memo = info->Memo1->toPlainText();
            SaveShot(info, QStringLiteral("callboard_delete_failures"));
            QTest::mouseClick(info->BitBtn3, Qt::LeftButton);
        });
        QTest::mouseClick(list.List->SpBtDelete, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !memo.isEmpty() && idle(&list); }));
        // Each refused row ends with a line break, the last one too, so one is added to the joined
        // text.
        EXPECT_EQ(memo, expected.join(u'\n') + u'\n');
        EXPECT_EQ(titles(list), (QStringList{"张的二", "张的一"}));
        for (int r = 0; r < g->rowCount(); ++r) EXPECT_TRUE(g->isRowSelected(r)) << "row " << r << " stays ticked";
        EXPECT_EQ(scalar("SELECT count(*) FROM oa_callboard WHERE callboardid IN (" + std::to_string(l1) + "," +
                         std::to_string(l2) + ")"),
                  "0");
    }
    // By hand, past the window: the server refuses the same.
    {
        MemTable t;
        HttpClient http;
        // The condition picks a notice of the first author while the second is still logged in. No
        // window checks the author on this path, so a text other than the empty one must come from
        // the requests themselves.
        const QString row = QStringLiteral("callboardid=") + QString::number(a1);
        EXPECT_NE(UpdateData(0, t, http, QStringLiteral("oa_callboard"), QStringLiteral("title='改'"), row,
                             QStringLiteral("callboardid<0"), row, QStringLiteral("v_oa_callboard"),
                             QStringLiteral("callboardid")),
                  QString());
        EXPECT_NE(DeleteData(http, QStringLiteral("oa_callboard"), row), QString());
        // An error text alone would not show that the row was left alone, so the title is read
        // back as well.
        EXPECT_EQ(notice("title", "张的一"), "张的一");
    }
    // The administrator: every right, and still no exception to the author rule.
    ASSERT_EQ(server->loginAdmin(), QString());
    TFrm_Clt_CallboardList list;
    openList(list);
    DataGrid* g = list.List->cxGrid1;
    g->setFocusedRow(rowOfTitle(list, QStringLiteral("张的一")));
    BoxAnswer box;
    box.expect();
    QTest::mouseClick(list.List->SpBtEdit, Qt::LeftButton);
    EXPECT_EQ(box.text, QStringLiteral("该公告信息不是由您所新增，不能修改！"));
    // The ticks are cleared first so that this one row is the whole selection and the refusal list
    // has exactly one line.
    g->clearSelection();
    g->selectRow(rowOfTitle(list, QStringLiteral("张的一")));
    const QString memo = deleteRefusals(list);
    // The row number can be worked out after the delete because the refused row is still in its
    // place. It is the view row plus 1.
    EXPECT_EQ(memo, QStringLiteral("序号") + QString::number(rowOfTitle(list, QStringLiteral("张的一")) + 1) +
                        QStringLiteral("：该公告信息不是由您所新增，不能删除！\n"));
    EXPECT_EQ(scalar("SELECT count(*) FROM oa_callboard"), "2");
}

// Input has to survive each refusal, whether it comes from the editor's own checks or from the
// server. Both ways of hitting a taken title are tried: adding a new notice and renaming an
// existing one.
TEST_F(CallboardE2e, TheEditorsChecksAndTheServersRefusalsKeepTheInput) {
    const int other = addOperator("li", "李四", kBoardRights);
    addOperator("zhang", "张三", kBoardRights);
    insertNotice("停水通知", other);
    loginAs("zhang");
    // This insert has to follow the log-in, as gOperatorId then names the operator who will edit
    // the row, and precede openList, so that the row is in the list.
    const int own = insertNotice("张的通知", gOperatorId);
    ASSERT_GT(own, 0);
    TFrm_Clt_CallboardList list;
    openList(list);
    BoxAnswer box;
    bool done = false;
    OnNextModal([&](QWidget* m) {
        auto* e = readyEditor<TFrm_Clt_CallboardEdit1>(m);
        ASSERT_TRUE(e);
        // 51 characters cannot be typed.
        TypeText(e->Edit1, QString(51, QChar(u'字')));
        // The 51st character is dropped and the first 50 stay.
        EXPECT_EQ(e->Edit1->text().size(), 50);
        e->Edit1->clear();
        // The checks in their order, each focusing its control; nothing is trimmed.
        struct Step {
            std::function<void()> type;
            QString message;
            QWidget* focus;
        } steps[] = {
            {[] {}, QStringLiteral("标题不能为空，请重新输入！"), e->Edit1},
            {[&] { TypeText(e->Edit1, QStringLiteral("停水通知")); }, QStringLiteral("起始时间不能为空，请重新输入！"),
             e->StartOrder->edit()},
            {[&] { QTest::mouseClick(e->StartOrder->nowButton(), Qt::LeftButton); },
             QStringLiteral("截止时间不能为空，请重新输入！"), e->EndOrder->edit()},
            {[&] { QTest::mouseClick(e->EndOrder->nowButton(), Qt::LeftButton); },
             QStringLiteral("内容不能为空，请重新输入！"), e->Memo1},
        };
        // The steps build on each other: each fills just the field that the step before complained
        // about, so the next check in line is the one that answers. Changing their order would
        // change which message appears. The answer is armed again for each round, before the
        // click.
        for (Step& s : steps) {
            s.type();
            box.expect();
            QTest::mouseClick(e->BitBtn1, Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return box.seen; }));
            EXPECT_EQ(box.text, s.message);
            // focusWidget() asks the editor which of its children has the focus within the window,
            // which holds even when the window is not the active one.
            EXPECT_EQ(e->focusWidget(), s.focus) << s.message.toStdString();
        }
        // A content of blanks is no empty content; the title that another notice has is refused by the server.
        TypeText(e->Memo1, QStringLiteral("  "));
        // The two blanks get past the check for empty content, so this save reaches the server.
        // The wait therefore also covers the end of the job and not just the message.
        box.expect();
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return box.seen && idle(e); }));
        EXPECT_TRUE(box.text.contains(QStringLiteral("停水通知"))) << box.text.toStdString();
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->Edit1->text(), QStringLiteral("停水通知"));
        EXPECT_EQ(e->Memo1->content(), QStringLiteral("  "));
        EXPECT_EQ(e->focusWidget(), e->Edit1);
        QTest::keyClick(e, Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    QTest::mouseClick(list.List->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(done);
    // The one row is the other operator's notice from the start, so the refused save left nothing
    // behind.
    EXPECT_EQ(scalar("SELECT count(*) FROM oa_callboard WHERE title='停水通知'"), "1");

    // Renaming his own notice onto the other's title.
    DataGrid* g = list.List->cxGrid1;
    g->setFocusedRow(rowOfTitle(list, QStringLiteral("张的通知")));
    done = false;
    OnNextModal([&](QWidget* m) {
        auto* e = readyEditor<TFrm_Clt_CallboardEdit1>(m);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->StartOrder->text(), QStringLiteral("2021-06-20 00:00:00"));
        EXPECT_EQ(e->EndOrder->text(), QStringLiteral("2031-06-30 00:00:00"));
        e->Edit1->selectAll();
        TypeText(e->Edit1, QStringLiteral("停水通知"));
        box.expect();
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return box.seen && idle(e); }));
        EXPECT_FALSE(box.text.isEmpty());
        EXPECT_EQ(e->Edit1->text(), QStringLiteral("停水通知"));
        // Unchanged again: nothing is sent, the editor closes.
        e->Edit1->selectAll();
        // Typing the original title back leaves no difference from the stored row, although the
        // field was edited twice.
        TypeText(e->Edit1, QStringLiteral("张的通知"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    QTest::mouseClick(list.List->SpBtEdit, Qt::LeftButton);
    ASSERT_TRUE(done);
    // The update time is still the seeded constant. A save that had been sent would be expected to
    // move it, even with an identical title.
    EXPECT_EQ(scalar("SELECT title || '/' || updatetime FROM oa_callboard WHERE callboardid=" + std::to_string(own)),
              "张的通知/2021-06-20 09:00:00");
}

// An operator who may only browse: each command refused with its right named, nothing opened;
// an editor opened anyway offers neither save.
TEST_F(CallboardE2e, EachCommandNeedsItsRight) {
    addOperator("zhao", "赵六", {"0102302"});
    loginAs("zhao");
    // The row belongs to somebody else and gives the double click at view row 0 something to hit.
    // The missing right must be reported before the author is looked at, since the expected text
    // names the right.
    insertNotice("他人的通知", 1);
    TFrm_Clt_CallboardList list;
    openList(list);
    const QString lines = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->内部公告中添加");
    expectRefusals(lines, {
        {[&] { QTest::mouseClick(list.List->SpBtAdd, Qt::LeftButton); }, QStringLiteral("新增")},
        {[&] { QTest::mouseClick(list.List->SpBtEdit, Qt::LeftButton); }, QStringLiteral("修改")},
        {[&] { doubleClickRow(list.List->cxGrid1, 0); }, QStringLiteral("修改")},
        {[&] { QTest::mouseClick(list.List->SpBtDelete, Qt::LeftButton); }, QStringLiteral("删除")},
        {[&] { list.List->N8->trigger(); }, QStringLiteral("导出")},
    });
    // The list refuses to open the editor for this operator, so it is built by hand. OpenMode and
    // TargetView are set before show(), so that they are in place when the window starts up.
    TFrm_Clt_CallboardEdit1 e(&list);
    e.OpenMode = 0;
    e.TargetView = list.List->cxGrid1;
    e.show();
    ASSERT_TRUE(WaitFor([&] { return idle(&e); }));
    EXPECT_FALSE(e.BitBtn1->isEnabled());
    EXPECT_FALSE(e.BitBtn2->isEnabled());
    // The third button stays usable, so an editor without rights can still be left.
    EXPECT_TRUE(e.BitBtn3->isEnabled());
    e.close();
    EXPECT_EQ(scalar("SELECT count(*) FROM oa_callboard"), "1");
}

// The editor opened on a notice: 保存新增 adds a new notice with the typed
// texts and leaves the edited one as it was; the window then adds.
TEST_F(CallboardE2e, SaveAndNewInAWindowOpenedForEditingAddsANotice) {
    addOperator("zhang", "张三", kBoardRights);
    loginAs("zhang");
    const int own = insertNotice("原通知", gOperatorId, "原内容");
    TFrm_Clt_CallboardList list;
    openList(list);
    list.List->cxGrid1->setFocusedRow(rowOfTitle(list, QStringLiteral("原通知")));
    bool done = false;
    OnNextModal([&](QWidget* m) {
        auto* e = readyEditor<TFrm_Clt_CallboardEdit1>(m);
        ASSERT_TRUE(e);
        e->Edit1->selectAll();
        // Only the title is changed. The content is left as loaded, which is how the added notice
        // comes to hold 原内容 as well.
        TypeText(e->Edit1, QStringLiteral("新通知"));
        QTest::mouseClick(e->BitBtn1, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return list.List->FDM_Master1.recordCount() == 2 && idle(e); }));
        EXPECT_EQ(e->Edit1->text(), QString());
        // The period of the edited notice is kept for the next one, so the third notice below
        // needs just a title and a content.
        EXPECT_EQ(e->StartOrder->text(), QStringLiteral("2021-06-20 00:00:00"));
        TypeText(e->Edit1, QStringLiteral("第三条"));
        TypeText(e->Memo1, QStringLiteral("三"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);  // now a window that adds
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    QTest::mouseClick(list.List->SpBtEdit, Qt::LeftButton);
    ASSERT_TRUE(done);
    EXPECT_EQ(scalar("SELECT title || '/' || content FROM oa_callboard WHERE callboardid=" + std::to_string(own)),
              "原通知/原内容");
    // This content also shows that the second save added a row: had it updated the notice just
    // added, 三 would stand here and the count would be 2.
    EXPECT_EQ(scalar("SELECT content FROM oa_callboard WHERE title='新通知'"), "原内容");
    EXPECT_EQ(scalar("SELECT count(*) FROM oa_callboard"), "3");
    // The list has not been read again, so the new rows follow the old one in the order they were
    // saved.
    EXPECT_EQ(titles(list), (QStringList{"原通知", "新通知", "第三条"}));
}

// A save whose re-read fails: no blank row goes into the list; the list reads its rows again.
TEST_F(CallboardE2e, ASaveThatCannotBeReadBackMakesTheListReadAgain) {
    addOperator("zhang", "张三", kBoardRights);
    loginAs("zhang");
    insertNotice("已有", gOperatorId);
    TFrm_Clt_CallboardList list;
    openList(list);
    // Atomic because the hook may be called on a thread other than the test's. Both are captured
    // by reference, so the hook must be removed before they go out of scope.
    std::atomic<int> failed{0};
    std::atomic<bool> armed{false};
    // Returning true makes a request fail. The insert itself passes and arms the hook;
    // exchange(false) then disarms it with the very next request, so exactly one request fails and
    // the list's later read gets through. It is installed after openList so that the first read is
    // not involved.
    SetRequestFailHook([&](const QString& method, const Json&) {
        if (method.startsWith(QLatin1String("AA_Insert1"))) {
            armed = true;
            return false;
        }
        if (armed.exchange(false)) {
            ++failed;
            return true;  // the second request of the save, its re-read
        }
        return false;
    });
    bool done = false;
    OnNextModal([&](QWidget* m) {
        auto* e = readyEditor<TFrm_Clt_CallboardEdit1>(m);
        ASSERT_TRUE(e);
        TypeText(e->Edit1, QStringLiteral("读不回来"));
        QTest::mouseClick(e->StartOrder->nowButton(), Qt::LeftButton);
        QTest::mouseClick(e->EndOrder->nowButton(), Qt::LeftButton);
        TypeText(e->Memo1, QStringLiteral("内容"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        done = true;
    });
    QTest::mouseClick(list.List->SpBtAdd, Qt::LeftButton);
    // Removed before the assertion, as a failing ASSERT_TRUE would leave the test with the hook
    // still pointing at its locals.
    SetRequestFailHook({});
    ASSERT_TRUE(done);
    EXPECT_EQ(failed.load(), 1);
    // Nothing here asks for a read; the list has to start it by itself after the save. The order
    // in the next check tells the two cases apart: a row merely appended would come last, while a
    // fresh read puts it first.
    ASSERT_TRUE(WaitFor([&] { return idle(&list) && list.List->FDM_Master1.recordCount() == 2; }));
    EXPECT_EQ(titles(list), (QStringList{"读不回来", "已有"})) << "read again, newest first, no blank row";
}

}  // namespace
