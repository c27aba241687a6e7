/*
 * Starts a server process for the helper tests, logs in to it over HTTP requests and, beside the
 * server, reads and writes the account set's database file directly. login() finds the account
 * set, sends the login request and, once that succeeds, fills the client's session globals. The
 * staff and SQL helpers skip the request layer and open a connection of their own per call.
 * Callers check running() first. Address and session are process-wide globals, so two of these
 * servers cannot be in use side by side.
 */
#include "HelpersServer.h"

#include "Database.h"
#include "Globals.h"
#include "MemTable.h"
#include "MemTableModel.h"
#include "PasswordHash.h"
#include "Requests.h"
#include "TextUtils.h"

using namespace qv;

namespace helpers_e2e {

namespace {

// The file name is fixed: the direct helpers use it without asking which account id login() found.
std::filesystem::path AccountFile(const test::ServerProcess& s) { return s.dataDir() / "accounts" / "act_1.db"; }

}  // namespace

HelpersServer::HelpersServer() {
    process_ = std::make_unique<test::ServerProcess>(std::vector<std::string>{"--admin-password", kAdminPassword});
    if (!process_->running()) return;
    UseServer(QStringLiteral("127.0.0.1"), process_->port());
}

HelpersServer::~HelpersServer() {
    process_.reset();
    // These globals outlive the object; left set, they would still name the port of a process that
    // is gone.
    gBaseUrl.clear();
    SetSessionServer("", 0);
}

QString HelpersServer::login(int staffId, const std::string& password) {
    HttpClient http;
    // Looked up once per object, so a later login as someone else sends a single request and keeps
    // the same gClientGuid.
    if (!accountId_) {
        MemTable list;
        RequestBody accounts;
        accounts.add("loginflag", "0").add("accountid", 0).add("opid", 0).add("loadflag", 0).add(
            "condition", "a.useflag=0 and  1=1");
        auto r = PostRequest(http, QStringLiteral("AA_GetLoginData/"), accounts);
        if (!r || !LoadDatacontent(*r, "datacontent", list)) return QStringLiteral("没有账套列表");
        // There is no break, so the last match wins. std::get throws if sysinfoid does not hold an
        // integer.
        for (int i = 0; i < list.recordCount(); ++i)
            if (list.textAt(i, list.fieldIndex("accountname")) == "演示账套")
                accountId_ = static_cast<int>(std::get<int64_t>(list.valueAt(i, list.fieldIndex("sysinfoid"))));
        if (!accountId_) return QStringLiteral("没有演示账套");
        gClientGuid = NewGuidString();
    }
    RequestBody login;
    login.add("loginflag", "0")
        .add("accountid", accountId_)
        .add("loginguid", gClientGuid)
        .add("loginstatus", "1")
        .add("oldopid", staffId)
        .add("newopid", staffId)
        .add("pwd", QString::fromStdString(password))
        .add("loginclt", QStringLiteral("127.0.0.1:%1").arg(process_->port()))
        .add("loginmachine", QStringLiteral("PC@e2e"));
    auto r = PostRequest(http, QStringLiteral("XT_LoginUser/"), login);
    if (!r) return QStringLiteral("登陆无回应");
    const auto result = ResultInt(*r, "myresult");
    // An absent myresult fails just like a positive one: 1 returns the server's msg, 0 goes on to
    // fill the globals.
    if (!result || *result > 0) return ResultText(*r, "msg").value_or(QStringLiteral("登陆失败"));
    gAccountId = accountId_;
    gOperatorId = staffId;
    gRoleName = ResultText(*r, "rightname").value_or(QString());
    gRightDetail = ResultText(*r, "rightdetail").value_or(QString());
    gLoggedIn = true;
    return {};
}

int HelpersServer::addStaff(const std::string& code, const std::string& name, const std::string& password,
                            const std::vector<std::string>& rights, bool desktopLogin, int departmentId) {
    server::Connection c;
    if (!server::Connection::Open(AccountFile(*process_), false, &c).ok()) return 0;
    server::Stmt s(c, "INSERT INTO aa_staff(name, namecode, tablecode, useflag, loginflag_p, loginflag_m, gly_flag, "
                      "departmentid, pwd) VALUES(?, ?, ?, 0, ?, 0, 0, ?, ?)");
    s.bind(1, name).bind(2, code).bind(3, code).bind(4, desktopLogin ? 1 : 0);
    // Zero or less means no department and is stored as NULL.
    if (departmentId > 0) s.bind(5, departmentId);
    else s.bindNull(5);
    s.bind(6, server::HashPassword(password));
    if (!s.run().ok()) return 0;
    // Read before the rights go in, as each of those inserts would replace the connection's last
    // row id.
    const int id = static_cast<int>(c.lastInsertId());
    for (const auto& r : rights) {
        server::Stmt a(c, "INSERT INTO xt_authoritydetail(staffid, tablecode) VALUES(?, ?)");
        a.bind(1, id).bind(2, r);
        if (!a.run().ok()) return 0;
    }
    return id;
}

int64_t HelpersServer::insert(const std::string& sql) {
    server::Connection c;
    if (!server::Connection::Open(AccountFile(*process_), false, &c).ok()) return 0;
    if (!c.exec(sql).ok()) return 0;
    return c.lastInsertId();
}

std::string HelpersServer::scalar(const std::string& sql) {
    server::Connection c;
    // "NO FILE" keeps a failed open apart from an empty result.
    if (!server::Connection::Open(AccountFile(*process_), false, &c).ok()) return "NO FILE";
    server::Stmt s(c, sql);
    if (!s.step()) return "NO ROW";
    return s.isNull(0) ? "NULL" : s.text(0);
}

}  // namespace helpers_e2e
