// 员工目录 against the real application server: the first read in service
// only, the query modes, the status radios and the area tree, the editor
// opened with the selected area, and the password reset for administrators.
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "client/basedata/staff/AA_StaffEdit1.h"
#include "client/basedata/stafflist/AA_StaffList.h"
#include "client/basedata/stafflist/StaffQuery.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/rights/Rights.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "tests/e2e/client/basedata/staff/StaffE2E.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/DeleteAnswers.h"

using namespace qv;
using namespace qv::test;

namespace {

// Runs the staff list window against a server seeded with areas and members, and compares both the
// condition text of the list and the names that come back. Idle, meaning enabled with no job
// running, is the common wait: open uses it for the first read and settle after a query or a node
// click, so that results are not looked at while an answer is still due. The later tests go on
// from the list into the editor, the password reset and the deletion, confirm the stored rows
// through q, and finally open the list as an operator of one area.
bool Idle(QWidget* w) { return w->isEnabled() && RunningJobCount(w) == 0; }

class StaffListE2E : public StaffE2E {
protected:
    void SetUp() override {
        StaffE2E::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it is asked for
        // here before the server is used.
        if (HasFatalFailure()) return;
        ASSERT_EQ(server->exec("INSERT INTO aa_department(departmentid, name, namecode, useflag) VALUES"
                               " (61, '东区', 'DQ', 0), (62, '西区', 'XQ', 0), (63, '旧区', 'JQ', 1)"),
                  "");
        // The last argument is the area id: YG101 belongs to 61, YG102 to 62 and YG103, with 0, to
        // none.
        zhang = server->addStaff({"YG101", "张三", "ZS", "old", {}, true, false, 61});
        left = server->addStaff({"YG102", "张四", "ZS", "pw", {}, true, false, 62});
        li = server->addStaff({"YG103", "李五", "LW", "pw", {}, true, false, 0});
        // YG102 is set to useflag 1, out of service, by SQL. YG103 gets a phone number and an
        // address with a quote, written doubled as SQL requires, for the searches below.
        ASSERT_EQ(server->exec("UPDATE aa_staff SET useflag = 1 WHERE staffid = " + std::to_string(left) +
                               "; UPDATE aa_staff SET phone = '13900001111', adr = 'O''Neil路' WHERE staffid = " +
                               std::to_string(li)),
                  "");
    }
    void TearDown() override {
        // The window is destroyed first, while the server it talks to is still there.
        w.reset();
        StaffE2E::TearDown();
    }
    void open() {
        w = std::make_unique<TFrm_AA_StaffList>();
        w->show();
        // The list and the tree are read separately, so both must be done: the list's table open
        // and the tree's indicator gone.
        ASSERT_TRUE(WaitFor([&] { return Idle(w.get()) && w->List->FDM_Master1.isOpen() && !w->AID_Tree->isVisible(); }));
    }
    void settle() { ASSERT_TRUE(WaitFor([&] { return Idle(w.get()); })); }
    // Joins the names with commas in the order of the table, not of the grid, so sorting the grid
    // would not change the result.
    std::string names() {
        MemTable& t = w->List->FDM_Master1;
        std::string out;
        for (int r = 0; r < t.recordCount(); ++r) out += (r ? "," : "") + t.textAt(r, t.fieldIndex("name"));
        return out;
    }
    // The old text is removed by keys before the new one is typed, so an empty text runs the query
    // with an empty box.
    void query(int mode, const QString& text) {
        w->ComboBox1->setCurrentIndex(mode);
        w->Edit1->setFocus();
        w->Edit1->selectAll();
        QTest::keyClick(w->Edit1, Qt::Key_Delete);
        TypeText(w->Edit1, text);
        QTest::keyClick(w->Edit1, Qt::Key_Return);
        settle();
    }
    // Clicks the node where it is drawn and waits, since the click makes the list read again.
    void clickNode(const QString& text) {
        QTreeWidgetItem* n = w->TreeView1->findNode([&](const QTreeWidgetItem* i) { return i->text(0) == text; });
        ASSERT_TRUE(n) << text.toStdString();
        QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, w->TreeView1->visualItemRect(n).center());
        settle();
    }
    // Returns a row of the grid, as setFocusedRow needs it. sourceRow leads from there to the
    // table row holding the id; -1 means the member is not listed.
    int rowOf(int staffId) {
        MemTable& t = w->List->FDM_Master1;
        for (int r = 0; r < w->List->cxGrid1->rowCount(); ++r)
            if (t.textAt(w->List->cxGrid1->sourceRow(r), t.fieldIndex("staffid")) == std::to_string(staffId)) return r;
        return -1;
    }

