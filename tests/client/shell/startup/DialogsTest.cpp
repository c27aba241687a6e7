// The connection and login dialogs: their forms, input checks, the
// remembered login and the connection job against a recording server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/client/Screenshot.h"
#include "tests/support/client/QStringPrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QToolButton>

#include "client/shell/startup/ClientSettings.h"
#include "client/shell/startup/Clt_ConCfg.h"
#include "client/shell/startup/Clt_LoginUser.h"
#include "tests/support/client/FakeServer.h"
#include "client/shell/startup/IniFile.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/system/ProtectedText.h"
#include "tests/support/client/ShellFixture.h"
#include "tests/support/client/ShellTestHelpers.h"
#include "client/shell/startup/ShellWidgets.h"
#include "client/platform/localdb/SrvCfg.h"
#include "client/core/jobs/WaitLoading1.h"

using namespace qv;

namespace {

// Shared fixture for the dialog tests. Its two helpers reach the stored server row through a
// database connection of their own, so a test sees what was really written and not what a dialog
// still holds in memory.
class Dialogs : public ProgramFolder {
protected:
    // The base set-up comes first, and the data module has to start before a test can use the
    // local database. gConnected is a global, so it is lowered here for the tests that check
    // whether a connection was made.
    void SetUp() override {
        ProgramFolder::SetUp();
        ASSERT_TRUE(startDataModule());
        SetStartupDefaults();
        gConnected = false;
    }
    // Uses EXPECT and not ASSERT because an ASSERT can only return from a void function. After a
    // failed open or read the caller gets whatever the row holds by then, which is empty if
    // nothing was read.
    std::optional<SrvCfgRow> storedServer() {
        LocalDbConnection c(LocalDb::ConCfg);
        std::optional<SrvCfgRow> row;
        EXPECT_TRUE(c.open());
        EXPECT_TRUE(ReadSrvCfg(c, row));
        return row;
    }
    // A failing ASSERT here leaves this helper and not the calling test, which goes on with the
    // failure recorded.
    void storeServer(const SrvCfgRow& row) {
        LocalDbConnection c(LocalDb::ConCfg);
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(WriteSrvCfg(c, row));
    }
};

// Builds the reply to the link request, with the given text as srv_pwd. "0" makes the dialog
// report a wrong access code, "1" lets the connection through. The 5 in srv_sys_dbver is the
// number later expected in gServerSysDbVersion.
std::string LinkReply(const char* pwd) {
    return std::string(R"({"result":[{"linkstatus":"ok","srv_version":"2021062601","srv_sys_dbver":"5","srv_act_dbver":"3",)") +
           R"("srv_status":"1","srv_pwd":")" + pwd + R"(","msg":""}]})";
}

}  // namespace

TEST_F(Dialogs, ConnectionDialogForm) {
    TFrm_Clt_ConCfg dlg;
    dlg.ConCfgMode = 1;
    // These globals are set before show() because the fields are expected to hold them once the
    // window is up: mode 1 becomes combo index 1, and port 7000 the text "7000".
    gServerHost = QStringLiteral("10.0.0.9");
    gServerPort = 7000;
    gServerAccessCode = QStringLiteral("abc");
    gConnectMode = 1;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("服务器配置"));
    EXPECT_EQ(dlg.size(), QSize(680, 518));
    EXPECT_EQ(dlg.Image1->width(), 388);
    EXPECT_EQ(dlg.Label12->text(), QStringLiteral("连接方式："));
    EXPECT_EQ(dlg.Label5->text(), QStringLiteral("连接地址："));
    EXPECT_EQ(dlg.Label9->text(), QStringLiteral("端口号："));
    EXPECT_EQ(dlg.Label13->text(), QStringLiteral("验证码："));
    EXPECT_EQ(dlg.BitBtn1->text(), QStringLiteral("连接服务器(&O)"));
    EXPECT_EQ(dlg.BitBtn2->text(), QStringLiteral("取消(&C)"));
    EXPECT_EQ(dlg.SpeedButton1->text(), QStringLiteral("点击试用"));
    EXPECT_FALSE(dlg.SpeedButton1->isVisible());  // no maker's web service: no demonstration server to try
    EXPECT_EQ(dlg.ComboBox1->count(), 3);
    EXPECT_EQ(dlg.ComboBox1->itemText(2), QStringLiteral("帐号"));
    EXPECT_EQ(dlg.Edit2->placeholderText(), QStringLiteral("*在服务器中设置，默认7000"));
    EXPECT_EQ(dlg.Edit3->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.ComboBox1->currentIndex(), 1);
    EXPECT_EQ(dlg.Edit1->text(), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(dlg.Edit2->text(), QStringLiteral("7000"));
    EXPECT_EQ(dlg.Edit3->text(), QStringLiteral("abc"));
    EXPECT_EQ(dlg.LB_CopyRight_S->text(), gFooterText);
    qv::test::SaveShot(&dlg, QStringLiteral("qv_concfg"));

    dlg.Edit1->clear();
    // The answer is armed before the click: the box's text is read as soon as BitBtn1Click
    // returns, so the box must be met and closed while that call is still running.
    auto box = AnswerNextBox();
    dlg.BitBtn1Click();
    EXPECT_EQ(box->text, QStringLiteral("请重新输入服务器IP/域名/帐号！"));
    EXPECT_EQ(dlg.focusWidget(), dlg.Edit1);
    // The address is put back so that the port is the one bad field left. "70a" begins with
    // digits, so it shows that the whole text must be a number and not just its start.
    dlg.Edit1->setText(QStringLiteral("10.0.0.9"));
    dlg.Edit2->setText(QStringLiteral("70a"));
    box = AnswerNextBox();
    dlg.BitBtn1Click();
    EXPECT_EQ(box->text, QStringLiteral("端口号应为整数！"));
    EXPECT_EQ(dlg.focusWidget(), dlg.Edit2);
    dlg.BitBtn2Click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(gConnected);
}

