// The connection dialog against the real server: the first attempt with the
// stored server, a wrong access code, a stopped server, a server that does
// not serve, and a server of another build.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "client/shell/startup/Clt_ConCfg.h"
#include "client/shell/startup/ConnectLogic.h"
#include "client/platform/system/ProtectedText.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/e2e/client/shell/main/ShellE2E.h"
#include "tests/support/client/ShellTestHelpers.h"
#include "client/platform/localdb/SrvCfg.h"
#include "client/shell/startup/StartupLogic.h"
#include "client/core/jobs/WaitLoading1.h"

using namespace qv;

namespace {

// Runs the connection dialog against servers started by each test and checks the box it shows, the
// connection globals and the stored row. For a first attempt the test stores a server with
// storeServer and then calls firstAttempt, which shows the dialog in mode 0 and waits for a box or
// for its closing. The last test uses mode 1 instead, where the user changes a server already in
// use.
class Connect : public ShellE2E {
protected:
    // Writes the access code in its protected form; without an argument it is the empty code. A
    // failed ASSERT here ends only this helper, not the calling test.
    void storeServer(int port, const QString& code = QString()) {
        LocalDbConnection c(LocalDb::ConCfg);
        ASSERT_TRUE(c.open());
        const Status s = WriteSrvCfg(c, {0, QStringLiteral("127.0.0.1"), port, *ProtectText(code)});
        ASSERT_TRUE(s) << s.message();
    }
    // Reads through a connection of its own, so the tests see what is in the database and not what
    // the dialog holds.
    std::optional<SrvCfgRow> stored() {
        LocalDbConnection c(LocalDb::ConCfg);
        std::optional<SrvCfgRow> row;
        EXPECT_TRUE(c.open());
        EXPECT_TRUE(ReadSrvCfg(c, row));
        return row;
    }
    // Shows the dialog in mode 0 and returns the text of the box it shows, or
    // empty when it closed connected.
    QString firstAttempt(TFrm_Clt_ConCfg& dlg) {
        dlg.ConCfgMode = 0;
        // Must be in place before show(), because the attempt may bring up its box from then on.
        auto box = AnswerNextBox();
        dlg.show();
        // Either end will do: a refusal shows a box, a success closes the dialog.
        EXPECT_TRUE(WaitFor([&] { return box->seen || !dlg.isVisible(); }, 60000));
        // The wait form may outlast the box, so the tests go on only when it is gone.
        EXPECT_TRUE(WaitFor([&] { return !gDialogWaitForm; }));
        return box->seen ? box->text : QString();
    }
};

}  // namespace

TEST_F(Connect, StoredServerConnectsAtOnceAndTheBuildsMatch) {
    auto server = StartServer();
    ASSERT_TRUE(server->running());
    storeServer(server->port());
    TFrm_Clt_ConCfg dlg;
    EXPECT_EQ(firstAttempt(dlg), QString());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(gConnected);
    EXPECT_EQ(gBaseUrl, QString::fromStdString(server->baseUrl()));
    EXPECT_EQ(gServerPort, server->port());
    // The build a plain test server reports; the client's must be the same for the comparison
    // below to give Equal.
    EXPECT_EQ(gServerBuild, 2021062601);
    EXPECT_EQ(gServerActDbVersion, 3);
    EXPECT_EQ(CompareBuilds(gServerBuild, gClientBuild), BuildComparison::Equal);
}

TEST_F(Connect, WrongAccessCodeThenTheRightOne) {
    auto server = StartServer({"access_code=Code-42"});
    ASSERT_TRUE(server->running());
    storeServer(server->port(), QStringLiteral("wrong"));
    TFrm_Clt_ConCfg dlg;
    EXPECT_EQ(firstAttempt(dlg), QStringLiteral("您填写的验证码不正确，请重新输入！"));
    EXPECT_FALSE(gConnected);
    EXPECT_EQ(UnprotectText(stored()->srvpwd), QStringLiteral("wrong"));  // nothing stored
    dlg.Edit3->setText(QStringLiteral("Code-42"));
    // The same dialog tries again, since the refusal left it open.
    dlg.BitBtn1Click();
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }, 60000));
    EXPECT_TRUE(gConnected);
    EXPECT_EQ(gServerAccessCode, QStringLiteral("Code-42"));
    // The stored text must not show the code in the clear, yet must give it back when unprotected.
    EXPECT_FALSE(stored()->srvpwd.contains(QStringLiteral("Code-42")));
    EXPECT_EQ(UnprotectText(stored()->srvpwd), QStringLiteral("Code-42"));
}

