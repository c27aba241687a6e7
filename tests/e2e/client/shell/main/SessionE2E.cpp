// The session load against the real server's demonstration account set,
// and the main window: its first load, caption and status bar, and the
// screen lock through the real login dialog.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "client/shell/startup/Clt_LoginUser.h"
#include "client/shell/main/Main.h"
#include "client/platform/widgets/PopupEdit.h"
#include "tests/support/client/QStringPrinter.h"
#include "client/shell/startup/SessionSettings.h"
#include "tests/e2e/client/shell/main/ShellE2E.h"
#include "tests/support/client/ShellTestHelpers.h"
#include "client/shell/startup/ShellWidgets.h"
#include "client/core/jobs/WaitLoading1.h"

using namespace qv;

namespace {

// Each test starts a server process of its own and logs the administrator in, so what one test
// does to the server cannot reach the next.
class Session : public ShellE2E {
protected:
    void SetUp() override {
        ShellE2E::SetUp();
        server = StartServer();
        // A failed ASSERT leaves SetUp at once, so no login is tried against a server that did not
        // start.
        ASSERT_TRUE(server->running());
        useServer(server->port());
        ASSERT_EQ(loginAdmin(), QString());
    }
    void TearDown() override {
        // The server goes first, while what the base class set up is still in place.
        server.reset();
        ShellE2E::TearDown();
    }
    std::unique_ptr<test::ServerProcess> server;
};

}  // namespace

TEST_F(Session, SettingsProfileAndMessagesOfTheDemonstrationAccountSet) {
    // The globals start from values the load must replace, so a load that writes nothing cannot
    // pass on leftovers. The decimals go from 0 to 2, the end date offset from 0 to -1, and the
    // send type from 9 to 0.
    gAmountDecimals = 0;
    gEndDateOffsetDays = 0;
    gChargeAheadDays = gContractAheadDays = gBirthdayAheadDays = 0;
    gAmountUnit.clear();
    gSmsSendType = 9;
    HttpClient settings, sms;
    MemTable settingsRows, smsRows;
    LoadUserInfo(settings, settingsRows, sms, smsRows);
    EXPECT_TRUE(settingsRows.isOpen());
    EXPECT_GE(settingsRows.recordCount(), 21);
    EXPECT_EQ(gAmountDecimals, 2);
    EXPECT_EQ(gEndDateOffsetDays, -1);
    EXPECT_EQ(gChargeAheadDays, 30);
    EXPECT_EQ(gContractAheadDays, 30);
    EXPECT_EQ(gBirthdayAheadDays, 30);
    EXPECT_EQ(gAmountUnit, QStringLiteral("¥"));
    EXPECT_FALSE(gPrintPreview);
    EXPECT_TRUE(gSoftwareTitle.trimmed().isEmpty());
    EXPECT_TRUE(smsRows.isOpen());
    EXPECT_EQ(gSmsSendType, 0);
    EXPECT_EQ(gSmsDefaultTemplet, 0);
}

TEST_F(Session, ReceiptDefaultsOfTheDemonstrationAccountSet) {
    // A stale name is planted because an account set without a supervisor must clear the old
    // default, not merely leave it alone.
    gDefaultSupervisorName = QStringLiteral("旧");
    HttpClient http;
    MemTable t;
    LoadReceiptDefaults(http, t);
    EXPECT_EQ(gDefaultChargeTypeName, QStringLiteral("现金"));
    EXPECT_GT(gDefaultChargeTypeId, 0);
    EXPECT_EQ(gDefaultSectionName, QStringLiteral("月度"));
    EXPECT_GT(gDefaultSectionId, 0);
    EXPECT_EQ(gDefaultSupervisorName, QString());  // nobody is a supervisor
    EXPECT_EQ(gDefaultSupervisorId, 0);
    EXPECT_EQ(gDefaultAccountantName, QString());
    // The administrator is the one cashier.
    EXPECT_EQ(gDefaultCashierName, QStringLiteral("系统管理员"));
    EXPECT_EQ(gDefaultCashierId, gOperatorId);
}

TEST_F(Session, MainWindowLoadsTheSessionAndUnlocksThroughTheLoginDialog) {
    // The wait window is created before the main window and deleted after the inner block, so it
    // outlives every load the main window runs.
    Frm_WaitLoading1 = new TFrm_WaitLoading1;
    {
        TFrm_Main main;
        Frm_Main = &main;
        main.showMaximized();
        ASSERT_TRUE(WaitFor([&] { return main.LockTM.isActive(); }, 60000));
        ASSERT_TRUE(WaitFor([&] { return main.isEnabled(); }, 60000));
        EXPECT_EQ(main.windowTitle(), QStringLiteral("Quorvel物业收据打印软件客户端22.2"));
        EXPECT_EQ(main.StatusPanels[3]->text(), QStringLiteral("演示账套"));
        EXPECT_EQ(main.StatusPanels[4]->text(), QStringLiteral("系统管理员(") + gRoleName + u')');
        EXPECT_EQ(gDefaultChargeTypeName, QStringLiteral("现金"));  // the first load reads the defaults
        EXPECT_EQ(main.ReloadFlag, 0);
        EXPECT_FALSE(Frm_WaitLoading1->isVisible());

        // 离开锁定: the real dialog in its lock mode; the right password unlocks and reloads.
        bool sawLock = false;
        // The handler must be in place before the lock click: the dialog is modal, so
        // B_S_LockClick returns only after it has closed. If another kind of dialog comes up,
        // sawLock stays false and the test fails.
        OnNextModal([&](QWidget* w) {
            auto* dlg = qobject_cast<TFrm_Clt_LoginUser*>(w);
            if (!dlg) return;
            // In lock mode the user box is disabled, so the password is the only thing left to
            // enter.
            sawLock = dlg->LoginMode == kLoginLock && !dlg->Box_LoginUser->isEnabled();
            dlg->MaskEdit1->setText(QString::fromLatin1(kAdminPassword));
            dlg->BitBtn1Click();
        });
        main.B_S_LockClick();
        EXPECT_TRUE(sawLock);
        EXPECT_EQ(main.ReloadFlag, 1);
        ASSERT_TRUE(WaitFor([&] { return main.LockTM.isActive() && main.isEnabled(); }, 60000));
        main.LockTM.stop();
        // The global points at a window on the stack, so it is cleared before the block ends and
        // the window is destroyed.
        Frm_Main = nullptr;
    }
    delete Frm_WaitLoading1.data();
}