    int zhang = 0, left = 0, li = 0;
    std::unique_ptr<TFrm_AA_StaffList> w;
};

}  // namespace

TEST_F(StaffListE2E, QueriesStatusesAndAreasNarrowTheList) {
    open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("员工目录"));
    EXPECT_EQ(w->PageControl1->tabText(0), QStringLiteral("小区"));
    EXPECT_EQ(w->List->RadioButton1->text(), QStringLiteral("全部"));
    EXPECT_EQ(w->List->RadioButton2->text(), QStringLiteral("在职"));
    EXPECT_EQ(w->List->RadioButton3->text(), QStringLiteral("离职"));
    EXPECT_TRUE(w->List->RadioButton2->isChecked());
    EXPECT_EQ(w->ComboBox1->count(), 7);
    EXPECT_EQ(w->List->FullCondition, QStringLiteral("1=1 and a.useflag=0")) << "no area clause: no node selected";
    // YG102 is missing because the window starts on 在职, which adds useflag=0.
    EXPECT_EQ(names(), "系统管理员,张三,李五");
    EXPECT_GT(w->List->cxGrid1->columnCount(), 10) << "the default columns of 员工目录主项";
    ASSERT_TRUE(WaitFor([&] { return w->TreeView1->nodeCount() == 3; })) << "the root and the two areas in use";
    SaveShot(w.get(), QStringLiteral("staff_list"));

    query(kStaffQueryName, QStringLiteral("张"));
    // One text is looked for in both the name and the code, and the clause of the chosen status is
    // appended. YG102 matches the text as well, but not the status.
    EXPECT_EQ(w->List->FullCondition, QStringLiteral(" (a.name like '%张%' or a.namecode like '%张%') and a.useflag=0"));
    EXPECT_EQ(names(), "张三");
    // 离职 drops the query.
    QTest::mouseClick(w->List->RadioButton3, Qt::LeftButton);
    settle();
    EXPECT_EQ(names(), "张四");
    QTest::mouseClick(w->List->RadioButton1, Qt::LeftButton);
    settle();
    EXPECT_EQ(names(), "系统管理员,张三,张四,李五");
    clickNode(QStringLiteral("东区"));
    // With 全部 chosen there is no status clause, so the area stands alone beside 1=1.
    EXPECT_EQ(w->List->FullCondition, QStringLiteral("1=1 and a.departmentid=61"));
    EXPECT_EQ(names(), "张三");
    // Back to the root first: the area clause would otherwise stay, and YG103, who has no area,
    // could not be found.
    clickNode(QStringLiteral("全部"));
    query(kStaffQueryAddress, QStringLiteral("O'Neil"));
    // The quote typed once is doubled in the condition, which keeps the SQL literal whole and
    // still matches the single quote stored.
    EXPECT_EQ(w->List->FullCondition, QStringLiteral(" (a.adr like '%O''Neil%')"));
    EXPECT_EQ(names(), "李五");
    // The text is a part of 13900001111, the phone number given to YG103 in SetUp.
    query(kStaffQueryAny, QStringLiteral("1390000"));
    EXPECT_EQ(names(), "李五");
    query(kStaffQueryNumber, QStringLiteral("YG10"));
    // YG10 is common to YG101, YG102 and YG103; the one out of service is among them because the
    // status is still 全部.
    EXPECT_EQ(names(), "张三,张四,李五");
    query(kStaffQueryPhone, QString());
    // An empty text yields the neutral 1=1 instead of a like clause, so members without a phone
    // number are not lost.
    EXPECT_EQ(w->List->FullCondition, QStringLiteral(" 1=1"));
    // 显示全部 reads at once; 查询 with a text afterwards does nothing.
    w->ComboBox1->setCurrentIndex(kStaffQueryShowAll);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself.
    emit w->ComboBox1->activated(kStaffQueryShowAll);
    settle();
    EXPECT_EQ(w->List->FullCondition, QStringLiteral("1=1"));
    EXPECT_EQ(names(), "系统管理员,张三,张四,李五");
}

