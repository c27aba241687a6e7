/*
 * Prepares a client session without showing a dialog: SetUp builds the program folder, data module
 * and start values, useServer then points the connection at a local port, and loginAdmin logs in
 * through the login requests. That order matters, because the login goes to whatever connection
 * was set last. The outcome is left in the session globals that the tests and windows read.
 */
#include "tests/e2e/client/shell/main/ShellE2E.h"

#include "client/shell/startup/ConnectLogic.h"
#include "client/core/session/Globals.h"
#include "client/shell/startup/LoginLogic.h"
#include "common/MemTable.h"
#include "client/core/text/TextUtils.h"

using namespace qv;

void ShellE2E::SetUp() {
    ProgramFolder::SetUp();
    ASSERT_TRUE(startDataModule());
    SetStartupDefaults();
    gClientGuid = NewGuidString();
    gLoginClient = QStringLiteral("127.0.0.1:6222");
    gLoginMachine = QStringLiteral("PC@e2e");
}

void ShellE2E::useServer(int port) {
    UseConnection(ConnectInputs{0, QStringLiteral("127.0.0.1"), QString::number(port), QString()},
                  BuildBaseUrl(QStringLiteral("127.0.0.1"), port));
}

QString ShellE2E::loginAdmin() {
    HttpClient http;
    MemTable list;
    if (LoadLoginData(http, list, 0, 0, kPickAccountSets, PickConditionFor(kPickAccountSets, QStringLiteral(" 1=1"))) !=
        QLatin1String("ok"))
        return QStringLiteral("没有账套列表");
    const int row = list.findRow({"accountname"}, {Value{std::string("演示账套")}});
    if (row < 0) return QStringLiteral("没有演示账套");
    // The account id is read out now, because the next load puts the operators into the same
    // table.
    const int account = QString::fromStdString(list.textAt(row, list.fieldIndex("sysinfoid"))).toInt();
    if (LoadLoginData(http, list, account, 0, kPickOperators, PickConditionFor(kPickOperators, QStringLiteral(" 1=1"))) !=
        QLatin1String("ok"))
        return QStringLiteral("没有操作员列表");
    const int op = list.findRow({"tablecode"}, {Value{std::string("admin")}});
    if (op < 0) return QStringLiteral("没有操作员admin");
    LoginRequest r;
    r.accountId = account;
    r.operatorId = QString::fromStdString(list.textAt(op, list.fieldIndex("staffid"))).toInt();
    r.password = QString::fromLatin1(kAdminPassword);
    const LoginOutcome out = PostLogin(http, r);
    if (!out.loggedIn) return out.message;
    // The globals change only after the server has accepted the login; an earlier return leaves
    // them as they were.
    gAccountId = r.accountId;
    gAccountName = QStringLiteral("演示账套");
    gOperatorId = r.operatorId;
    gOperatorName = QString::fromStdString(list.textAt(op, list.fieldIndex("name")));
    return QString();
}
