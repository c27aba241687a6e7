// 更换操作员 in the real main window against the real server, through the real login dialog: a
// change that does not complete (cancelled, or a refused password and then cancelled) leaves the
// main window with a working session of the operator it shows, and a change to a staff member
// whose password is empty completes with a whole session of his.
#include <gtest/gtest.h>

#include <QMessageBox>

#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/core/jobs/Closures.h"
#include "client/core/jobs/WaitLoading1.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/shell/main/Main.h"
#include "client/shell/startup/Clt_LoginUser.h"
#include "client/shell/startup/ShellWidgets.h"
#include "common/MemTable.h"
#include "tests/e2e/client/shell/main/ShellE2E.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/ShellTestHelpers.h"

using namespace qv;
using qv::test::SaveShot;
using qv::test::ShotOf;

namespace {

class ChangeOperator : public ShellE2E {
protected:
    void SetUp() override {
        ShellE2E::SetUp();
        if (HasFatalFailure()) return;
        server = std::make_unique<test::RealServer>();
        ASSERT_TRUE(server->running());
        cashier = server->addStaff({"cashier", "收银员", "SYY", "", {"0100301"}});
        ASSERT_GT(cashier, 0);
        ASSERT_EQ(server->loginAdmin(), QString());
        gAccountId = server->accountId();
        gAccountName = QStringLiteral("演示账套");
        admin = gOperatorId;
    }
    void TearDown() override {
        server.reset();
        ShellE2E::TearDown();
    }

    // What an open window's read gets with the session as the main window holds it: "" when
    // the rows came, else the refusal. The system log is the administrator's only.
    static QString Read(const char* table) {
        HttpClient http;
        MemTable rows;
        QString refusal;
        GetPackData(rows, http, 0, QString::fromLatin1(table), QStringLiteral("*"), QString(), 1, QStringLiteral("1=0"),
                    &refusal);
        return rows.isOpen() ? QString() : (refusal.isEmpty() ? QStringLiteral("no rows") : refusal);
    }

    // 更换操作员 with `steps` done in the login dialog once it shows; the texts of the boxes it
    // showed. A box is answered with OK; the steps run from the event loop.
    QStringList changeOperator(TFrm_Main& main, const std::function<void(TFrm_Clt_LoginUser&)>& steps) {
        QStringList boxes;
        bool done = false;
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(m)) {
                boxes << box->text();
                box->accept();
            } else if (auto* dlg = qobject_cast<TFrm_Clt_LoginUser*>(m); dlg && !done && dlg->isEnabled()) {
                done = true;
                QTimer::singleShot(0, dlg, [dlg, &steps] { steps(*dlg); });
            }
        });
        driver.start();
        main.B_S_ChangeOPClick();
        driver.stop();
        EXPECT_TRUE(done) << "the login dialog did not show";
        EXPECT_TRUE(WaitFor([&] { return RunningJobCount(&main) == 0 && main.isEnabled(); }, 60000));
        return boxes;
    }

    std::unique_ptr<test::RealServer> server;
    int cashier = 0;
    int admin = 0;
};

// Logs in as `staffId` in the open dialog and, when the dialog is still open afterwards
// (refused), cancels it.
void LogInThenCancel(TFrm_Clt_LoginUser& dlg, const QString& name, int staffId, const QString& password) {
    dlg.Box_LoginUser->setChoice(name, staffId);
    dlg.MaskEdit1->setText(password);
    dlg.BitBtn1Click();
    WaitFor([&] {
        return RunningJobCount(&dlg) == 0 && (!dlg.isVisible() || (dlg.isEnabled() && QApplication::activeModalWidget() == &dlg));
    }, 60000);
    if (dlg.isVisible()) dlg.BitBtn2Click();
}

}  // namespace

TEST_F(ChangeOperator, AChangeThatDoesNotCompleteKeepsTheShownOperatorsSessionWorking) {
    Frm_WaitLoading1 = new TFrm_WaitLoading1;
    {
        TFrm_Main main;
        Frm_Main = &main;
        main.showMaximized();
        ASSERT_TRUE(WaitFor([&] { return main.LockTM.isActive() && main.isEnabled(); }, 60000));
        const QString adminShown = main.StatusPanels[4]->text();
        ASSERT_TRUE(adminShown.startsWith(QStringLiteral("系统管理员(")));
        const QString adminPassword = QString::fromLatin1(test::kAdminPassword);
        struct Case {
            const char* name;
            std::function<void(TFrm_Clt_LoginUser&)> steps;
            QStringList boxes;
        };
        const Case cases[] = {
            {"cancelled", [](TFrm_Clt_LoginUser& dlg) { dlg.BitBtn2Click(); }, {}},
            {"a wrong password, then cancelled",
             [this](TFrm_Clt_LoginUser& dlg) { LogInThenCancel(dlg, QStringLiteral("收银员"), cashier, QStringLiteral("guess")); },
             {QStringLiteral("密码错误，请重新输入！")}},
            {"his own wrong password, then cancelled",
             [this](TFrm_Clt_LoginUser& dlg) { LogInThenCancel(dlg, QStringLiteral("系统管理员"), admin, QStringLiteral("guess")); },
             {QStringLiteral("密码错误，请重新输入！")}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(changeOperator(main, c.steps), c.boxes);
            EXPECT_EQ(main.StatusPanels[4]->text(), adminShown);
            EXPECT_EQ(gOperatorId, admin);
            EXPECT_EQ(Read("v_xt_log a"), QString());
            EXPECT_EQ(Read("aa_department a"), QString());
        }
        SaveShot(&main, QStringLiteral("change_operator_cancelled"), ShotOf::Screen);

        // The session chain is whole: the cashier, whose password is empty, takes over with a
        // session of his own, then the administrator again.
        EXPECT_EQ(changeOperator(main,
                                 [this](TFrm_Clt_LoginUser& dlg) {
                                     LogInThenCancel(dlg, QStringLiteral("收银员"), cashier, QString());
                                 }),
                  QStringList());
        ASSERT_TRUE(WaitFor([&] { return main.LockTM.isActive(); }, 60000));
        EXPECT_TRUE(main.StatusPanels[4]->text().startsWith(QStringLiteral("收银员("))) << main.StatusPanels[4]->text().toStdString();
        EXPECT_EQ(gOperatorId, cashier);
        EXPECT_EQ(Read("aa_department a"), QString());
        EXPECT_NE(Read("v_xt_log a"), QString());  // his own rights, not the administrator's
        SaveShot(&main, QStringLiteral("change_operator_empty_password"), ShotOf::Screen);
        EXPECT_EQ(changeOperator(main,
                                 [&](TFrm_Clt_LoginUser& dlg) {
                                     LogInThenCancel(dlg, QStringLiteral("系统管理员"), admin, adminPassword);
                                 }),
                  QStringList());
        ASSERT_TRUE(WaitFor([&] { return main.LockTM.isActive(); }, 60000));
        EXPECT_EQ(main.StatusPanels[4]->text(), adminShown);
        EXPECT_EQ(Read("v_xt_log a"), QString());
        main.LockTM.stop();
        Frm_Main = nullptr;
    }
    delete Frm_WaitLoading1.data();
}
