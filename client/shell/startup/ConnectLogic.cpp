/*
 * Tests a server connection from the typed or stored inputs, then saves it and makes it the
 * session's current one. The inputs become a base address, one link request goes out to it, and
 * JudgeLinkReply turns the reply into a message in which an empty text means success. TryConnect
 * hands the tested base address back in its result, and UseConnection takes that same address, so
 * it belongs after a successful attempt. The server's version numbers and account name go into
 * globals during the test itself, even when the attempt then fails.
 */
#include "client/shell/startup/ConnectLogic.h"

#include "client/core/session/ClientIdentity.h"
#include "client/core/session/Globals.h"
#include "client/shell/startup/IniFile.h"
#include "client/platform/system/ProtectedText.h"

#include <QUrl>

namespace qv {

// Stops at the first problem, so an empty address is reported before a bad port. On success
// *focusField is left as the caller set it.
QString ConnectInputsProblem(const ConnectInputs& in, int* focusField) {
    if (in.address.isEmpty()) {
        if (focusField) *focusField = 1;
        return QStringLiteral("请重新输入服务器IP/域名/帐号！");
    }
    if (!ParseWholeNumber(in.port, nullptr)) {
        if (focusField) *focusField = 2;
        return QStringLiteral("端口号应为整数！");
    }
    return QString();
}

QString GeneralConnectFailureText() {
    return QStringLiteral(
        "连接服务器失败！\r\n\r\n可能原因：\r\n\r\n1、服务器程序未运行或已停止服务；\r\n\r\n2、IP/域名不正确；\r\n\r\n3、验证码不正确。"
        "\r\n\r\n建议：请检查是否正确配置！");
}

ConnectInputs InputsFromStored(const std::optional<SrvCfgRow>& row) {
    ConnectInputs in;
    if (row) {
        in.mode = row->srvflag;
        in.address = row->srvname;
        in.port = QString::number(row->srvport);
        // An access code that cannot be unprotected becomes empty here, so the attempt still goes
        // ahead with the stored address and port.
        in.accessCode = UnprotectText(row->srvpwd).value_or(QString());
    } else {
        in.mode = gConnectMode;
        in.address = gServerHost;
        in.port = QString::number(gServerPort);
        in.accessCode = gServerAccessCode;
    }
    return in;
}

// Members are read in a fixed order and the first one absent ends with the general text. Versions
// read before that point stay in their globals: a reply lacking srv_act_dbver still updates the
// build and the system database version.
QString JudgeLinkReply(const std::optional<Json>& result) {
    const QString general = GeneralConnectFailureText();
    if (!result) return general;
    const std::optional<QString> status = ResultText(*result, "linkstatus");
    if (!status) return general;
    const std::optional<int> build = ResultInt(*result, "srv_version");
    if (!build) return general;
    gServerBuild = *build;
    const std::optional<int> sysDb = ResultInt(*result, "srv_sys_dbver");
    if (!sysDb) return general;
    gServerSysDbVersion = *sysDb;
    const std::optional<int> actDb = ResultInt(*result, "srv_act_dbver");
    if (!actDb) return general;
    gServerActDbVersion = *actDb;
    // Compared only after the versions are stored, so a reply whose status is not "ok" updates
    // them too.
    if (*status != QLatin1String("ok")) return general;
    const std::optional<QString> serving = ResultText(*result, "srv_status");
    if (!serving) return general;
    // The service state is judged before the access code, so a reply with both at "0" reports the
    // stopped service.
    if (*serving == QLatin1String("0")) return QStringLiteral("服务器还未开启服务，请先开启！");
    const std::optional<QString> code = ResultText(*result, "srv_pwd");
    if (!code) return general;
    if (*code == QLatin1String("0")) return QStringLiteral("您填写的验证码不正确，请重新输入！");
    return QString();
}

ConnectAttempt TryConnect(HttpClient& http, const ConnectInputs& in, const ConnectCredentials& credentials) {
    ConnectAttempt a;
    // Set first so that the early return for a failed address lookup already carries a text to
    // show.
    a.message = GeneralConnectFailureText();
    RequestBody body;
    body.add("loginflag", "0").add("cltpwd", in.accessCode);
    QString host;
    // Any mode other than 0 and 1 takes the account branch, where the typed text is an account
    // name and the host comes from the lookup.
    if (in.mode == 0 || in.mode == 1) {
        gServerAccount.clear();
        host = in.address;
    } else {
        gServerAccount = in.address;
        host = GetWanIp();
        // The lookup can report failure through this text as well as an empty result, and neither
        // may end up in the URL as a host.
        if (host.isEmpty() || host == QStringLiteral("获取外网IP失败")) return a;
    }
    const QString base = QStringLiteral("http://") + host + u':' + in.port + QStringLiteral("/QRVSrv/") + VersionText() +
                         QStringLiteral("/TServerMethods1/");
    const HttpHeaders headers = {{"DSAuthUser", credentials.user.toStdString()},
                                 {"DSAuthPassword", credentials.password.toStdString()}};
    std::optional<Json> result;
    try {
        const HttpResponse r = http.post((base + MethodPath(method::kLinkSrv)).toStdString(), body.text(), headers);
        if (r.ok) result = FindResultObject(r.body);
    } catch (...) {
        // An exception is treated like an absent reply, so it gives the general text and does not
        // leave this function.
        result.reset();
    }
    a.message = JudgeLinkReply(result);
    a.ok = a.message.isEmpty();
    if (a.ok) a.baseUrl = base;
    return a;
}

Status StoreServer(LocalDbConnection& conn, const ConnectInputs& in) {
    int port = 0;
    // Port and access code are both settled before the database is opened, so bad input leaves the
    // stored row as it was.
    if (!ParseWholeNumber(in.port, &port)) return Status::Error("端口号应为整数！");
    QString error;
    const std::optional<QString> code = ProtectText(in.accessCode, &error);
    if (!code) return Status::Error(error.toStdString());
    if (!conn.isOpen()) {
        if (Status s = conn.open(); !s) return s;
    }
    return WriteSrvCfg(conn, SrvCfgRow{in.mode, in.address, port, *code});
}

void UseConnection(const ConnectInputs& in, const QString& baseUrl) {
    int port = 0;
    // The result is not checked: text that is no whole number leaves port at 0.
    ParseWholeNumber(in.port, &port);
    gConnectMode = in.mode;
    gServerHost = in.address;
    gServerPort = port;
    gServerAccessCode = in.accessCode;
    // The session cookie belongs to the server actually reached (the account
    // mode reaches a looked-up address); the base address is the one tested.
    const QUrl url(baseUrl);
    // The typed port serves only as the fallback for a base address that names none.
    SetSessionServer(url.host().toStdString(), url.port(port));
    gBaseUrl = baseUrl;
    gConnected = true;
}

}  // namespace qv
