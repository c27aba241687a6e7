/*
 * Keeps a server process for the home page tests, with one path into its data through SQL on the
 * database file and another through the client's requests. exec() opens and closes the SQLite file
 * on each call while the server may be using it too. login() goes from account set to operator to
 * login request, stops at the first step that fails with a text saying why, and sets the session
 * globals at the end.
 */
#include "HomeServer.h"

#include <sqlite3.h>

#include "Globals.h"
#include "MemTable.h"
#include "Requests.h"
#include "TextUtils.h"

using namespace qv;

HomeServer::HomeServer()
    : process_(std::make_unique<test::ServerProcess>(std::vector<std::string>{"--admin-password", kAdminPassword})) {}

std::string HomeServer::exec(const std::string& sql) {
    const std::string file = (process_->dataDir() / "accounts" / "act_1.db").string();
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database that would
    // hide a wrong path.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle. Its message has to be copied before the
        // close, and closing a null handle does nothing.
        const std::string e = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return e;
    }
    // Waits up to 5 s for a lock the server holds, where SQLite would otherwise fail at once.
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    std::string out;
    // Several statements may be passed; the first error ends the run, and those before it stay
    // done unless the SQL opened a transaction. Result rows are dropped.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) out = err ? err : "failed";
    sqlite3_free(err);
    sqlite3_close(db);
    return out;
}

namespace {

// A value that is not an integer gives 0, which login() treats as not found, so no exception
// leaves it.
int64_t KeyOf(const MemTable& t, int row, const char* field) {
    const Value& v = t.valueAt(row, t.fieldIndex(field));
    return std::holds_alternative<int64_t>(v) ? std::get<int64_t>(v) : 0;
}

}  // namespace

QString HomeServer::login() {
    if (!started()) return QStringLiteral("服务器未启动");
    UseServer(QStringLiteral("127.0.0.1"), process_->port());
    HttpClient http;
    MemTable list;
    RequestBody accounts;
    accounts.add("loginflag", "0").add("accountid", 0).add("opid", 0).add("loadflag", 0).add("condition",
                                                                                             "a.useflag=0 and  1=1");
    auto r = PostRequest(http, QStringLiteral("AA_GetLoginData/"), accounts);
    if (!r || !LoadDatacontent(*r, "datacontent", list)) return QStringLiteral("没有账套列表");
    int64_t account = 0;
    for (int i = 0; i < list.recordCount(); ++i)
        if (list.textAt(i, list.fieldIndex("accountname")) == "演示账套") account = KeyOf(list, i, "sysinfoid");
    if (!account) return QStringLiteral("没有演示账套");
    RequestBody ops;
    ops.add("loginflag", "0").add("accountid", static_cast<int>(account)).add("opid", 0).add("loadflag", 1).add(
        "condition", "a.loginflag_p=1 and  1=1");
    r = PostRequest(http, QStringLiteral("AA_GetLoginData/"), ops);
    if (!r || !LoadDatacontent(*r, "datacontent", list)) return QStringLiteral("没有操作员列表");
    int64_t op = 0;
    for (int i = 0; i < list.recordCount(); ++i)
        if (list.textAt(i, list.fieldIndex("tablecode")) == "admin") op = KeyOf(list, i, "staffid");
    if (!op) return QStringLiteral("没有操作员admin");
    gClientGuid = NewGuidString();
    RequestBody login;
    login.add("loginflag", "0")
        .add("accountid", static_cast<int>(account))
        .add("loginguid", gClientGuid)
        .add("loginstatus", "1")
        .add("oldopid", static_cast<int>(op))
        .add("newopid", static_cast<int>(op))
        .add("pwd", kAdminPassword)
        .add("loginclt", QStringLiteral("127.0.0.1:%1").arg(process_->port()))
        .add("loginmachine", QStringLiteral("PC@e2e-home"));
    r = PostRequest(http, QStringLiteral("XT_LoginUser/"), login);
    if (!r) return QStringLiteral("登陆无回应");
    const auto result = ResultInt(*r, "myresult");
    if (!result || *result > 0) return ResultText(*r, "msg").value_or(QStringLiteral("登陆失败"));
    gAccountId = static_cast<int>(account);
    gOperatorId = static_cast<int>(op);
    gLoggedIn = true;
    return {};
}