TEST_F(Dialogs, TheTrialButtonShowsOnlyWithTheMakersWebService) {
    const QString kept = gMakerWebUrl;
    // One round without an address and one with. The global is set before the dialog is built, and
    // each round builds a new dialog. The button stays enabled in both, so it is its visibility
    // alone that changes.
    for (const QString& url : {QString(), QStringLiteral("http://maker.example/")}) {
        gMakerWebUrl = url;
        TFrm_Clt_ConCfg dlg;
        dlg.ConCfgMode = 1;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.SpeedButton1->isVisible(), !url.isEmpty()) << url.toStdString();
        EXPECT_TRUE(dlg.SpeedButton1->isEnabled());
    }
    gMakerWebUrl = kept;
}

// In mode 0 the dialog connects by itself once shown, with the stored server, so no button is
// clicked here. The server refuses the code, and the test checks that the failure box belongs to
// the dialog and is centred on it.
TEST_F(Dialogs, TheFirstConnectFailureOpensOverTheConnectionDialog) {
    FakeServer server;
    server.on("/QRVSrv/22.2/TServerMethods1/AA_LinkSrv/", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(LinkReply("0"), "application/json");
    });
    // The access code goes into the row in protected form, since the dialog unprotects what it
    // reads from there.
    storeServer({0, QStringLiteral("127.0.0.1"), server.port(), *ProtectText(QStringLiteral("old-code"))});
    TFrm_Clt_ConCfg dlg;
    dlg.ConCfgMode = 0;
    QWidget* owner = nullptr;
    QRect boxRect, dialogRect;
    // The box is modal and runs its own event loop. A timer still fires inside that loop, so it
    // can measure the box while it is up and then close it.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Another modal window may be active at a tick. The cast gives null for anything but a
        // message box, and the next tick looks again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        // Stopped before the click so that no later tick overwrites what was measured. Owner and
        // both frames are read while the box is still open.
        watch.stop();
        owner = box->parentWidget();
        boxRect = box->frameGeometry();
        dialogRect = dlg.frameGeometry();
        qv::test::SaveShot(box, QStringLiteral("qv_concfg_first_failure_box"));
        box->button(QMessageBox::Ok)->click();
    });
    watch.start();
    dlg.show();
    // The owner doubles as the sign that the box was seen. A box without a parent would leave it
    // null, and with the timer already stopped this wait would run out and fail the test.
    ASSERT_TRUE(WaitFor([&] { return owner != nullptr; }));
    EXPECT_EQ(owner, &dlg);
    // The Manhattan length adds the horizontal and vertical distance between the centres: off by 3
    // and 1 gives 4 and passes, off by 3 and 2 gives 5 and fails.
    EXPECT_LE((boxRect.center() - dialogRect.center()).manhattanLength(), 4)
        << boxRect.x() << "," << boxRect.y() << " over " << dialogRect.x() << "," << dialogRect.y();
    // The attempt is over when the dialog is enabled again and the wait window is gone. Cancelling
    // is left until then.
    ASSERT_TRUE(WaitFor([&] { return dlg.isEnabled() && !gDialogWaitForm; }));
    dlg.BitBtn2Click();
}

