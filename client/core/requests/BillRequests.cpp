#include "client/core/requests/BillRequests.h"

#include "client/core/session/Globals.h"
#include "common/MemTable.h"
#include "client/core/requests/Requests.h"

namespace qv {

QString BillOperationFailureText(int proflag) {
    switch (proflag) {
        case 0: return QStringLiteral("审核失败！");
        case 1: return QStringLiteral("反审核失败！");
        case 2: return QStringLiteral("作废失败！");
        case 3: return QStringLiteral("反作废失败！");
        default: return QStringLiteral("删除失败！");
    }
}

QString YesNoDelBill(HttpClient& http, int modalflag, int proflag, int billflag, int tbid) {
    RequestBody body = RequestBody::Envelope();
    body.add("modalflag", modalflag).add("proflag", proflag).add("billflag", billflag).add("tbid", tbid);
    return PostForMessage(http, MethodPath(method::kYesNoDelBill), body, BillOperationFailureText(proflag));
}

void SendLogout(HttpClient& http) {
    try {
        RequestBody body;
        body.add("loginflag", "0")
            .add("accountid", gAccountId)
            .add("loginguid", gClientGuid)
            .add("loginstatus", "-1")
            .add("oldopid", gOperatorId)
            .add("newopid", gOperatorId)
            .add("pwd", "")
            .add("loginclt", gLoginClient)
            .add("loginmachine", gLoginMachine);
        PostRequest(http, MethodPath(method::kLoginUser), body);
    } catch (...) {
    }
    ClearSessionCookie();
}

QString ChangeLoginPwd(HttpClient& http, int editflag, const QString& oldpwd, const QString& newpwd, int newopid) {
    const QString failed =
        (editflag == 0 || editflag == 1) ? QStringLiteral("重置密码失败！") : QStringLiteral("修改密码失败！");
    RequestBody body;
    body.add("loginflag", "0")
        .add("accountid", gAccountId)
        .add("editflag", editflag)
        .add("oldpwd", oldpwd)
        .add("newpwd", newpwd)
        .add("oldopid", gOperatorId)
        .add("newopid", newopid)
        .add("op", gOperatorName);
    const ResponseTimeoutAtLeast waitForTurn(http, kPasswordCheckResponseTimeoutMs);
    return PostForMessage(http, MethodPath(method::kLoginPwd), body, failed);
}

void GetReport(MemTable& dest, HttpClient& http, int modalflag, int reportflag, int dateflag,
               const QString& startdate, const QString& enddate, const QString& condition1,
               const QString& condition2, const QString& condition3, const QString& sort) {
    dest.close();
    try {
        RequestBody body = RequestBody::Envelope();
        body.add("modalflag", modalflag)
            .add("reportflag", reportflag)
            .add("dateflag", dateflag)
            .add("startdate", startdate)
            .add("enddate", enddate)
            .add("condition1", condition1)
            .add("condition2", condition2)
            .add("condition3", condition3)
            .add("sort", sort);
        if (auto result = PostRequest(http, QStringLiteral("RE_Report/"), body))
            LoadDatacontent(*result, "datacontent", dest);
    } catch (...) {
    }
}

}  // namespace qv
