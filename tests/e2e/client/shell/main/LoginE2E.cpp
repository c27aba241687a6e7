// The login dialog against the real server, through a proxy that keeps the
// request bodies: the pickers with their conditions, the login in each mode,
// a refused password, the remembered login.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>

#include "client/core/requests/BillRequests.h"
#include "client/core/jobs/Jobs.h"
#include "client/shell/startup/ClientSettings.h"
#include "client/shell/startup/Clt_LoginUser.h"
#include "client/shell/startup/LoginLogic.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/system/ProtectedText.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/e2e/client/shell/main/ShellE2E.h"
#include "tests/support/client/ShellTestHelpers.h"
#include "client/core/jobs/WaitLoading1.h"

using namespace qv;

namespace {

// Gives each test its own server with a recording proxy in front, so a test can check both what
// the dialog shows and the exact request bodies it sent. pick and login drive the dialog through
// its own handlers and wait for its background jobs to end before they return.
class Login : public ShellE2E {
protected:
    // The order matters: the proxy needs the port of a running server, and the client is then
    // pointed at the proxy's port. Pointed at the server's port instead, the logins would still
    // work but no bodies would be recorded.
    void SetUp() override {
        ShellE2E::SetUp();
        server = StartServer();
        ASSERT_TRUE(server->running());
        proxy = std::make_unique<RecordingProxy>(server->port());
        useServer(proxy->port());
    }
    // Taken down in the reverse order, so the proxy is gone before the server it forwards to.
    void TearDown() override {
        proxy.reset();
        server.reset();
        ShellE2E::TearDown();
    }
    // Opens the box's picker, waits for its rows and picks the one whose field has the value.
    bool pick(TFrm_Clt_LoginUser& dlg, PopupEdit* box, const char* field, const char* value) {
        box->openPopup();
        // Both conditions are needed: the row search below reads FDM_Pop, so the load must have
        // ended and the table must be open. A timeout counts as a failed pick.
        if (!WaitFor([&] { return !dlg.PickerLoading() && dlg.FDM_Pop.isOpen(); }, 60000)) return false;
        const int row = dlg.FDM_Pop.findRow({field}, {Value{std::string(value)}});
        if (row < 0) return false;
        dlg.cxGrid1->selectRow(row);
        dlg.PickRow();
        // A closed popup is the sign that the row was taken; a list still open counts as a failed
        // pick.
        return !box->isPopupOpen();
    }
    // Presses the login button; the text of a box shown on the way, if any.
    QString login(TFrm_Clt_LoginUser& dlg, const QString& password) {
        dlg.MaskEdit1->setText(password);
        // Armed before the click, so that a box that comes up during the click is answered too.
        auto box = AnswerNextBox();
        dlg.BitBtn1Click();
        // A login ends in one of two ways: a box was shown (refused) or the dialog closed
        // (accepted). If neither comes within a minute, the message prints the modal widget, the
        // jobs and the wait form to show where it hung.
        EXPECT_TRUE(WaitFor([&] { return box->seen || !dlg.isVisible(); }, 60000))
            << "modal " << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className() : "none")
            << " enabled " << dlg.isEnabled() << " jobs " << RunningJobCount(&dlg) << " wait " << (gDialogWaitForm ? 1 : 0)
            << " top " << QApplication::topLevelWidgets().size();
        // The wait form may outlast the box or the dialog, and a following login must not start
        // under it.
        EXPECT_TRUE(WaitFor([&] { return !gDialogWaitForm; }));
        // An empty result means no box came up, which the tests read as success.
        return box->seen ? box->text : QString();
    }
    std::unique_ptr<test::ServerProcess> server;
    std::unique_ptr<RecordingProxy> proxy;
};

}  // namespace

