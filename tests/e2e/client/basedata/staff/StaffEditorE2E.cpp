// The staff editor used as an administrator uses it: a new operator with the
// desktop login flag and three rights marked in the grid, who then logs in and
// holds exactly those; the defaults and checks of a new member; save-and-new
// from an edited member; the last administrator kept; a failed rights read.
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <set>

#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/basedata/staff/RightsGrid.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/basedata/staff/StaffRecord.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/CellRead.h"
#include "client/platform/widgets/DateBox.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/shell/main/ModuleCommands.h"
#include "tests/e2e/client/basedata/staff/StaffE2E.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using namespace qv::test;

// Drives the modal staff editor with real key and mouse events and compares the outcome with rows
// read back through q and codes. runEditor gets 0 for a new member or 1 for the member focused in
// the host grid, so a test that edits a member it has just added reads the host list again and
// focuses his row first. Checks on the window run in the lambda while it is open; checks on saved
// rows come after it. A save that succeeds closes the window, and BitBtn3Click leaves it without
// saving.
TEST_F(StaffE2E, AnOperatorCreatedWithThreeRightsLogsInAndHoldsExactlyThose) {
    runEditor(0, [&](TFrm_AA_StaffEdit1& e) {
        EXPECT_EQ(e.windowTitle(), QStringLiteral("员工资料"));
        EXPECT_EQ(e.size(), QSize(844, 521));
        EXPECT_EQ(e.PageControl1->tabText(0), QStringLiteral("基本信息"));
        EXPECT_EQ(e.PageControl1->tabText(1), QStringLiteral("权限设置"));
        EXPECT_TRUE(e.PageControl1->isTabVisible(1));
        EXPECT_TRUE(e.Edit1->hasFocus());
        EXPECT_TRUE(e.CB_SKR->isChecked()) << "a new member takes receipts";
        // These seven start unchecked and CB_SKR alone starts checked; the saved flags read back
        // below depend on that default.
        for (QCheckBox* c : {e.CB_LZ, e.CB_PDL, e.CB_MDL, e.CB_GLY, e.CB_ZG, e.CB_KJ, e.CB_YWY})
            EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
        EXPECT_FALSE(e.CB_MDL->isVisible());
        EXPECT_TRUE(e.CB_GLY->isEnabled());
        EXPECT_EQ(e.CB_GLY->text(), QStringLiteral("管理员标志 "));
        EXPECT_EQ(e.Box_EDU->count(), 10);
        EXPECT_EQ(e.Box_EDU->itemText(9), QStringLiteral("其它"));
        EXPECT_FALSE(e.LB_UpdateLog->isVisible());
        EXPECT_EQ(e.Edit3->placeholderText(), QStringLiteral("员工编号为空，保存新增时系统自动编号"));
        TypeText(e.Edit1, QStringLiteral("测试员"));
        // Enter leaves the name box, and the code box then holds the pinyin initials, 测试员 giving
        // CSY, although nothing was typed there.
        QTest::keyClick(e.Edit1, Qt::Key_Return);
        EXPECT_EQ(e.Edit2->text(), QStringLiteral("CSY"));
        QTest::keyClick(e.Edit2, Qt::Key_Return);
        // A fixed number is typed so that staffIdOf, rowOf and the login below can find the
        // member; left empty, the server would choose one.
        TypeText(e.Edit3, QStringLiteral("CS01"));
        QTest::keyClick(e.Edit3, Qt::Key_Return);
        QTest::keyClick(e.Edit4, Qt::Key_Return);
        EXPECT_TRUE(e.Edit_D1->hasFocus()) << "Enter after 联系电话 goes to the first page";
        // The identity card fills the birth date when the box is left.
        e.Edit9->setFocus();
        // Characters 7 to 14 of the number are 19900307, which the date box must show as
        // 1990-03-07.
        TypeText(e.Edit9, QStringLiteral("110101199003074518"));
        e.Edit10->setFocus();
        EXPECT_EQ(e.Edit_D1->dateText(), QStringLiteral("1990-03-07"));
        QTest::mouseClick(e.CB_PDL, Qt::LeftButton);
        // A failed ASSERT inside this lambda leaves the lambda only; the code after runEditor
        // still runs.
        ASSERT_TRUE(e.CB_PDL->isChecked());
        SaveShot(&e, QStringLiteral("staff_editor_basic"));

        showPage(e, e.TabSheet2);
        // The clicks below need the matrix on screen, so the test does not go on without it.
        ASSERT_TRUE(e.RightsShown());
        EXPECT_EQ(e.StringGrid1->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("模块名称"));
        EXPECT_EQ(e.StringGrid1->columnWidth(1), 160);
        EXPECT_EQ(e.StringGrid1->columnWidth(2), 65);
        // The arguments are column, then row. A right's code is 01, the row in three digits and
        // the column in two: column 2 of row 10 gives 0101002, column 2 of row 3 gives 0100302.
        clickRight(e, 2, 10);  // 业主目录 浏览
        clickRight(e, 2, 3);   // 小区目录 浏览
        clickRight(e, 2, 4);   // 员工目录 浏览
        clickRight(e, 3, 4);   // 员工目录 新增, pressed twice: no change
        clickRight(e, 3, 4);
        EXPECT_EQ(e.Rights.cell(2, 10), kRightMark);
        // The second press takes the first one's mark away, so the cell is empty and 0100403 is
        // missing from the codes read after the save.
        EXPECT_EQ(e.Rights.cell(3, 4), QString());
        EXPECT_EQ(e.Rights.currentColumn(), 3);
        EXPECT_EQ(e.Rights.currentRow(), 4);
        SaveShot(&e, QStringLiteral("staff_editor_rights"));
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        // The window closes once the save has succeeded; the queries below would otherwise look
        // for a row not yet written.
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });

    const int id = staffIdOf("CS01");
    // The rights were clicked in the order of rows 10, 3 and 4, yet codes lists them ascending, so
    // the expected text does not depend on the order of clicking.
    EXPECT_EQ(codes(id), "0100302,0100402,0101002");
    // The digits 1010 are loginflag_p from the click on CB_PDL, gly_flag 0, sk_flag 1 from the
    // default and useflag 0. In SQLite a null operand makes the whole concatenation null, hence
    // the ifnull around the password, which ends the text as an empty part.
    EXPECT_EQ(q("SELECT name || '/' || namecode || '/' || loginflag_p || gly_flag || sk_flag || useflag || '/' || "
                "birthday || '/' || ifnull(pwd, '') FROM aa_staff WHERE staffid = " + std::to_string(id)),
              "测试员/CSY/1010/1990-03-07/");
    ASSERT_EQ(host->rowOf(QStringLiteral("CS01")), host->grid->rowCount() - 1) << "the list got the saved member";

    // The new operator logs in with his empty password and holds exactly the three codes.
    ASSERT_EQ(server->loginAs(QStringLiteral("CS01"), QString()), QString());
    EXPECT_FALSE(IsAdministrator(gRoleName));
    // Built after the login, because the globals it is filled from must be those of the new
    // operator and not of the administrator before him.
    const RightsSession session{gRoleName, gRightDetail, gDepartmentId};
    const std::set<QString> granted = {QStringLiteral("0100302"), QStringLiteral("0100402"), QStringLiteral("0101002")};
    // 29 rows by 10 columns make 290 codes; going through them all finds a right too many as well
    // as one missing.
    for (int r = 1; r <= 29; ++r)
        for (int c = 2; c <= 11; ++c) {
            const QString code = RightCode(r, c);
            EXPECT_EQ(HasRight(session, code), granted.count(code) > 0) << code.toStdString();
        }
    // The ribbon: the three commands open, every other module command is refused.
    int refused = 0;
    for (const ModuleCommand& cmd : ModuleCommands()) {
        // The comparison goes by rightCode, so commands governed in another way are left out.
        if (cmd.right != CommandRight::Code) continue;
        // An empty refusal text means the command is allowed.
        const bool allowed = ModuleCommandRefusal(cmd, session).isEmpty();
        EXPECT_EQ(allowed, granted.count(cmd.rightCode) > 0) << cmd.component.toStdString();
        refused += allowed ? 0 : 1;
    }
    // With an empty or nearly empty command table the loop above would pass without having tested
    // a refusal; this count rules that out.
    EXPECT_GT(refused, 10);
}

