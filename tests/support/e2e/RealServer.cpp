/*
 * Runs a real server process for a test, logs the client in to it over HTTP, and reads or changes
 * its data by opening its database files directly with the server's own storage classes. The
 * demonstration account set's id is looked up on first need and kept, and both the logins and the
 * file helpers rely on it. A login leaves its result in the client's session globals, which the
 * destructor clears in part. Most helpers report failure through their return value, some with a
 * test failure besides.
 */
#include "tests/support/e2e/RealServer.h"

#include <csignal>
#include <fstream>

#include "server/storage/Backup.h"
#include "server/storage/Database.h"
#include "client/core/session/Globals.h"
#include "client/core/http/HttpClient.h"
#include "common/MemTable.h"
#include "server/storage/PasswordHash.h"
#include "client/core/requests/Requests.h"
#include "client/core/text/TextUtils.h"
#include "client/shell/startup/LoginLogic.h"

namespace qv::test {

std::unique_ptr<ServerProcess> StartServer(const std::vector<std::string>& settings) {
    std::vector<std::string> args = {"--admin-password", kAdminPassword};
    std::string config;
    if (!settings.empty()) {
        // Numbers the configuration files, so that servers started by one test process do not
        // share a path.
        static int serial = 0;
        const std::string path = NewTempPath("qv-e2e-cfg").string() + "-" + std::to_string(++serial) + ".conf";
        // The stream closes at the end of this block, so the settings are on disk before the
        // server process starts and reads them.
        std::ofstream out(path);
        for (const std::string& s : settings) out << s << "\n";
        args.push_back("--config");
        args.push_back(path);
        config = path;
    }
    auto server = std::make_unique<ServerProcess>(args);
    if (!config.empty()) server->ownFile(config);
    return server;
}

namespace {

// Anything but an integer, such as a null or a text, gives 0, which the callers treat as "not
// found".
int KeyOf(const MemTable& t, int row, const char* field) {
    const Value& v = t.valueAt(row, t.fieldIndex(field));
    return std::holds_alternative<int64_t>(v) ? static_cast<int>(std::get<int64_t>(v)) : 0;
}

// The login list of one kind: account sets (account 0) or the operators of one set.
bool LoadLoginList(HttpClient& http, int account, MemTable& list) {
    // The account id also picks the kind of list: 0 asks for the account sets in use, any other id
    // for that set's operators with desktop login.
    RequestBody b;
    b.add("loginflag", "0").add("accountid", account).add("opid", 0).add("loadflag", account ? 1 : 0);
    b.add("condition", account ? "a.loginflag_p=1 and  1=1" : "a.useflag=0 and  1=1");
    const auto r = PostRequest(http, QStringLiteral("AA_GetLoginData/"), b);
    return r && LoadDatacontent(*r, "datacontent", list);
}

// Finds "演示账套" once; empty on success, else what went wrong.
QString FindAccount(HttpClient& http, int& accountId) {
    // An id found earlier is kept without a request. After a failure it is still 0, so the next
    // call asks again.
    if (accountId) return {};
    MemTable list;
    if (!LoadLoginList(http, 0, list)) return QStringLiteral("没有账套列表");
    for (int i = 0; i < list.recordCount(); ++i)
        if (list.textAt(i, list.fieldIndex("accountname")) == "演示账套") accountId = KeyOf(list, i, "sysinfoid");
    return accountId ? QString() : QStringLiteral("没有演示账套");
}

// The login as the login dialog sends it.
QString PostLogin(HttpClient& http, int accountId, int staffId, const QString& password, int port) {
    gLoginClient = QStringLiteral("127.0.0.1:%1").arg(port);
    gLoginMachine = QStringLiteral("PC@e2e");
    LoginRequest request;
    request.mode = kLoginStartup;
    request.accountId = accountId;
    request.operatorId = staffId;
    request.password = password;
    // Qualified to reach the client's own function and not this helper of the same name.
    const LoginOutcome outcome = qv::PostLogin(http, request);
    // An empty string means success to the callers, so a refusal without a message gets a text of
    // its own. The account and operator globals change only after a successful login.
    if (!outcome.loggedIn) return outcome.message.isEmpty() ? QStringLiteral("登陆失败") : outcome.message;
    gAccountId = accountId;
    gOperatorId = staffId;
    return {};
}

}  // namespace

RealServer::RealServer() : process_(StartServer()) {
    // A server that failed to start leaves the client's globals untouched; the caller has to check
    // running().
    if (!process_->running()) return;
    UseServer(QStringLiteral("127.0.0.1"), process_->port());
    gClientGuid = NewGuidString();
}

RealServer::~RealServer() {
    // The process ends first; then the address and login state are cleared, so that a later test
    // in this process does not begin with a dead server's session.
    process_.reset();
    gBaseUrl.clear();
    gLoggedIn = false;
    SetSessionServer("", 0);
}

void RealServer::kill() {
    // The check matters: kill() with pid 0 or a negative pid signals whole groups of processes.
    // SIGKILL gives the server no chance to finish or tidy up.
    if (process_->pid() > 0) ::kill(process_->pid(), SIGKILL);
    process_->waitForExit(20);
}

// The reason for a failed look-up is dropped here; the caller sees 0.
int RealServer::accountId() {
    if (!accountId_ && running()) {
        HttpClient http;
        FindAccount(http, accountId_);
    }
    return accountId_;
}

QString RealServer::login(int staffId, const QString& password) {
    if (!running()) return QStringLiteral("服务器未启动");
    HttpClient http;
    const QString failed = FindAccount(http, accountId_);
    return failed.isEmpty() ? PostLogin(http, accountId_, staffId, password, port()) : failed;
}

// Finds the operator's id by his code in the list the login dialog would load, then logs in with
// it. Unlike login(), it also sets gOperatorName. The result is empty on success, else the reason.
QString RealServer::loginAs(const QString& tablecode, const QString& password) {
    if (!running()) return QStringLiteral("服务器未启动");
    HttpClient http;
    QString failed = FindAccount(http, accountId_);
    if (!failed.isEmpty()) return failed;
    MemTable list;
    if (!LoadLoginList(http, accountId_, list)) return QStringLiteral("没有操作员列表");
    int op = 0;
    QString name;
    for (int i = 0; i < list.recordCount(); ++i)
        if (QString::fromStdString(list.textAt(i, list.fieldIndex("tablecode"))) == tablecode) {
            op = KeyOf(list, i, "staffid");
            name = QString::fromStdString(list.textAt(i, list.fieldIndex("name")));
        }
    if (!op) return QStringLiteral("没有操作员") + tablecode;
    failed = PostLogin(http, accountId_, op, password, port());
    if (failed.isEmpty()) gOperatorName = name;
    return failed;
}

// The name is built from the id, so 3 gives accounts/act_3.db. The first call may send a request
// to learn that id. Sets made by copyAccountSet are named differently and are reached through
// execIn.
std::filesystem::path RealServer::accountFile() {
    return dataDir() / "accounts" / ("act_" + std::to_string(accountId()) + ".db");
}

// Opens a connection for this call alone and drops it on return. An empty result means success,
// otherwise it is the error's text.
std::string RealServer::exec(const std::string& sql) {
    server::Connection c;
    const Status opened = server::Connection::Open(accountFile(), false, &c);
    if (!opened.ok()) return opened.message();
    const Status done = c.exec(sql);
    return done.ok() ? std::string() : done.message();
}

int64_t RealServer::insert(const std::string& sql) {
    server::Connection c;
    if (!server::Connection::Open(accountFile(), false, &c).ok()) return 0;
    if (!c.exec(sql).ok()) return 0;
    // The last id belongs to the connection that did the insert, so it is read before that
    // connection closes. 0 stands for a failure.
    return c.lastInsertId();
}

// Gives the first column of the first row as text. The words "NO FILE", "NO ROW" and "NULL" keep
// these cases apart from an empty text and show up readably in a failed comparison.
std::string RealServer::scalar(const std::string& sql) {
    server::Connection c;
    const Status opened = server::Connection::Open(accountFile(), false, &c);
    EXPECT_TRUE(opened.ok()) << opened.message();
    if (!opened.ok()) return "NO FILE";
    server::Stmt s(c, sql);
    EXPECT_TRUE(s.ok()) << s.error();
    if (!s.step()) return "NO ROW";
    return s.isNull(0) ? "NULL" : s.text(0);
}

// Stores the operator and then one row for each right; returns the new id, or 0 with a test
// failure. Without desktopLogin, loginflag_p is 0 and the operator falls outside the list that
// loginAs asks for.
int RealServer::addStaff(const NewStaff& staff) {
    server::Connection c;
    const Status opened = server::Connection::Open(accountFile(), false, &c);
    EXPECT_TRUE(opened.ok()) << opened.message();
    if (!opened.ok()) return 0;
    server::Stmt s(c, "INSERT INTO aa_staff(name, namecode, tablecode, useflag, loginflag_p, loginflag_m, gly_flag, "
                      "departmentid, pwd) VALUES(?, ?, ?, 0, ?, 0, ?, ?, ?)");
    s.bind(1, staff.name).bind(2, staff.nameCode).bind(3, staff.code);
    s.bind(4, staff.desktopLogin ? 1 : 0).bind(5, staff.administrator ? 1 : 0);
    // A department id of 0 or less means no department and is stored as NULL.
    if (staff.departmentId > 0) s.bind(6, staff.departmentId);
    else s.bindNull(6);
    s.bind(7, server::HashPassword(staff.password));
    const Status added = s.run();
    EXPECT_TRUE(added.ok()) << added.message();
    if (!added.ok()) return 0;
    // Read before the rights are inserted, since each of those inserts may change the connection's
    // last id.
    const int id = static_cast<int>(c.lastInsertId());
    for (const std::string& r : staff.rights) {
        server::Stmt a(c, "INSERT INTO xt_authoritydetail(staffid, tablecode) VALUES(?, ?)");
        a.bind(1, id).bind(2, r);
        const Status granted = a.run();
        EXPECT_TRUE(granted.ok()) << granted.message();
        if (!granted.ok()) return 0;
    }
    return id;
}

// Copies the demonstration set's file under a new name and lists it in system.db, returning the
// new set's id or 0. The counter is shared by all servers of the process, so file names do not
// repeat: copy_1.db, copy_2.db.
int RealServer::copyAccountSet(const std::string& name) {
    static int copies = 0;
    const std::string file = "accounts/copy_" + std::to_string(++copies) + ".db";
    {
        server::Connection source;
        const Status opened = server::Connection::Open(accountFile(), false, &source);
        EXPECT_TRUE(opened.ok()) << opened.message();
        if (!opened.ok()) return 0;
        const Status copied = server::BackupDatabase(source, dataDir() / file);
        EXPECT_TRUE(copied.ok()) << copied.message();
        if (!copied.ok()) return 0;
    }
    // Listed only once its file is whole: the server opens an account set's file when it is asked for.
    server::Connection sys;
    const Status opened = server::Connection::Open(dataDir() / "system.db", false, &sys);
    EXPECT_TRUE(opened.ok()) << opened.message();
    if (!opened.ok()) return 0;
    server::Stmt s(sys, "INSERT INTO xt_sysinfo(accountname, useflag, dbfile, createdate, remark) "
                        "VALUES(?, 0, ?, '2026-01-01 08:00:00', '')");
    // The path is stored relative to the data folder, and execIn joins it to that folder again.
    s.bind(1, name).bind(2, file);
    const Status added = s.run();
    EXPECT_TRUE(added.ok()) << added.message();
    return added.ok() ? static_cast<int>(sys.lastInsertId()) : 0;
}

// Runs SQL in any listed account set. The file's name comes from system.db and is not built from
// the id, so copies are found as well; that connection is closed before the set's own file is
// opened.
std::string RealServer::execIn(int accountId, const std::string& sql) {
    std::string file;
    {
        server::Connection sys;
        const Status opened = server::Connection::Open(dataDir() / "system.db", false, &sys);
        if (!opened.ok()) return opened.message();
        server::Stmt s(sys, "SELECT dbfile FROM xt_sysinfo WHERE sysinfoid = ?");
        s.bind(1, accountId);
        if (!s.step()) return "no account set " + std::to_string(accountId);
        file = s.text(0);
    }
    server::Connection c;
    const Status opened = server::Connection::Open(dataDir() / file, false, &c);
    if (!opened.ok()) return opened.message();
    const Status done = c.exec(sql);
    return done.ok() ? std::string() : done.message();
}

void LoggedInServerTest::SetUp() {
    InitGlobalTexts();
    server = std::make_unique<RealServer>();
    // The message carries the server's output, which tells why it did not start. On either failure
    // the server object stays in place, and a derived SetUp must test HasFatalFailure() before
    // going on.
    ASSERT_TRUE(server->running()) << server->output();
    const QString failed = server->loginAdmin();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
}

}  // namespace qv::test