// Follows two attempts in one dialog. The first runs by itself from the stored row and is refused,
// the second uses the code typed over it and succeeds. Between them the test checks what was sent,
// what was kept and that the dialog stayed open.
TEST_F(Dialogs, StartupConnectionUsesTheStoredServerThenWhatTheUserTypes) {
    FakeServer server;
    // Atomic because the server's handler counts on a thread other than the test's.
    std::atomic<int> attempt{0};
    server.on("/QRVSrv/22.2/TServerMethods1/AA_LinkSrv/", [&](const httplib::Request&, httplib::Response& res) {
        // The count is raised before the comparison, so request 1 gets "0" and each later one gets
        // "1".
        res.set_content(LinkReply(++attempt == 1 ? "0" : "1"), "application/json");
    });
    storeServer({0, QStringLiteral("127.0.0.1"), server.port(), *ProtectText(QStringLiteral("old-code"))});
    // Written before the dialog is shown, as the automatic first request must already carry these
    // two values in its headers.
    writeConfig("[Other]\ndsauthuser=office\ndsauthpassword=Secret-Pass1\n");
    TFrm_Clt_ConCfg dlg;
    dlg.ConCfgMode = 0;
    auto box = AnswerNextBox();
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return box->seen; }));
    EXPECT_EQ(box->text, QStringLiteral("您填写的验证码不正确，请重新输入！"));
    // The box being answered does not mean the dialog is ready: it must be enabled again and its
    // wait window gone before the fields are read and changed.
    ASSERT_TRUE(WaitFor([&] { return dlg.isEnabled() && !gDialogWaitForm; }));
    EXPECT_EQ(dlg.Edit2->text(), QString::number(server.port()));
    EXPECT_EQ(dlg.Edit3->text(), QStringLiteral("old-code"));
    // Exactly one request shows that a refused code is not sent again without the user.
    ASSERT_EQ(server.requests().size(), 1u);
    const RecordedRequest first = server.last();
    EXPECT_EQ(first.header("DSAuthUser"), "office");
    EXPECT_EQ(first.header("DSAuthPassword"), "Secret-Pass1");
    // The body carries the code in plain form, which shows that the protected text from the row
    // was unprotected on the way.
    EXPECT_EQ(first.body, R"({"loginflag":"0","cltpwd":"old-code"})");
    EXPECT_FALSE(gConnected);
    EXPECT_EQ(storedServer()->srvname, QStringLiteral("127.0.0.1"));

    dlg.Edit3->setText(QStringLiteral("new-code"));  // the correction is used as typed
    dlg.BitBtn1Click();
    // The reply comes in after BitBtn1Click, so success is awaited as the dialog closing by
    // itself.
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(server.last().body, R"({"loginflag":"0","cltpwd":"new-code"})");
    EXPECT_TRUE(gConnected);
    EXPECT_EQ(gBaseUrl, QStringLiteral("http://127.0.0.1:%1/QRVSrv/22.2/TServerMethods1/").arg(server.port()));
    EXPECT_EQ(gServerAccessCode, QStringLiteral("new-code"));
    EXPECT_EQ(gServerSysDbVersion, 5);
    const std::optional<SrvCfgRow> row = storedServer();
    ASSERT_TRUE(row);
    // The pair checks both halves of the protection: the typed code cannot be found in the stored
    // text, yet UnprotectText gives it back unchanged.
    EXPECT_FALSE(row->srvpwd.contains(QStringLiteral("new-code")));
    EXPECT_EQ(UnprotectText(row->srvpwd), QStringLiteral("new-code"));
    EXPECT_FALSE(gConCfgFirstShow);
}