TEST_F(StaffE2E, ANameIsRequiredAndAnEditedMemberNeedsANumber) {
    const int id = server->addStaff({"YG050", "李四", "LS", "pw", {}, true, false, 0});
    ASSERT_GT(id, 0);
    // The member was added on the server behind the list's back, so the list is read again before
    // rowOf can find him.
    host->read(*http);
    host->grid->setFocusedRow(host->rowOf(QStringLiteral("YG050")), 0);
    runEditor(1, [&](TFrm_AA_StaffEdit1& e) {
        EXPECT_EQ(e.EditId, id);
        EXPECT_EQ(e.Edit1->text(), QStringLiteral("李四"));
        EXPECT_TRUE(e.LB_UpdateLog->isVisible());
        EXPECT_TRUE(e.LB_UpdateLog->text().contains(QStringLiteral("最后更新于")));
        BoxAnswer box;
        // The number may be empty for a new member, whom the server then numbers, but not for one
        // being edited.
        e.Edit3->clear();
        // Armed before the click, so that the message raised by the click finds its answer
        // waiting.
        box.expect();
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return box.seen; }));
        EXPECT_EQ(box.text, QStringLiteral("员工编号不能为空！"));
        // The focus is put on the box that has to be corrected.
        EXPECT_EQ(e.focusWidget(), e.Edit3);
        // Spaces alone count as no name. The number is still empty here, so the message about the
        // name also shows that the name is checked first.
        e.Edit1->setText(QStringLiteral("   "));
        box.expect();
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return box.seen; }));
        EXPECT_EQ(box.text, QStringLiteral("员工姓名不能为空！"));
        e.BitBtn3Click();
    });
    // Both refused saves and the closing left the stored name and number as they were.
    EXPECT_EQ(q("SELECT name || tablecode FROM aa_staff WHERE staffid = " + std::to_string(id)), "李四YG050");
}