TEST_F(StaffListE2E, TheEditorStartsWithTheSelectedArea) {
    open();
    ASSERT_TRUE(WaitFor([&] { return w->TreeView1->nodeCount() == 3; }));
    clickNode(QStringLiteral("西区"));
    // Shows that the handler reached its end; an ASSERT failing inside it would leave only the
    // handler.
    bool ran = false;
    // Registered before the click on SpBtAdd, because that click opens a modal window and comes
    // back only after it has closed.
    OnNextModal([&](QWidget* m) {
        auto* e = qobject_cast<TFrm_AA_StaffEdit1*>(m);
        ASSERT_TRUE(e);
        EXPECT_TRUE(WaitFor([&] { return Idle(e); }));
        EXPECT_EQ(e->Box_Department->text(), QStringLiteral("西区"));
        // The area passed on is the id as well as the name; the member saved below gets 62 without
        // the box being touched.
        EXPECT_EQ(e->Box_Department->tag(), 62);
        TypeText(e->Edit1, QStringLiteral("周八"));
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return !e->isVisible(); }));
        ran = true;
    });
    QTest::mouseClick(w->List->SpBtAdd, Qt::LeftButton);
    ASSERT_TRUE(ran);
    EXPECT_EQ(q("SELECT departmentid FROM aa_staff WHERE name = '周八'"), "62");
    EXPECT_EQ(names(), "周八") << "the list is the area's (the new member appended, nothing read again)";
}

TEST_F(StaffListE2E, AnAdministratorResetsAPasswordAndTheSelectionStays) {
    open();
    // Kept to compare with the focused row after the reset.
    const int row = rowOf(zhang);
    ASSERT_GE(row, 0);
    w->List->cxGrid1->setFocusedRow(row, 0);
    BoxAnswer box;
    box.expect();
    w->N2->trigger();
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    EXPECT_EQ(box.text, QStringLiteral("重置密码成功！"));
    settle();
    EXPECT_EQ(w->List->cxGrid1->focusedRow(), row);
    // The reset password is the empty one.
    ASSERT_EQ(server->loginAs(QStringLiteral("YG101"), QString()), QString());
    // A non-administrator is refused before anything is sent, whatever codes he holds.
    ASSERT_EQ(server->exec("INSERT INTO xt_authoritydetail(staffid, tablecode) SELECT " + std::to_string(zhang) +
                           ", '01' || printf('%03d', r) || printf('%02d', c) FROM (WITH RECURSIVE a(r) AS (SELECT 1 "
                           "UNION ALL SELECT r+1 FROM a WHERE r<29) SELECT r FROM a), (WITH RECURSIVE b(c) AS (SELECT 2 "
                           "UNION ALL SELECT c+1 FROM b WHERE c<11) SELECT c FROM b)"),
              "");
    // A new login is needed after the insert, so that the session holds all 290 codes and the
    // refusal can only come from the missing administrator flag.
    ASSERT_EQ(server->loginAs(QStringLiteral("YG101"), QString()), QString());
    const std::string hash = q("SELECT pwd FROM aa_staff WHERE staffid = " + std::to_string(li));
    box.expect();
    w->N2->trigger();
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    EXPECT_EQ(box.text, AdminRefusalText());
    EXPECT_EQ(q("SELECT pwd FROM aa_staff WHERE staffid = " + std::to_string(li)), hash);
}