TEST_F(Connect, StoppedServerAndAServerThatAcceptsButNeverAnswers) {
    auto server = StartServer();
    ASSERT_TRUE(server->running());
    // Taken while the server runs, so that the row stored below names a port where nothing listens
    // any more.
    const int port = server->port();
    server->stop();
    storeServer(port);
    {
        TFrm_Clt_ConCfg dlg;
        EXPECT_EQ(firstAttempt(dlg), GeneralConnectFailureText());
        EXPECT_TRUE(dlg.isVisible());
        // Waited for, as the focus may arrive only after the box has closed.
        EXPECT_TRUE(WaitFor([&] { return dlg.focusWidget() == dlg.Edit1; }));
    }
    StalledListener stalled;
    storeServer(stalled.port());
    TFrm_Clt_ConCfg dlg;
    // Set before the dialog is shown: the listener never answers, so only this timeout ends the
    // attempt.
    dlg.NHP_Conn.setResponseTimeout(1500);
    EXPECT_EQ(firstAttempt(dlg), GeneralConnectFailureText());
    EXPECT_FALSE(gConnected);
    EXPECT_EQ(stored()->srvport, stalled.port());
}

TEST_F(Connect, ServerThatDoesNotServeYet) {
    auto server = StartServer({"srv_status=0"});
    ASSERT_TRUE(server->running());
    storeServer(server->port());
    TFrm_Clt_ConCfg dlg;
    EXPECT_EQ(firstAttempt(dlg), QStringLiteral("服务器还未开启服务，请先开启！"));
    EXPECT_FALSE(gConnected);
}

TEST_F(Connect, BuildOfAnotherServerDecidesTheWayOn) {
    struct Case {
        const char* build;
        BuildComparison way;
    } cases[] = {{"2021062602", BuildComparison::ServerNewer}, {"2021062600", BuildComparison::ClientNewer}};
    for (const Case& c : cases) {
        auto server = StartServer({std::string("srv_version=") + c.build});
        ASSERT_TRUE(server->running());
        storeServer(server->port());
        // The global would still be true from the previous pass and would hide a failed
        // connection.
        gConnected = false;
        TFrm_Clt_ConCfg dlg;
        EXPECT_EQ(firstAttempt(dlg), QString());
        // Another build does not stop the connection; the difference shows only in the comparison.
        ASSERT_TRUE(gConnected);
        EXPECT_EQ(gServerBuild, QString::fromLatin1(c.build).toInt());
        EXPECT_EQ(CompareBuilds(gServerBuild, gClientBuild), c.way) << c.build;
    }
}

TEST_F(Connect, ServerButtonOfTheMainWindowTakesTheNewServerAndCancelKeepsTheOld) {
    auto first = StartServer();
    auto second = StartServer();
    ASSERT_TRUE(first->running() && second->running());
    useServer(first->port());
    // Emptied so that the last check can pass only on a value set after this point.
    gLoginClient.clear();
    {
        TFrm_Clt_ConCfg dlg;
        dlg.ConCfgMode = 1;
        dlg.show();
        // Mode 1 starts from the server in use, not from a stored first attempt.
        EXPECT_EQ(dlg.Edit2->text(), QString::number(first->port()));
        dlg.BitBtn2Click();  // cancel: nothing changes
    }
    EXPECT_EQ(gBaseUrl, QString::fromStdString(first->baseUrl()));
    TFrm_Clt_ConCfg dlg;
    dlg.ConCfgMode = 1;
    dlg.show();
    dlg.Edit2->setText(QString::number(second->port()));
    dlg.BitBtn1Click();
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }, 60000));
    EXPECT_EQ(gBaseUrl, QString::fromStdString(second->baseUrl()));
    // An account belongs to the server it was chosen on, so the change leaves none selected.
    EXPECT_TRUE(gServerAccount.isEmpty());
    // The login carries the new server's port.
    EXPECT_TRUE(gLoginClient.endsWith(u':' + QString::number(second->port())));
}