TEST_F(Login, StartupLoginThroughThePickersIsRemembered) {
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = kLoginStartup;
    dlg.show();
    ASSERT_TRUE(pick(dlg, dlg.Box_LoginAct, "accountname", "演示账套"));
    EXPECT_EQ(dlg.Box_LoginAct->text(), QStringLiteral("演示账套"));
    // The tag carries the id of the picked row; the operator list and the login request must both
    // send this same id.
    const int account = dlg.Box_LoginAct->tag();
    EXPECT_GT(account, 0);
    ASSERT_TRUE(pick(dlg, dlg.Box_LoginUser, "tablecode", "admin"));
    EXPECT_EQ(dlg.Box_LoginUser->text(), QStringLiteral("系统管理员"));
    const int admin = dlg.Box_LoginUser->tag();
    // Only the picker's columns show.
    int shown = 0;
    for (int c = 0; c < dlg.cxGrid1->model()->columnCount(); ++c) shown += dlg.cxGrid1->isColumnHidden(c) ? 0 : 1;
    EXPECT_EQ(shown, 4);

    const auto lists = proxy->bodies("AA_GetLoginData");
    ASSERT_EQ(lists.size(), 2u);
    // With no search text the condition ends in 1=1. The account sets are asked for with loadflag
    // 0 and account 0, the operators with loadflag 1 and the picked account: for id 7 the second
    // body holds "accountid":"7".
    EXPECT_EQ(lists[0], R"({"loginflag":"0","accountid":"0","opid":"0","loadflag":"0","condition":"a.useflag=0 and  1=1"})");
    EXPECT_EQ(lists[1], R"({"loginflag":"0","accountid":")" + std::to_string(account) +
                            R"(","opid":"0","loadflag":"1","condition":"a.loginflag_p=1 and  1=1"})");

    EXPECT_FALSE(login(dlg, QStringLiteral("not-the-password")).isEmpty());  // the server's refusal
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(gLoggedIn);

    // Ticked only after the refused attempt, so the entry read back from the settings file at the
    // end comes from the accepted login.
    dlg.CheckBox1->setChecked(true);
    EXPECT_EQ(login(dlg, QString::fromLatin1(kAdminPassword)), QString());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(gLoggedIn);
    EXPECT_TRUE(gRoleName.contains(QStringLiteral("管理员权限")));
    EXPECT_EQ(gAccountId, account);
    EXPECT_EQ(gAccountName, QStringLiteral("演示账套"));
    EXPECT_EQ(gOperatorId, admin);
    EXPECT_EQ(gOperatorName, QStringLiteral("系统管理员"));
    EXPECT_EQ(gIdleLockMinutes, 0);

    const auto logins = proxy->bodies("XT_LoginUser");
    // Index 0 is the refused attempt and index 1 the accepted one. The whole body is compared, so
    // a changed order of fields fails the test as well.
    ASSERT_EQ(logins.size(), 2u);
    const std::string a = std::to_string(account), op = std::to_string(admin);
    EXPECT_EQ(logins[1], R"({"loginflag":"0","accountid":")" + a + R"(","loginguid":")" + gClientGuid.toStdString() +
                             R"(","loginstatus":"1","oldopid":")" + op + R"(","newopid":")" + op + R"(","pwd":")" +
                             kAdminPassword + R"(","loginclt":"127.0.0.1:6222","loginmachine":"PC@e2e"})");

    const RememberedLogin r = ReadRememberedLogin(ConfigIniPath());
    EXPECT_EQ(r.dbid, account);
    EXPECT_EQ(r.dbname, QStringLiteral("演示账套"));
    EXPECT_EQ(r.myid, admin);
    EXPECT_EQ(r.password, QString::fromLatin1(kAdminPassword));
}

TEST_F(Login, SearchTextReachesTheServerQuoted) {
    TFrm_Clt_LoginUser dlg;
    dlg.show();
    dlg.Box_LoginAct->openPopup();
    // The list's first load must end before the search starts, or the last recorded body might not
    // be the search's.
    ASSERT_TRUE(WaitFor([&] { return !dlg.PickerLoading(); }, 60000));
    dlg.Edit1->setText(QStringLiteral("演'示"));
    dlg.SpBtSearchClick();
    ASSERT_TRUE(WaitFor([&] { return !dlg.PickerLoading(); }, 60000));
    // The typed quote is doubled inside the SQL text: 演'示 becomes '%演''示%', and the like condition
    // takes the place of 1=1.
    EXPECT_EQ(proxy->bodies("AA_GetLoginData").back(),
              R"({"loginflag":"0","accountid":"0","opid":"0","loadflag":"0","condition":"a.useflag=0 and  a.accountname like '%演''示%'"})");
    EXPECT_EQ(dlg.FDM_Pop.recordCount(), 0);
    // The same search without the quote finds the one account set, which shows that the zero rows
    // above came from the quote and not from a search that finds nothing.
    dlg.Edit1->setText(QStringLiteral("演示"));
    dlg.SpBtSearchClick();
    ASSERT_TRUE(WaitFor([&] { return !dlg.PickerLoading(); }, 60000));
    EXPECT_EQ(dlg.FDM_Pop.recordCount(), 1);
}