TEST_F(StaffE2E, SaveAndNewFromAnEditedMemberTakesHisUnmarkedRightAndGivesOnlyNewMarks) {
    // The two rights are column 2 of row 4 and column 2 of row 10, the cells expected to be marked
    // below.
    const int a = server->addStaff({"YG060", "王五", "WW", "pw", {"0100402", "0101002"}, true, false, 0});
    ASSERT_GT(a, 0);
    host->read(*http);
    host->grid->setFocusedRow(host->rowOf(QStringLiteral("YG060")), 0);
    runEditor(1, [&](TFrm_AA_StaffEdit1& e) {
        showPage(e, e.TabSheet2);
        EXPECT_EQ(e.Rights.cell(2, 4), kRightMark);
        EXPECT_EQ(e.Rights.cell(2, 10), kRightMark);
        clickRight(e, 2, 4);  // unmarked
        // Column 5 of row 4 is code 0100405, the one right marked since the window was opened.
        clickRight(e, 5, 4);  // 员工目录 删除
        e.Edit1->setText(QStringLiteral("赵六"));
        e.Edit3->setText(QStringLiteral("YG061"));
        QTest::mouseClick(e.BitBtn1, Qt::LeftButton);
        // Ready alone would also hold before the save has begun; the emptied name box shows that
        // the window has moved on to the next member.
        ASSERT_TRUE(WaitFor([&] { return Ready(e) && e.Edit1->text().isEmpty(); }));
        // Mode 0 and id 0 turn the window into an editor for a new member, so the next save adds a
        // member instead of changing the one opened.
        EXPECT_EQ(e.OpenMode, 0);
        EXPECT_EQ(e.EditId, 0);
        EXPECT_TRUE(e.CB_SKR->isChecked());
        EXPECT_FALSE(e.LB_UpdateLog->isVisible());
        EXPECT_EQ(e.Rights.cell(5, 4), kRightMark) << "the grid keeps its marks for the next member";
        // The next member of the window gets what the grid shows now and was marked since opening.
        e.Edit1->setText(QStringLiteral("孙七"));
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });
    // One save touched two members: the one opened lost 0100402, whose mark was removed, and kept
    // 0101002, while the new mark 0100405 went to YG061, saved as a member of his own.
    EXPECT_EQ(codes(a), "0101002");
    EXPECT_EQ(codes(staffIdOf("YG061")), "0100405");
    // Looked up by name, because this member's number was given by the server and is unknown here.
    const std::string seventh = q("SELECT staffid FROM aa_staff WHERE name = '孙七'");
    // 0101002 was loaded with the member first opened and is not passed on; only the mark made
    // since opening is.
    EXPECT_EQ(codes(std::stoi(seventh)), "0100405");
    EXPECT_NE(q("SELECT tablecode FROM aa_staff WHERE name = '孙七'"), "") << "numbered by the server";
}

TEST_F(StaffE2E, TheLastAdministratorKeepsHisFlag) {
    host->grid->setFocusedRow(host->rowOf(QStringLiteral("admin")), 0);
    runEditor(1, [&](TFrm_AA_StaffEdit1& e) {
        ASSERT_TRUE(e.CB_GLY->isChecked());
        QTest::mouseClick(e.CB_GLY, Qt::LeftButton);
        BoxAnswer box;
        box.expect();
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return box.seen; }));
        EXPECT_TRUE(box.text.contains(QStringLiteral("最后一个管理员"))) << box.text.toStdString();
        // The editor has to be usable again after the message, not merely visible.
        ASSERT_TRUE(WaitFor([&] { return Ready(e); }));
        EXPECT_TRUE(e.isVisible());
        EXPECT_FALSE(e.CB_GLY->isChecked()) << "the input stays";
        // The refused save leaves the modal window open, so the test must close it for runEditor
        // to return.
        e.BitBtn3Click();
    });
    EXPECT_EQ(q("SELECT gly_flag FROM aa_staff WHERE tablecode = 'admin'"), "1");
}