TEST_F(StaffListE2E, DeletingRefusesTheOperatorAndMembersOnReceiptsAndTakesRightsAndLayoutsAlong) {
    // Gives each kind of outcome its member: YG103 has a right and a grid layout but no receipt,
    // YG101 is named on a receipt, and the administrator is the operator logged in.
    ASSERT_EQ(server->exec("INSERT INTO xt_authoritydetail(staffid, tablecode) VALUES(" + std::to_string(li) +
                           ", '0100402'); INSERT INTO aa_stafflvcfg(staffid, gridname) VALUES(" + std::to_string(li) +
                           ", '员工目录主项'); INSERT INTO ss_sale(saleid, skrid) VALUES (900, " + std::to_string(zhang) + ")"),
              "");
    open();
    ASSERT_EQ(names(), "系统管理员,张三,李五");
    // All three rows go into one deletion, so refusals and a success come from the same run.
    for (int r = 0; r < 3; ++r) w->List->cxGrid1->selectRow(r);
    QString memo, question;
    DeleteAnsweringYes(w->List->SpBtDelete, &question, &memo);
    // The memo carries the reasons for the refusals; once it has text and the window is idle, the
    // deletion is over.
    ASSERT_TRUE(WaitFor([&] { return !memo.isEmpty() && Idle(w.get()); }));
    EXPECT_EQ(question, QStringLiteral("是否确定删除？"));
    EXPECT_TRUE(memo.contains(QStringLiteral("不能删除当前登陆的操作员！"))) << memo.toStdString();
    EXPECT_TRUE(memo.contains(QStringLiteral("该员工已被收款收据引用，不能删除！"))) << memo.toStdString();
    EXPECT_EQ(q("SELECT count(*) FROM aa_staff WHERE staffid = " + std::to_string(li)), "0");
    // The rows that belong to the deleted member go with him; otherwise they would remain under an
    // id that no longer exists.
    EXPECT_EQ(q("SELECT count(*) FROM xt_authoritydetail WHERE staffid = " + std::to_string(li)), "0");
    EXPECT_EQ(q("SELECT count(*) FROM aa_stafflvcfg WHERE staffid = " + std::to_string(li)), "0");
    // The two refusals did not stop the third deletion.
    EXPECT_EQ(names(), "系统管理员,张三");
}

// The own-area restriction holds in the tree only: the root lists the staff of every area.
TEST_F(StaffListE2E, AnOperatorOfOneAreaSeesOnlyItInTheTreeAndTheListAsksForNoArea) {
    ASSERT_GT(server->addStaff({"OP09", "操作员", "CZY", "pw9", {"0100402", "0102902"}, true, false, 61}), 0);
    // Logged in before open, since the tree is read for whoever is the operator at that moment.
    ASSERT_EQ(server->loginAs(QStringLiteral("OP09"), QStringLiteral("pw9")), QString());
    open();
    // The root and his own area 61; an administrator gets three nodes from the same data.
    ASSERT_TRUE(WaitFor([&] { return w->TreeView1->nodeCount() == 2; }));
    EXPECT_EQ(w->TreeView1->topLevelItem(0)->child(0)->text(0), QStringLiteral("东区"));
    EXPECT_EQ(w->List->FullCondition, QStringLiteral("1=1 and a.useflag=0")) << "no own-area clause";
    // YG103 has no area at all and is listed just the same.
    EXPECT_EQ(names(), "系统管理员,张三,李五,操作员") << "staff of every area";
}
