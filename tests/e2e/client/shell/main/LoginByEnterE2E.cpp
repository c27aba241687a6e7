// Enter in the password box of the real login dialog, run modally as the
// program runs it (start-up, and the main window's 离开锁定 and 更换操作员),
// against the real server behind a recording proxy: one key press is one
// login request, a wrong password one message, and the dialog closes only
// after the right one.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "client/core/jobs/Closures.h"
#include "client/core/jobs/WaitLoading1.h"
#include "client/core/requests/BillRequests.h"
#include "client/shell/main/Main.h"
#include "client/shell/startup/ClientSettings.h"
#include "client/shell/startup/Clt_LoginUser.h"
#include "client/shell/startup/LoginLogic.h"
#include "client/platform/widgets/PopupEdit.h"
#include "tests/e2e/client/shell/main/ShellE2E.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/ShellTestHelpers.h"

using namespace qv;

namespace {

// Answers every message box while it lives and keeps their texts.
class EveryBox {
public:
    EveryBox() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->property("qv_answered").toBool()) return;
            box->setProperty("qv_answered", true);
            texts << box->text();
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        });
        timer_.start();
    }
    QStringList texts;

private:
    QTimer timer_;
};

// The session commands run for real; the session load after them is not part of this test.
class MainWithoutLoad : public TFrm_Main {
public:
    void StartLoadJob() override {}
};

enum class Opened { StartupChosen, StartupRemembered, Lock, ChangeOperator };

struct EnterCase {
    const char* name;
    Opened opened;
};
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }


class LoginByEnter : public ShellE2E, public ::testing::WithParamInterface<EnterCase> {
protected:
    void SetUp() override {
        ShellE2E::SetUp();
        server = StartServer();
        ASSERT_TRUE(server->running());
        proxy = std::make_unique<RecordingProxy>(server->port());
        useServer(proxy->port());
        ASSERT_EQ(loginAdmin(), QString());
        accountId = gAccountId;
        operatorId = gOperatorId;
        operatorName = gOperatorName;
    }
    void TearDown() override {
        proxy.reset();
        server.reset();
        ShellE2E::TearDown();
    }
    size_t logins() const { return proxy->bodies("XT_LoginUser").size(); }

    // Types the password into the box and presses Enter there, then waits until the
    // login has ended: the dialog has closed, or it is usable again after its message.
    void typeAndEnter(TFrm_Clt_LoginUser* dlg, const QString& password, const EveryBox& boxes, size_t boxesBefore) {
        QPointer<TFrm_Clt_LoginUser> alive(dlg);
        dlg->MaskEdit1->setFocus();
        dlg->MaskEdit1->clear();
        QTest::keyClicks(dlg->MaskEdit1, password);
        QTest::keyClick(dlg->MaskEdit1, Qt::Key_Return);
        ASSERT_TRUE(WaitFor(
            [&] {
                if (!alive || !alive->isVisible()) return true;
                return static_cast<size_t>(boxes.texts.size()) > boxesBefore && RunningJobCount(alive) == 0 &&
                       alive->isEnabled() && !gDialogWaitForm;
            },
            60000));
    }

    // The dialog's part: a wrong password, then the right one, each by Enter.
    void wrongThenRight(TFrm_Clt_LoginUser* dlg) {
        EveryBox boxes;
        const size_t before = logins();
        typeAndEnter(dlg, QStringLiteral("not-the-password"), boxes, 0);
        EXPECT_EQ(logins(), before + 1) << "one request for one Enter";
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(u'|').toStdString();
        EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("密码"))) << boxes.texts[0].toStdString();
        EXPECT_TRUE(dlg->isVisible()) << "a wrong password keeps the dialog open";
        EXPECT_FALSE(gLoggedIn);

        typeAndEnter(dlg, QString::fromLatin1(kAdminPassword), boxes, 1);
        EXPECT_EQ(logins(), before + 2) << "one request for one Enter";
        EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join(u'|').toStdString();
        EXPECT_TRUE(gLoggedIn);
        EXPECT_FALSE(dlg->isVisible());
        dialogDone = true;
    }

    std::unique_ptr<test::ServerProcess> server;
    std::unique_ptr<RecordingProxy> proxy;
    int accountId = 0, operatorId = 0;
    QString operatorName;
    bool dialogDone = false;
};

}  // namespace

TEST_P(LoginByEnter, OneRequestForEachEnterAndTheDialogEndsWithTheRightPassword) {
    const Opened opened = GetParam().opened;
    const bool startup = opened == Opened::StartupChosen || opened == Opened::StartupRemembered;
    if (startup) {
        HttpClient user;
        SendLogout(user);
        gLoggedIn = false;
        if (opened == Opened::StartupRemembered) {
            ASSERT_TRUE(WriteRememberedLogin(
                ConfigIniPath(), {accountId, QStringLiteral("演示账套"), operatorId, operatorName, QStringLiteral("old")},
                true));
        }
    }
    proxy->clear();
    bool sawDialog = false;
    OnNextModal([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrm_Clt_LoginUser*>(w);
        if (!dlg) return;
        sawDialog = true;
        if (opened == Opened::StartupChosen) {
            dlg->Box_LoginAct->setChoice(QStringLiteral("演示账套"), accountId);
            dlg->Box_LoginUser->setChoice(operatorName, operatorId);
        } else if (opened == Opened::ChangeOperator) {
            dlg->Box_LoginUser->setChoice(operatorName, operatorId);
        }
        if (opened != Opened::StartupChosen && opened != Opened::StartupRemembered) gLoggedIn = false;
        wrongThenRight(dlg);
        if (dlg->isVisible()) dlg->reject();
    });
    if (startup) {
        // As start-up runs it: a dialog on the stack, shown modally.
        TFrm_Clt_LoginUser login;
        login.LoginMode = kLoginStartup;
        login.exec();
    } else {
        auto main = std::make_unique<MainWithoutLoad>();
        Frm_Main = main.get();
        main->resize(1280, 800);
        main->show();
        if (opened == Opened::Lock)
            main->B_S_LockClick();
        else
            main->B_S_ChangeOPClick();
        main->LockTM.stop();
        main->ExitWithoutQuestion = true;
        Frm_Main = nullptr;
    }
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(dialogDone);
    EXPECT_TRUE(gLoggedIn);
    // The dialog has gone with every job it ran: nothing more reaches the server.
    EXPECT_EQ(logins(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Modes, LoginByEnter,
                         ::testing::Values(EnterCase{"StartupChosen", Opened::StartupChosen},
                                           EnterCase{"StartupRemembered", Opened::StartupRemembered},
                                           EnterCase{"Lock", Opened::Lock},
                                           EnterCase{"ChangeOperator", Opened::ChangeOperator}),
                         [](const ::testing::TestParamInfo<EnterCase>& i) { return std::string(i.param.name); });
