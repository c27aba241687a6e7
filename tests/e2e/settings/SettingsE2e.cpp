/*
 * Starts a server process for each test, logs an operator in over HTTP, and opens the account
 * set's database file directly to add operators or read values. SetUp has to come first: it sets
 * the address and client id that loginAs uses, and its admin login fills accountId. accountFile
 * builds its path from that id, so addOperator and scalar work only once loginAs has found the
 * account set.
 */
#include "SettingsE2e.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include "Database.h"
#include "Globals.h"
#include "HttpClient.h"
#include "MemTable.h"
#include "PasswordHash.h"
#include "Requests.h"
#include "TextUtils.h"

namespace qv::test {

void SettingsE2e::SetUp() {
    InitGlobalTexts();
    server = std::make_unique<ServerProcess>(std::vector<std::string>{"--admin-password", kAdminPassword});
    // A fatal assertion leaves SetUp at once and the test body is then skipped, but TearDown still
    // runs.
    ASSERT_TRUE(server->running()) << server->output();
    UseServer(QStringLiteral("127.0.0.1"), server->port());
    // Set before the login, because loginAs sends it as loginguid.
    gClientGuid = NewGuidString();
    const QString failed = loginAs(QStringLiteral("admin"), QString::fromLatin1(kAdminPassword));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
}

void SettingsE2e::TearDown() {
    // From here accountFile and backupDir can't be called, since both go through this pointer.
    server.reset();
    gBaseUrl.clear();
    gLoggedIn = false;
    SetSessionServer("", 0);
}

// With accountId 3 this gives accounts/act_3.db under the server's data folder.
std::filesystem::path SettingsE2e::accountFile() const {
    return server->dataDir() / "accounts" / ("act_" + std::to_string(accountId) + ".db");
}

std::filesystem::path SettingsE2e::backupDir() const { return server->dataDir() / "backup"; }

QString SettingsE2e::loginAs(const QString& tablecode, const QString& password) {
    HttpClient http;
    MemTable list;
    RequestBody accounts;
    // The same request serves twice: loadflag 0 here for the account sets, loadflag 1 below for
    // the operators of the chosen one.
    accounts.add("loginflag", "0").add("accountid", 0).add("opid", 0).add("loadflag", 0).add("condition",
                                                                                             "a.useflag=0 and  1=1");
    auto r = PostRequest(http, QStringLiteral("AA_GetLoginData/"), accounts);
    if (!r || !LoadDatacontent(*r, "datacontent", list)) return QStringLiteral("没有账套列表");
    // Cleared first so that the id of an earlier login can't pass for a match; zero means not
    // found. If several rows carry the name, the last one wins.
    accountId = 0;
    for (int i = 0; i < list.recordCount(); ++i)
        if (list.textAt(i, list.fieldIndex("accountname")) == "演示账套")
            accountId = static_cast<int>(std::get<int64_t>(list.valueAt(i, list.fieldIndex("sysinfoid"))));
    if (!accountId) return QStringLiteral("没有演示账套");
    RequestBody ops;
    ops.add("loginflag", "0").add("accountid", accountId).add("opid", 0).add("loadflag", 1).add("condition",
                                                                                                "a.loginflag_p=1 and  1=1");
    r = PostRequest(http, QStringLiteral("AA_GetLoginData/"), ops);
    if (!r || !LoadDatacontent(*r, "datacontent", list)) return QStringLiteral("没有操作员列表");
    int op = 0;
    QString name;
    for (int i = 0; i < list.recordCount(); ++i)
        if (QString::fromStdString(list.textAt(i, list.fieldIndex("tablecode"))) == tablecode) {
            op = static_cast<int>(std::get<int64_t>(list.valueAt(i, list.fieldIndex("staffid"))));
            name = QString::fromStdString(list.textAt(i, list.fieldIndex("name")));
        }
    // Zero doubles as the mark for no match, so a staff id of 0 would be refused too.
    if (!op) return QStringLiteral("没有操作员") + tablecode;
    RequestBody login;
    login.add("loginflag", "0")
        .add("accountid", accountId)
        .add("loginguid", gClientGuid)
        .add("loginstatus", "1")
        .add("oldopid", op)
        .add("newopid", op)
        .add("pwd", password)
        .add("loginclt", QStringLiteral("127.0.0.1:%1").arg(server->port()))
        .add("loginmachine", QStringLiteral("PC@e2e"));
    r = PostRequest(http, QStringLiteral("XT_LoginUser/"), login);
    if (!r) return QStringLiteral("登陆无回应");
    // A reply without myresult and one with a positive value are both refusals: 1 returns the
    // reply's msg, or the fixed text if it has none. Zero and negative values pass.
    const auto result = ResultInt(*r, "myresult");
    if (!result || *result > 0) return ResultText(*r, "msg").value_or(QStringLiteral("登陆失败"));
    // The globals change only after the server accepted the login, so a refused one leaves those
    // of the previous operator in place.
    gAccountId = accountId;
    gOperatorId = op;
    gOperatorName = name;
    gRoleName = ResultText(*r, "rightname").value_or(QString());
    gRightDetail = ResultText(*r, "rightdetail").value_or(QString());
    gIdleLockMinutes = ResultInt(*r, "leavemin").value_or(0);
    gPrintWayId = ResultInt(*r, "printwayid").value_or(0);
    gPrintWayName = ResultText(*r, "printwayname").value_or(QString());
    gLoggedIn = true;
    return {};
}

int SettingsE2e::addOperator(const std::string& tablecode, const std::string& password, const QStringList& rights,
                             bool administrator) {
    // The checks here are EXPECT rather than ASSERT because a fatal assertion can't be used in a
    // function that returns a value; after a failure the code runs on.
    server::Connection c;
    EXPECT_TRUE(server::Connection::Open(accountFile(), false, &c).ok());
    // loginflag_p is 1 to match the condition with which loginAs asks for operators.
    server::Stmt s(c, "INSERT INTO aa_staff(name, namecode, tablecode, useflag, loginflag_p, gly_flag, pwd) "
                      "VALUES(?, '', ?, 0, 1, ?, ?)");
    s.bind(1, "操作员" + tablecode).bind(2, tablecode).bind(3, administrator ? 1 : 0);
    // The file gets the hash, while loginAs sends the password itself.
    s.bind(4, server::HashPassword(password));
    EXPECT_TRUE(s.run().ok());
    // Read before the rights go in, because those inserts add rows of their own.
    const int id = static_cast<int>(c.lastInsertId());
    for (const QString& r : rights) {
        server::Stmt a(c, "INSERT INTO xt_authoritydetail(staffid, tablecode) VALUES(?, ?)");
        a.bind(1, id).bind(2, r.toStdString());
        EXPECT_TRUE(a.run().ok());
    }
    return id;
}

std::string SettingsE2e::scalar(const std::string& sql) {
    server::Connection c;
    EXPECT_TRUE(server::Connection::Open(accountFile(), false, &c).ok());
    server::Stmt s(c, sql);
    EXPECT_TRUE(s.ok()) << s.error();
    // Only the first column of the first row counts; further rows are ignored.
    if (!s.step()) return "NO ROW";
    return s.isNull(0) ? "NULL" : s.text(0);
}

void SaveShot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("QV_SHOTS_DIR");
    // Without the variable or a widget nothing is written, so tests can call this unconditionally.
    if (dir.isEmpty() || !w) return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}  // namespace qv::test
