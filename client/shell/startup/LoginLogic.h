#pragma once
// The login dialog's requests apart from its widgets: the picker lists
// ("AA_GetLoginData/") with their conditions, and the login itself
// ("XT_LoginUser/") with what its reply does to the session.
#include <QString>
#include <functional>

#include "client/core/http/HttpClient.h"
#include "client/core/requests/Requests.h"

namespace qv {

class MemTable;

enum LoginMode { kLoginStartup = 1, kLoginChangeOperator = 2, kLoginLock = 3, kLoginChangeAccountSet = 4 };
enum PickKind { kPickAccountSets = 0, kPickOperators = 1 };

// The search clause: " 1=1" for an empty search, else the quoted patterns.
QString SearchConditionFor(int pickKind, const QString& searchText);
// "a.useflag=0" or "a.loginflag_p=1", then " and " + the search clause.
QString PickConditionFor(int pickKind, const QString& searchCondition);
RequestBody LoginDataBody(int accountId, int operatorId, int pickKind, const QString& condition);
// One list into dest: "ok", or the text to show ("加载账套失败！",
// "登陆账套失败！" or the reply's "msg" when rows came with one).
QString LoadLoginData(HttpClient& http, MemTable& dest, int accountId, int operatorId, int pickKind,
                      const QString& condition);

struct LoginRequest {
    int mode = kLoginStartup;
    int accountId = 0;
    int operatorId = 0;       // the box's operator
    int handingOverId = 0;    // mode 2: the operator logged in until now
    QString password;
};
RequestBody LoginUserBody(const LoginRequest& r);

struct LoginOutcome {
    bool loggedIn = false;
    QString message;  // shown when refused, and after a login when not empty
};
// Posts the login and applies its reply: gLoggedIn, and with "myresult" 0
// or less the role, rights, idle minutes, area and print way. A job passes
// `onMain` (Synchronize): the values are then written on the main thread, and
// only those that changed, since the open windows' jobs read them (a lock's
// login gives the same ones back). `onQueued` is called on the requesting thread when the
// server says the login waits in line for its password check.
LoginOutcome PostLogin(HttpClient& http, const LoginRequest& r,
                       const std::function<void(const std::function<void()>&)>& onMain = {},
                       const std::function<void()>& onQueued = {});

}  // namespace qv
