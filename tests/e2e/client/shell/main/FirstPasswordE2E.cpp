// The first login of a staff member without a password, through the login dialog against the
// real server: the server's notice, then 更改登陆密码 asks for a new password; once it is saved the
// session works, and without it the login ends and the dialog stays.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "client/core/jobs/Closures.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/shell/settings/Clt_UserChangePWD.h"
#include "client/shell/settings/SettingsCommands.h"
#include "client/shell/startup/Clt_LoginUser.h"
#include "common/MemTable.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

class FirstPassword : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        if (HasFatalFailure()) return;
        SetFirstPasswordDialog(OpenFirstPassword);
        driver.setInterval(30);
        QObject::connect(&driver, &QTimer::timeout, [this] { drive(); });
        driver.start();
    }
    void TearDown() override {
        driver.stop();
        SetFirstPasswordDialog({});
        LoggedInServerTest::TearDown();
    }

    // Answers what opens over the login dialog: boxes with OK (their texts kept), the password
    // dialog with `newPassword` and 保存, or 退出 when it is empty.
    void drive() {
        QWidget* m = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(m)) {
            boxes.push_back(box->text());
            box->accept();
        } else if (auto* d = qobject_cast<TFrm_Clt_UserChangePWD*>(m); d && d->isEnabled() && RunningJobCount(d) == 0 &&
                                                                         d != answered) {
            answered = d;
            ++dialogs;
            sawOldPasswordEnabled = d->MaskEdit1->isEnabled();
            sawReset = d->SpeedButton1->isVisible();
            SaveShot(d, QStringLiteral("first_password_dialog"), ShotOf::Screen);
            // From the event loop, so that this driver answers the boxes the clicks open.
            QTimer::singleShot(0, d, [this, d] {
                if (newPassword.isEmpty()) {
                    d->BitBtn2->click();
                    return;
                }
                // An empty new password is refused in the dialog first.
                d->BitBtn1->click();
                d->MaskEdit2->setText(newPassword);
                d->MaskEdit3->setText(newPassword);
                d->BitBtn1->click();
            });
        }
    }

    // Logs the staff member in through the dialog with an empty password; whether it closed.
    bool loginEmpty(TFrm_Clt_LoginUser& dlg, const QString& code, int staffId) {
        dlg.LoginMode = kLoginStartup;
        dlg.show();
        dlg.Box_LoginAct->setChoice(QStringLiteral("演示账套"), server->accountId());
        dlg.Box_LoginUser->setChoice(code, staffId);
        dlg.MaskEdit1->clear();
        dlg.BitBtn1Click();
        EXPECT_TRUE(WaitFor([&] { return RunningJobCount(&dlg) == 0 && (dialogs > 0 || !dlg.isVisible()); }, 60000));
        EXPECT_TRUE(WaitFor([&] { return RunningJobCount(&dlg) == 0 && NoModal(); }, 60000));
        return !dlg.isVisible();
    }

    static QString ReadAreas() {
        HttpClient http;
        MemTable rows;
        QString refusal;
        GetPackData(rows, http, 0, QStringLiteral("aa_department a"), QStringLiteral("*"), QString(), 1, QString(), &refusal);
        return rows.isOpen() ? QString() : refusal;
    }

    QTimer driver;
    QString newPassword;
    QStringList boxes;
    QPointer<TFrm_Clt_UserChangePWD> answered;
    int dialogs = 0;  // password dialogs seen
    bool sawOldPasswordEnabled = true, sawReset = true;
};

}  // namespace

TEST_F(FirstPassword, AnEmptyPasswordLogsInOnlyToSetANewOne) {
    const int id = server->addStaff({"cashier", "收银员", "SYY", "", {"0100302"}});
    ASSERT_GT(id, 0);
    newPassword = QStringLiteral("Cash-pw-1");
    TFrm_Clt_LoginUser dlg;
    EXPECT_TRUE(loginEmpty(dlg, QStringLiteral("收银员"), id));
    ASSERT_EQ(dialogs, 1) << boxes.join(u'|').toStdString();
    EXPECT_FALSE(sawOldPasswordEnabled);
    EXPECT_FALSE(sawReset);
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("您的登陆密码为空，请先设置新的登陆密码！"),
                                  QStringLiteral("新密码不能为空，请输入新密码！")}));
    EXPECT_TRUE(gLoggedIn);
    EXPECT_EQ(gOperatorId, id);
    // The session works from here on, and the empty password is no longer his.
    EXPECT_EQ(ReadAreas(), QString());
    EXPECT_NE(server->login(id, QString()), QString());
    EXPECT_EQ(server->login(id, newPassword), QString());
}

TEST_F(FirstPassword, WithoutANewPasswordTheLoginEndsAndTheDialogStays) {
    const int id = server->addStaff({"reset", "重置员", "CZY", "", {"0100302"}});
    ASSERT_GT(id, 0);
    TFrm_Clt_LoginUser dlg;
    EXPECT_FALSE(loginEmpty(dlg, QStringLiteral("重置员"), id));
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(gLoggedIn);
    EXPECT_EQ(ReadAreas(), QStringLiteral("登录已失效，请重新登录！"));
    dlg.reject();
}
