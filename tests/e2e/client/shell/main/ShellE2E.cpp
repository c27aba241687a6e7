#include "tests/e2e/client/shell/main/ShellE2E.h"

#include "client/shell/startup/ConnectLogic.h"
#include "client/core/session/Globals.h"
#include "client/shell/startup/LoginLogic.h"
#include "common/MemTable.h"
#include "client/core/text/TextUtils.h"

using namespace qv;

RecordingProxy::RecordingProxy(int serverPort) : serverPort_(serverPort) {
    front_.on("/", [this](const httplib::Request& req, httplib::Response& res) {
        httplib::Client back("127.0.0.1", serverPort_);
        back.set_read_timeout(30, 0);
        httplib::Headers headers;
        for (const char* h : {"Cookie", "DSAuthUser", "DSAuthPassword", "Accept", "Accept-Language"})
            if (req.has_header(h)) headers.emplace(h, req.get_header_value(h));
        auto r = back.Post(req.path, headers, req.body, "application/json;UTF-8;");
        if (!r) {
            res.status = 502;
            return;
        }
        res.status = r->status;
        for (const auto& [k, v] : r->headers)
            if (k == "Set-Cookie") res.headers.emplace(k, v);
        res.set_content(r->body, "application/json");
    });
}

std::vector<std::string> RecordingProxy::bodies(const std::string& method) const {
    std::vector<std::string> out;
    for (const RecordedRequest& r : front_.requests())
        if (r.path.find("/" + method + "/") != std::string::npos) out.push_back(r.body);
    return out;
}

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
    gAccountId = r.accountId;
    gAccountName = QStringLiteral("演示账套");
    gOperatorId = r.operatorId;
    gOperatorName = QString::fromStdString(list.textAt(op, list.fieldIndex("name")));
    return QString();
}