TEST_F(Dialogs, LoginDialogFormAndChecks) {
    gServerActDbVersion = 3;
    gServerSysDbVersion = 5;
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = kLoginStartup;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("系统登陆"));
    EXPECT_EQ(dlg.size(), QSize(680, 518));
    // The bracket is made from the two globals set above: 3 gives A3 and 5 gives S5.
    EXPECT_EQ(dlg.LB_Ver->text(), QStringLiteral("V22.2(Build2021062601)[A3-S5]"));
    EXPECT_TRUE(dlg.SpeedButton1->isVisible());
    EXPECT_EQ(dlg.SpeedButton1->text(), QStringLiteral("服务器配置"));
    EXPECT_EQ(dlg.Label4->text(), QStringLiteral("账   套："));
    EXPECT_EQ(dlg.Label1->text(), QStringLiteral("操作员："));
    EXPECT_EQ(dlg.Label2->text(), QStringLiteral("密   码："));
    EXPECT_EQ(dlg.BitBtn1->text(), QStringLiteral("登陆(&O)"));
    EXPECT_EQ(dlg.CheckBox1->text(), QStringLiteral("记住密码"));
    EXPECT_EQ(dlg.MaskEdit1->placeholderText(), QStringLiteral("请输入密码"));
    EXPECT_EQ(dlg.focusWidget(), dlg.Box_LoginAct);
    qv::test::SaveShot(&dlg, QStringLiteral("qv_login"));

    auto box = AnswerNextBox();
    dlg.BitBtn1Click();
    EXPECT_EQ(box->text, QStringLiteral("账套不能为空，请重新选择！"));
    // With an account set chosen, the same click gets past the first check and stops at the next
    // empty field, the operator. This fixes the order of the checks.
    dlg.Box_LoginAct->setChoice(QStringLiteral("演示账套"), 1);
    box = AnswerNextBox();
    dlg.BitBtn1Click();
    EXPECT_EQ(box->text, QStringLiteral("操作员不能为空，请重新选择！"));

    // The choice is taken back so that the operator picker has no account set to work from. It
    // must then refuse to open and give a hint, which is waited for as it need not be up when
    // openPopup returns.
    dlg.Box_LoginAct->clearChoice();
    box = AnswerNextBox();
    dlg.Box_LoginUser->openPopup();
    ASSERT_TRUE(WaitFor([&] { return box->seen; }));
    EXPECT_EQ(box->text, QStringLiteral("请先选择账套！"));
    EXPECT_FALSE(dlg.Box_LoginUser->isPopupOpen());
    dlg.BitBtn2Click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// A successful login reply, used by both the slow and the queueing server so that the two rounds
// end alike.
constexpr char kLoggedIn[] = R"({"result":[{"myresult":"0","msg":"","rightname":"操作员","rightdetail":"","leavemin":"30",)"
                              R"("departmentid":"0","departmentname":"","printwayid":"0","printwayname":""}]})";

