#pragma once
// The connection test of the connection dialog, apart from its widgets:
// checking the inputs, the "AA_LinkSrv/" request and the judgement of its
// reply, storing the chosen server in srvcfg and taking it into the session.
// Everything here runs on the dialog's job thread except the input check.
#include <QString>
#include <optional>

#include "client/shell/startup/ClientSettings.h"
#include "client/core/http/HttpClient.h"
#include "client/core/requests/Requests.h"
#include "client/platform/localdb/SrvCfg.h"

namespace qv {

// The three connection modes: 0 "IP地址", 1 "域名", 2 "帐号".
inline constexpr int kConnectModeAccount = 2;

struct ConnectInputs {
    int mode = 0;
    QString address;     // address, domain name or account name
    QString port;        // as typed
    QString accessCode;
    bool operator==(const ConnectInputs&) const = default;
};

// The connect button's checks: "" when the inputs may be tried, else the text
// to show; *focusField is 1 (address) or 2 (port).
QString ConnectInputsProblem(const ConnectInputs& in, int* focusField = nullptr);

// "连接服务器失败！…建议：请检查是否正确配置！".
QString GeneralConnectFailureText();

// The first attempt at start-up: the stored row (its access code unprotected;
// one that cannot be read counts as empty), or the start-up defaults.
ConnectInputs InputsFromStored(const std::optional<SrvCfgRow>& row);

// The judgement of a reply's result object: "" for success, else the text to
// show. The three version globals are stored as soon as they are read.
QString JudgeLinkReply(const std::optional<Json>& result);

struct ConnectAttempt {
    bool ok = false;
    QString message;  // the text to show on failure
    QString baseUrl;  // the address every later request is built on
};

// Host (for the account mode the public address looked up for the account
// name, which also goes into gServerAccount; otherwise gServerAccount is
// cleared), base address, the request with its two headers, the judgement.
ConnectAttempt TryConnect(HttpClient& http, const ConnectInputs& in, const ConnectCredentials& credentials);

// The server into the first srvcfg row, its access code protected.
Status StoreServer(LocalDbConnection& conn, const ConnectInputs& in);

// After a successful test: gBaseUrl (and the session cookie's server), the
// mode, host, port and access code, gConnected.
void UseConnection(const ConnectInputs& in, const QString& baseUrl);

}  // namespace qv