TEST_F(Login, LockChangeOfOperatorAndAFreshLoginAfterLogout) {
    ASSERT_EQ(loginAdmin(), QString());
    // Drops the request of loginAdmin, so the counts below cover the dialogs' logins alone.
    proxy->clear();
    const std::string a = std::to_string(gAccountId), op = std::to_string(gOperatorId);
    // A marker with an account name that differs from the one in use: a write during the lock
    // login would replace it and be noticed.
    ASSERT_TRUE(WriteRememberedLogin(ConfigIniPath(), {5, QStringLiteral("旧账套"), 0, QString(), QString()}, true));
    {
        TFrm_Clt_LoginUser dlg;
        dlg.LoginMode = kLoginLock;
        dlg.show();
        // Nothing is picked in this mode; the request must take the operator from the current
        // session, as the equal oldopid and newopid below confirm.
        EXPECT_FALSE(login(dlg, QStringLiteral("wrong")).isEmpty());
        EXPECT_TRUE(dlg.isVisible());  // stays locked
        EXPECT_EQ(login(dlg, QString::fromLatin1(kAdminPassword)), QString());
        EXPECT_TRUE(gLoggedIn);
        const auto bodies = proxy->bodies("XT_LoginUser");
        ASSERT_EQ(bodies.size(), 2u);
        EXPECT_NE(bodies[1].find(R"("loginstatus":"3","oldopid":")" + op + R"(","newopid":")" + op + R"(")"),
                  std::string::npos);
    }
    EXPECT_EQ(ReadRememberedLogin(ConfigIniPath()).dbname, QStringLiteral("旧账套"));  // the lock never writes config.ini
    proxy->clear();
    {
        TFrm_Clt_LoginUser dlg;
        dlg.LoginMode = kLoginChangeOperator;
        dlg.show();
        // The account set is already filled in from the session, so only the operator is picked.
        EXPECT_EQ(dlg.Box_LoginAct->tag(), gAccountId);
        ASSERT_TRUE(pick(dlg, dlg.Box_LoginUser, "tablecode", "admin"));
        EXPECT_EQ(login(dlg, QString::fromLatin1(kAdminPassword)), QString());
        EXPECT_TRUE(gLoggedIn);
        const auto bodies = proxy->bodies("XT_LoginUser");
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_NE(bodies[0].find(R"("accountid":")" + a + R"(",)"), std::string::npos);
        // The same operator is picked again, so both ids are equal and loginstatus 2 is what tells
        // this login from the lock's 3.
        EXPECT_NE(bodies[0].find(R"("loginstatus":"2","oldopid":")" + op + R"(","newopid":")" + op + R"(")"),
                  std::string::npos);
    }
    // 更换账套: the logout first, then a fresh login.
    HttpClient user;
    SendLogout(user);
    proxy->clear();
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = kLoginChangeAccountSet;
    dlg.show();
    // Unlike the change of operator, this mode starts with no account set, so both lists must be
    // picked from.
    EXPECT_TRUE(dlg.Box_LoginAct->text().isEmpty());
    ASSERT_TRUE(pick(dlg, dlg.Box_LoginAct, "accountname", "演示账套"));
    ASSERT_TRUE(pick(dlg, dlg.Box_LoginUser, "tablecode", "admin"));
    EXPECT_EQ(login(dlg, QString::fromLatin1(kAdminPassword)), QString());
    EXPECT_TRUE(gLoggedIn);
    const auto bodies = proxy->bodies("XT_LoginUser");
    ASSERT_EQ(bodies.size(), 1u);
    // After the logout this counts as a first login, with the same loginstatus 1 as at start-up.
    EXPECT_NE(bodies[0].find(R"("loginstatus":"1")"), std::string::npos);
    // Logged in again: a read with the session works.
    HttpClient http;
    MemTable rows;
    GetPackData(rows, http, 0, QStringLiteral("aa_section a"), QStringLiteral("name,sectionid"), QStringLiteral("name asc"), 1,
                QString());
    EXPECT_TRUE(rows.isOpen());
}