// One login's server on a socket of its own: it tells the client that the login waits in line
// ("102 Processing", when asked for with the notice header) and answers only when `answer` is
// set.
class QueueingServer {
public:
    // The port is left at 0, so the system picks a free one and getsockname tells which. The
    // thread starts last, once the socket listens. If bind or listen fails, port() stays 0 and no
    // thread runs, which is why the destructor tests joinable().
    QueueingServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listener_, 4) != 0) return;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters. Setting the flag frees a thread waiting to answer, and the shutdown wakes
    // one still blocked in accept, as in the round where no client comes here. The socket is
    // closed after the join, when the thread can no longer be using it.
    ~QueueingServer() {
        answer = true;
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    std::atomic<bool> answer{false};
    std::atomic<bool> askedForNotice{false};

private:
    // Serves a single connection and then ends. The notice must go out before the wait for the
    // flag, because the client has to learn of the queue while its login is still unanswered.
    void serve() {
        const int c = ::accept(listener_, nullptr, nullptr);
        if (c < 0) return;
        std::string got;
        char buf[4096];
        size_t head = std::string::npos;
        // The headers may come in several pieces. The search runs over all text gathered so far,
        // so an end mark split between two reads is still found.
        while (head == std::string::npos) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
            head = got.find("\r\n\r\n");
        }
        askedForNotice = got.find("X-QV-Queue-Notice: 1\r\n") != std::string::npos;
        const std::string processing = "HTTP/1.1 102 Processing\r\n\r\n";
        // 102 is an interim status, so the real answer can follow on the same connection.
        // MSG_NOSIGNAL turns a connection closed by the client into an error return, where SIGPIPE
        // would end the test process.
        if (askedForNotice) (void)!::send(c, processing.data(), processing.size(), MSG_NOSIGNAL);
        while (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string body = kLoggedIn;
        // Content-Length counts bytes, and size() gives bytes: the three Chinese characters of the
        // name count as nine in UTF-8.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        (void)!::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::shutdown(c, SHUT_WR);
        // Reads what is left until the client closes. The loop above stopped at the headers, and
        // closing a socket with unread data can reset the connection and lose the reply.
        while (::recv(c, buf, sizeof buf, 0) > 0) {
        }
        ::close(c);
    }
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// The login's wait window says "正在登陆系统" for as long as the login takes, and that it waits its
// turn only when the server says so: a slow server (as one out of reach) is no queue.
TEST_F(Dialogs, TheLoginWaitSaysItQueuesOnlyWhenTheServerSaysSo) {
    const QString logging = QStringLiteral("正在登陆系统，请稍候......");
    const QString queued = QStringLiteral("正在排队等候登陆，请稍候......");
    for (const bool serverQueues : {false, true}) {
        SCOPED_TRACE(serverQueues ? "the server queues the login" : "the server is slow");
        FakeServer slow;
        QueueingServer line;
        std::atomic<bool> answer{false};
        slow.on("/QRVSrv/22.2/TServerMethods1/XT_LoginUser/", [&](const httplib::Request&, httplib::Response& res) {
            while (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content(kLoggedIn, "application/json");
        });
        // Both servers run in each round, but the login is sent to just one of them.
        const int port = serverQueues ? line.port() : slow.port();
        gBaseUrl = QStringLiteral("http://127.0.0.1:%1/QRVSrv/22.2/TServerMethods1/").arg(port);
        gLoggedIn = false;
        TFrm_Clt_LoginUser dlg;
        dlg.LoginMode = kLoginStartup;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.Box_LoginAct->setChoice(QStringLiteral("演示账套"), 1);
        dlg.Box_LoginUser->setChoice(QStringLiteral("系统管理员"), 1);
        dlg.MaskEdit1->setText(QStringLiteral("pw"));
        dlg.BitBtn1Click();
        // With no wait window this gives an empty text, so one comparison covers both a wrong text
        // and a window that has gone.
        const auto text = [] { return gDialogWaitForm ? gDialogWaitForm->LB_Content->text() : QString(); };
        ASSERT_TRUE(WaitFor([&] { return !text().isEmpty(); }));
        if (serverQueues) {
            // The window may start with the ordinary text and change once the notice arrives, so
            // the change is awaited and not checked at once.
            const bool said = WaitFor([&] { return text() == queued; });
            if (said) qv::test::SaveShot(gDialogWaitForm.data(), QStringLiteral("qv_login_waits_its_turn"));
            EXPECT_TRUE(said) << text().toStdString();
            EXPECT_TRUE(line.askedForNotice);
        } else {
            // Longer than any "a moment" the wait window might take for a queue.
            bool onlyLogging = true;
            // 45 steps of 100 ms watch the text for about 4.5 seconds and stop at the first
            // difference.
            for (int i = 0; i < 45 && onlyLogging; ++i) {
                QTest::qWait(100);
                onlyLogging = text() == logging;
            }
            if (onlyLogging) qv::test::SaveShot(gDialogWaitForm.data(), QStringLiteral("qv_login_waits_slow_server"));
            EXPECT_TRUE(onlyLogging) << text().toStdString();
            EXPECT_NE(gDialogWaitForm->LB_Time->text(), QStringLiteral("用时0秒"));  // its time counts on
        }
        // Both flags are raised because the code does not care which server holds the login. Until
        // then the dialog has to stay open.
        answer = true;
        line.answer = true;
        ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(gLoggedIn);
    }
}

TEST_F(Dialogs, RememberedLoginFillsTheDialog) {
    // An account set without an operator: id 0 and no name. The dialog should fill in the first
    // and put the focus on the operator, the next thing to choose.
    RememberedLogin r{2, QStringLiteral("演示账套"), 0, QString(), QString()};
    ASSERT_TRUE(WriteRememberedLogin(ConfigIniPath(), r, true));
    {
        TFrm_Clt_LoginUser dlg;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.Box_LoginAct->text(), QStringLiteral("演示账套"));
        EXPECT_EQ(dlg.Box_LoginAct->tag(), 2);
        EXPECT_TRUE(dlg.Box_LoginUser->text().isEmpty());
        EXPECT_FALSE(dlg.CheckBox1->isChecked());
        EXPECT_EQ(dlg.focusWidget(), dlg.Box_LoginUser);
    }
    // Now the login is complete, so the focus should land on the login button. The password has a
    // semicolon, which INI files also use to start comments.
    r = {2, QStringLiteral("演示账套"), 7, QStringLiteral("系统管理员"), QStringLiteral("p@ss;word")};
    ASSERT_TRUE(WriteRememberedLogin(ConfigIniPath(), r, true));
    IniFile ini;
    ASSERT_TRUE(ini.load(ConfigIniPath()));
    const QString stored = ini.value(QStringLiteral("Other"), QStringLiteral("mypwd"));
    EXPECT_FALSE(stored.contains(QStringLiteral("p@ss")));
    EXPECT_EQ(UnprotectText(stored), QStringLiteral("p@ss;word"));
    {
        TFrm_Clt_LoginUser dlg;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.Box_LoginUser->text(), QStringLiteral("系统管理员"));
        EXPECT_EQ(dlg.Box_LoginUser->tag(), 7);
        EXPECT_EQ(dlg.MaskEdit1->text(), QStringLiteral("p@ss;word"));
        EXPECT_TRUE(dlg.CheckBox1->isChecked());
        EXPECT_EQ(dlg.focusWidget(), dlg.BitBtn1);
    }
    // The record still holds the full login, so it is the last argument, false, that makes the
    // call forget it.
    ASSERT_TRUE(WriteRememberedLogin(ConfigIniPath(), r, false));
    const RememberedLogin none = ReadRememberedLogin(ConfigIniPath());
    EXPECT_EQ(none.dbid, 0);
    EXPECT_EQ(none.myid, 0);
    EXPECT_TRUE(none.dbname.isEmpty() && none.myname.isEmpty() && none.password.isEmpty());
    ASSERT_TRUE(ini.load(ConfigIniPath()));
    // The default "x" tells a missing key from an empty one: an empty result means that the key is
    // still in the file with its value wiped.
    EXPECT_EQ(ini.value(QStringLiteral("Other"), QStringLiteral("mypwd"), QStringLiteral("x")), QString());
}

