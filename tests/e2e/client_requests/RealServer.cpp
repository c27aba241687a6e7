/*
 * Runs the server binary as a child process, waits until it answers and logs the client in to it
 * as admin. The constructor picks the port, starts the process and polls it, so callers check
 * started() before login(). login() works in three requests: the account list gives the account
 * id, that id gives the operator list, and both ids go into the login. The result is left in the
 * client's global session variables.
 */
#include "RealServer.h"

#include <signal.h>

#include <QThread>

#include "FakeServer.h"
#include "Globals.h"
#include "MemTable.h"
#include "Requests.h"
#include "TextUtils.h"

using namespace qv;

RealServer::RealServer() {
    // Chosen before the start because the command line and the client's base URL both need it.
    port_ = ClosedPort();
    // Error output joins standard output here, so log() returns both.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral(QV_SERVER_BINARY),
                   {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port_), QStringLiteral("--data"),
                    data_.path(), QStringLiteral("--admin-password"), QString::fromLatin1(kAdminPassword)});
    if (!process_.waitForStarted(10000)) return;
    // Ready once it answers a request.
    gBaseUrl = BuildBaseUrl(QStringLiteral("127.0.0.1"), port_);
    HttpClient http(2000, 500);
    // At most 200 tries with 50 ms after each miss, so about 10 s of pauses plus the requests' own
    // time. If none is answered, started_ stays false and no exception is thrown.
    for (int i = 0; i < 200 && !started_; ++i) {
        RequestBody b;
        b.add("loginflag", "0").add("accountid", 0).add("opid", 0).add("loadflag", 0).add("condition",
                                                                                          "a.useflag=0 and  1=1");
        if (PostRequest(http, QStringLiteral("AA_GetLoginData/"), b)) started_ = true;
        else QThread::msleep(50);
    }
}

RealServer::~RealServer() {
    // A process held by SIGSTOP does not act on SIGTERM until it is continued, so without this
    // terminate() would just run out its 5 s.
    pause(false);
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(2000);
}

// readAll() is not const and consumes what it returns: a second call gives only the output since
// the first.
QString RealServer::log() const { return QString::fromUtf8(const_cast<QProcess&>(process_).readAll()); }

void RealServer::pause(bool on) {
    // processId() is 0 when nothing runs, and kill(0, ...) would signal the test's own process
    // group.
    if (process_.state() == QProcess::Running) ::kill(static_cast<pid_t>(process_.processId()), on ? SIGSTOP : SIGCONT);
}

QString RealServer::login() {
    UseServer(QStringLiteral("127.0.0.1"), port_);
    HttpClient http;
    MemTable list;
    RequestBody accounts;
    accounts.add("loginflag", "0").add("accountid", 0).add("opid", 0).add("loadflag", 0).add("condition",
                                                                                             "a.useflag=0 and  1=1");
    auto r = PostRequest(http, QStringLiteral("AA_GetLoginData/"), accounts);
    if (!r || !LoadDatacontent(*r, "datacontent", list)) return QStringLiteral("没有账套列表");
    int account = 0;
    for (int i = 0; i < list.recordCount(); ++i)
        if (list.textAt(i, list.fieldIndex("accountname")) == "演示账套")
            account = static_cast<int>(std::get<int64_t>(list.valueAt(i, list.fieldIndex("sysinfoid"))));
    if (!account) return QStringLiteral("没有演示账套");
    RequestBody ops;
    ops.add("loginflag", "0").add("accountid", account).add("opid", 0).add("loadflag", 1).add("condition",
                                                                                              "a.loginflag_p=1 and  1=1");
    r = PostRequest(http, QStringLiteral("AA_GetLoginData/"), ops);
    if (!r || !LoadDatacontent(*r, "datacontent", list)) return QStringLiteral("没有操作员列表");
    int op = 0;
    for (int i = 0; i < list.recordCount(); ++i)
        if (list.textAt(i, list.fieldIndex("tablecode")) == "admin")
            op = static_cast<int>(std::get<int64_t>(list.valueAt(i, list.fieldIndex("staffid"))));
    if (!op) return QStringLiteral("没有操作员admin");
    gClientGuid = NewGuidString();
    RequestBody login;
    login.add("loginflag", "0")
        .add("accountid", account)
        .add("loginguid", gClientGuid)
        .add("loginstatus", "1")
        .add("oldopid", op)
        .add("newopid", op)
        .add("pwd", kAdminPassword)
        .add("loginclt", QStringLiteral("127.0.0.1:%1").arg(port_))
        .add("loginmachine", QStringLiteral("PC@e2e"));
    r = PostRequest(http, QStringLiteral("XT_LoginUser/"), login);
    if (!r) return QStringLiteral("登陆无回应");
    const auto result = ResultInt(*r, "myresult");
    if (!result || *result > 0) return ResultText(*r, "msg").value_or(QStringLiteral("登陆失败"));
    gAccountId = account;
    gOperatorId = op;
    gLoggedIn = true;
    return {};
}