TEST_F(StaffE2E, TheAreaBoxPicksFromTheAreasInUse) {
    // useflag 0 is an area in use and 1 one no longer used, so the popup below may offer 61 but
    // not 63.
    ASSERT_EQ(server->exec("INSERT INTO aa_department(departmentid, name, namecode, useflag) VALUES"
                           " (61, '东区', 'DQ', 0), (63, '旧区', 'JQ', 1)"),
              "");
    runEditor(0, [&](TFrm_AA_StaffEdit1& e) {
        EXPECT_TRUE(e.Box_Department->isReadOnly());
        EXPECT_EQ(e.Box_Department->placeholderText(), QStringLiteral("下拉选择"));
        TypeText(e.Edit1, QStringLiteral("吴十"));
        e.Box_Department->setFocus();
        QTest::keyClick(e.Box_Department, Qt::Key_Down);
        ASSERT_TRUE(e.Box_Department->isPopupOpen());
        TFrm_AA_OneQuery* one = e.Frm_AA_OneQuery1;
        // The popup reads its rows after it has opened; a choice made before they are in would
        // find nothing to take.
        ASSERT_TRUE(WaitFor([&] { return !one->Reading() && RunningJobCount(one) == 0 && one->FDM_Pop.isOpen(); }));
        ASSERT_EQ(one->cxGrid1->rowCount(), 1) << "only the area in use";
        // Ctrl+Enter in the search box takes the popup's row, here the only one.
        QTest::keyClick(one->Edit1, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(e.Box_Department->text(), QStringLiteral("东区"));
        // The box shows the area's name and keeps its id in the tag; the id is what the saved row
        // holds.
        EXPECT_EQ(e.Box_Department->tag(), 61);
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });
    EXPECT_EQ(q("SELECT departmentid FROM aa_staff WHERE name = '吴十'"), "61");
    EXPECT_EQ(CellText(host->staff, host->staff.recordCount() - 1, "by_department"), QStringLiteral("东区"));
}

// The member's rights could not be read: the page says so instead of offering
// a matrix whose marks would be lost, and a save keeps the rights he holds.
TEST_F(StaffE2E, AFailedRightsReadOffersNoMatrixAndSaysSo) {
    const int a = server->addStaff({"YG070", "钱八", "QB", "pw", {"0100402"}, true, false, 0});
    ASSERT_GT(a, 0);
    host->read(*http);
    host->grid->setFocusedRow(host->rowOf(QStringLiteral("YG070")), 0);
    // Fails just the read of the rights table, so the editor's other reads still succeed and it
    // opens. A body without tablename yields an empty string and does not match.
    SetRequestFailHook([](const QString& method, const Json& body) {
        return method == QStringLiteral("AA_GetPackData/") && body.value("tablename", std::string()) == "xt_authoritydetail";
    });
    runEditor(1, [&](TFrm_AA_StaffEdit1& e) {
        showPage(e, e.TabSheet2);
        EXPECT_TRUE(e.LB_RightsFailed->isVisible());
        EXPECT_EQ(e.LB_RightsFailed->text(), QStringLiteral("员工权限读取失败，不能设置权限！请关闭窗口后重新打开。"));
        EXPECT_FALSE(e.StringGrid1->isVisible());
        EXPECT_FALSE(e.RightsShown());
        SaveShot(&e, QStringLiteral("staff_editor_rights_read_failed"));
        // The save itself must meet no injected failure; only the earlier read was to fail.
        SetRequestFailHook({});
        // A changed phone number proves that the save really wrote, so that the kept right is not
        // merely the result of nothing being sent.
        e.Edit4->setText(QStringLiteral("13500135000"));
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });
    // Cleared again because a failed ASSERT in the lambda can skip the first clearing, and the
    // hook would then reach into later tests.
    SetRequestFailHook({});
    EXPECT_EQ(q("SELECT phone FROM aa_staff WHERE staffid = " + std::to_string(a)), "13500135000");
    EXPECT_EQ(codes(a), "0100402") << "his right is kept";
}