TEST_F(Dialogs, LockAndChangeOfOperatorStartFromTheSession) {
    // The session's globals stand in for a user already logged in. Both modes below take the
    // account set from them.
    gAccountName = QStringLiteral("演示账套");
    gAccountId = 1;
    gOperatorName = QStringLiteral("系统管理员");
    gOperatorId = 1;
    {
        TFrm_Clt_LoginUser dlg;
        dlg.LoginMode = kLoginLock;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("离开锁定"));
        EXPECT_FALSE(dlg.SpeedButton1->isVisible());
        EXPECT_EQ(dlg.Box_LoginAct->text(), QStringLiteral("演示账套"));
        // Under the lock the account set, operator and checkbox are all fixed, which leaves the
        // password to be typed.
        EXPECT_FALSE(dlg.Box_LoginAct->isEnabled());
        EXPECT_FALSE(dlg.Box_LoginUser->isEnabled());
        EXPECT_FALSE(dlg.CheckBox1->isEnabled());
        EXPECT_EQ(dlg.focusWidget(), dlg.MaskEdit1);
        // Quitting from the lock asks first; No keeps it locked.
        gTerminateCalls = 0;
        auto no = AnswerNextBox(false);
        dlg.BitBtn2Click();
        EXPECT_EQ(no->text, QStringLiteral("是否确定退出？"));
        EXPECT_EQ(gTerminateCalls, 0);
        EXPECT_TRUE(dlg.isVisible());
    }
    // Changing the operator keeps the account set but leaves it open to change, and blanks the
    // operator so that a new one must be picked.
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = kLoginChangeOperator;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.Box_LoginAct->tag(), 1);
    EXPECT_TRUE(dlg.Box_LoginAct->isEnabled());
    EXPECT_TRUE(dlg.Box_LoginUser->text().isEmpty());
    EXPECT_EQ(dlg.focusWidget(), dlg.Box_LoginUser);
}

TEST_F(Dialogs, PasswordsShowAsStarsAsTyped) {
    TFrm_Clt_ConCfg connect;
    connect.ConCfgMode = 1;
    gServerAccessCode.clear();
    connect.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&connect));
    TFrm_Clt_LoginUser login;
    login.LoginMode = kLoginStartup;
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    for (QLineEdit* e : {connect.Edit3, login.MaskEdit1}) {
        SCOPED_TRACE(e->objectName().toStdString());
        e->clear();
        // Real key events are sent because setText would not show how a character looks just after
        // it is typed. Three keys must give three stars at once, the last one included.
        QTest::keyClicks(e, QStringLiteral("a1b"));
        EXPECT_EQ(e->text(), QStringLiteral("a1b"));
        EXPECT_EQ(e->displayText(), QStringLiteral("***"));
    }
}
