// An operator without right 0102803: the editor hides the rights page and
// keeps the administrator flag, and the requests a forged client could send
// instead (a right, the administrator flag, another member's password reset)
// are refused by the server and change nothing.
#include <QTest>

#include "client/basedata/patterns/MasterDetailSave.h"
#include "client/basedata/staff/StaffSave.h"
#include "client/core/requests/BillRequests.h"
#include "client/core/session/Globals.h"
#include "tests/e2e/client/basedata/staff/StaffE2E.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using namespace qv::test;

namespace {

// Checks that the rules on staff rights hold at the server and not just in the editor. One test
// uses the editor as an operator without the rights setting and then sends saves built with
// BuildStaffSave past the window, comparing the refusal texts and a picture of the tables before
// and after. The other shows that a right added between two requests counts without a new login.
// RightsTable prepares the table of rights that such a save carries, which may stay empty.
const QString kNoRightsSetting = QStringLiteral(
    "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->权限设置中添加【新增】权限！");

// Opens the table without rows; a caller adds one for a right to be granted. The width of 7 fits a
// code such as 0102803.
void RightsTable(MemTable& t) {
    t.addField("authoritydetailid", FieldType::Int32);
    t.addField("staffid", FieldType::Int32);
    t.addField("tablecode", FieldType::WideString, 7);
    t.open();
}

}  // namespace

TEST_F(StaffE2E, WithoutTheRightsSettingRightThePageIsHiddenAndForgedRequestsAreRefused) {
    // He may add members, as the save through the editor shows, so the refusals further down come
    // from the missing 0102803 and not from a missing 0100403.
    const int op = server->addStaff({"OP01", "操作员甲", "CZYJ", "pw1", {"0100402", "0100403", "0100404"}, true, false, 0});
    const int other = server->addStaff({"OP02", "操作员乙", "CZYY", "pw2", {"0100402"}, true, false, 0});
    ASSERT_GT(op, 0);
    ASSERT_GT(other, 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("OP01"), QStringLiteral("pw1")), QString());
    host->read(*http);
    runEditor(0, [&](TFrm_AA_StaffEdit1& e) {
        EXPECT_FALSE(e.PageControl1->isTabVisible(e.PageControl1->indexOf(e.TabSheet2)));
        EXPECT_FALSE(e.CB_GLY->isEnabled());
        EXPECT_TRUE(e.BitBtn1->isEnabled());
        EXPECT_TRUE(e.BitBtn2->isEnabled());
        SaveShot(&e, QStringLiteral("staff_editor_without_rights_page"));
        TypeText(e.Edit1, QStringLiteral("新员工"));
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });
    // std::stoi throws on an empty text, so a member who was not saved ends the test here.
    const int fresh = std::stoi(q("SELECT staffid FROM aa_staff WHERE name = '新员工'"));
    EXPECT_EQ(codes(fresh), "") << "the hidden page sends no rights";

    // Taken after the regular save, so the new member is in both pictures. group_concat passes
    // over nulls; without the ifnull a member with a null password would be missing and a change
    // to him unseen.
    const std::string before = q("SELECT group_concat(staffid || gly_flag || ifnull(pwd, ''), '|') FROM aa_staff") + "#" +
                               q("SELECT group_concat(staffid || tablecode, '|') FROM xt_authoritydetail");
    const StaffStamp stamp = CurrentStaffStamp();
    HttpClient client;
    // A new member with a right.
    {
        MemTable rights;
        RightsTable(rights);
        rights.append();
        // The right asked for is the very one the operator lacks.
        rights.field("tablecode").setString("0102803");
        rights.post();
        StaffForm f = NewStaffForm(0, {});
        f.name = QStringLiteral("伪造甲");
        // Mode 1 with id 0 sends a new member, with an empty form as his former state.
        EXPECT_EQ(SendMasterDetailSave(BuildStaffSave(1, f, {}, 0, stamp), rights, client).msg, kNoRightsSetting);
    }
    // A new administrator, and the operator making himself one.
    {
        MemTable rights;
        RightsTable(rights);
        StaffForm f = NewStaffForm(0, {});
        f.name = QStringLiteral("伪造乙");
        // The table of rights is empty here, so the administrator flag alone has to bring the
        // refusal.
        f.admin = true;
        EXPECT_EQ(SendMasterDetailSave(BuildStaffSave(1, f, {}, 0, stamp), rights, client).msg, kNoRightsSetting);
        StaffForm was = NewStaffForm(0, {});
        was.name = QStringLiteral("操作员甲");
        was.tablecode = QStringLiteral("OP01");
        // Before and after differ in the flag only, so nothing else in the request can be the
        // reason for the refusal.
        StaffForm now = was;
        now.admin = true;
        // Mode 2 with the operator's own id sends a change to an existing member.
        EXPECT_EQ(SendMasterDetailSave(BuildStaffSave(2, now, was, op, stamp), rights, client).msg, kNoRightsSetting);
    }
    // Another member's password reset.
    EXPECT_EQ(ChangeLoginPwd(client, 1, QString(), QString(), other),
              QStringLiteral("操作被阻止！\r\n原因：只有管理员才能重置其他操作员的密码！"));
    const std::string after = q("SELECT group_concat(staffid || gly_flag || ifnull(pwd, ''), '|') FROM aa_staff") + "#" +
                              q("SELECT group_concat(staffid || tablecode, '|') FROM xt_authoritydetail");
    EXPECT_EQ(after, before);
    ASSERT_EQ(server->loginAs(QStringLiteral("OP02"), QStringLiteral("pw2")), QString()) << "his password is his still";
}

TEST_F(StaffE2E, AnOperatorsChangedRightsHoldFromHisNextRequest) {
    // He lacks 0100403, so adding a member is refused at first.
    const int op = server->addStaff({"OP03", "操作员丙", "CZYB", "pw3", {"0100402", "0100404"}, true, false, 0});
    ASSERT_GT(op, 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("OP03"), QStringLiteral("pw3")), QString());
    HttpClient client;
    MemTable none;
    RightsTable(none);
    StaffForm f = NewStaffForm(0, {});
    f.name = QStringLiteral("丙的新员工");
    const QString refused = SendMasterDetailSave(BuildStaffSave(1, f, {}, 0, CurrentStaffStamp()), none, client).msg;
    EXPECT_TRUE(refused.contains(QStringLiteral("【新增】"))) << refused.toStdString();
    // A right granted meanwhile, written straight into the account set: the next request has it.
    ASSERT_EQ(server->exec("INSERT INTO xt_authoritydetail(staffid, tablecode) VALUES(" + std::to_string(op) + ", '0100403')"),
              "");
    // The form, the client and the login are the same as before; only the row in the database is
    // new, so the server goes by the rights as they stand at the request.
    EXPECT_EQ(SendMasterDetailSave(BuildStaffSave(1, f, {}, 0, CurrentStaffStamp()), none, client).msg, QString());
    // Exactly one row: the refused save left none behind.
    EXPECT_EQ(q("SELECT count(*) FROM aa_staff WHERE name = '丙的新员工'"), "1");
}
