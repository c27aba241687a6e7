/*
 * Builds the conditions and bodies of the login dialog's requests, sends them and applies what
 * comes back. For a picker list, the search text becomes a clause, the clause joins the fixed
 * filter for the list's kind, and the rows land in the caller's table. For a login, the logged-in
 * flag is cleared first, the reply is checked member by member, session values are written, and
 * only then is the flag set again. The session globals are written through one helper, so a caller
 * can move those writes to another thread.
 */
#include "client/shell/startup/LoginLogic.h"

#include "client/core/session/Globals.h"
#include "common/MemTable.h"
#include "client/core/text/TextUtils.h"

namespace qv {

QString SearchConditionFor(int pickKind, const QString& searchText) {
    const QString q = QuoteSql(searchText);
    // A condition that is true for each row, so an empty search filters nothing yet can still be
    // joined with "and".
    if (q.isEmpty()) return QStringLiteral(" 1=1");
    if (pickKind == kPickAccountSets) return QStringLiteral(" a.accountname like '%") + q + QStringLiteral("%'");
    // The outer parentheses hold the "or" parts together. Without them the "and" added by
    // PickConditionFor would bind to the first pattern alone, and the others would match rows
    // outside the fixed filter.
    return QStringLiteral(" (a.tablecode like '%") + q + QStringLiteral("%' or ") + QStringLiteral(" (a.name like '%") +
           q + QStringLiteral("%' or a.namecode like '%") + q + QStringLiteral("%') or") + QStringLiteral(" b.name like '%") +
           q + QStringLiteral("%')");
}

// For account sets and an empty search text the two functions together give "a.useflag=0 and
// 1=1".
QString PickConditionFor(int pickKind, const QString& searchCondition) {
    QString c = pickKind == kPickAccountSets ? QStringLiteral("a.useflag=0") : QStringLiteral("a.loginflag_p=1");
    if (!searchCondition.isEmpty()) c += QStringLiteral(" and ") + searchCondition;
    return c;
}

RequestBody LoginDataBody(int accountId, int operatorId, int pickKind, const QString& condition) {
    RequestBody b;
    b.add("loginflag", "0").add("accountid", accountId).add("opid", operatorId).add("loadflag", pickKind).add(
        "condition", condition);
    return b;
}

QString LoadLoginData(HttpClient& http, MemTable& dest, int accountId, int operatorId, int pickKind,
                      const QString& condition) {
    const QString failed =
        pickKind == kPickAccountSets ? QStringLiteral("加载账套失败！") : QStringLiteral("登陆账套失败！");
    // Closed before the request, so a failure does not leave an earlier list showing as if it were
    // the new one.
    dest.close();
    const std::optional<Json> r =
        PostRequest(http, MethodPath(method::kGetLoginData), LoginDataBody(accountId, operatorId, pickKind, condition));
    if (!r) return failed;
    if (!LoadDatacontent(*r, "datacontent", dest)) return QStringLiteral("ok");  // nothing came: nothing to say
    if (!dest.isEmpty()) dest.first();
    // Rows that arrive without a "msg" stay in dest although the failure text is returned.
    return ResultText(*r, "msg").value_or(failed);
}

RequestBody LoginUserBody(const LoginRequest& r) {
    // Start-up and a change of account set both send "1".
    const char* status = r.mode == kLoginChangeOperator ? "2" : r.mode == kLoginLock ? "3" : "1";
    RequestBody b;
    // oldopid and newopid differ only when operators change over: with 5 handing over to 8 they
    // are 5 and 8, while in the other modes both are the box's operator.
    b.add("loginflag", "0")
        .add("accountid", r.accountId)
        .add("loginguid", gClientGuid)
        .add("loginstatus", status)
        .add("oldopid", r.mode == kLoginChangeOperator ? r.handingOverId : r.operatorId)
        .add("newopid", r.operatorId)
        .add("pwd", r.password)
        .add("loginclt", gLoginClient)
        .add("loginmachine", gLoginMachine);
    return b;
}

namespace {

// Comparing first turns an unchanged value into a read only, so threads reading that global meet
// no write.
template <typename T>
void Take(T& global, const T& value) {
    if (global != value) global = value;
}

}  // namespace

LoginOutcome PostLogin(HttpClient& http, const LoginRequest& r,
                       const std::function<void(const std::function<void()>&)>& onMain,
                       const std::function<void()>& onQueued) {
    // The steps capture locals by reference, so onMain has to finish a step before it returns.
    // Without onMain the step runs directly on the calling thread.
    const auto apply = [&onMain](const std::function<void()>& step) {
        if (onMain) onMain(step);
        else step();
    };
    LoginOutcome out;
    // Cleared up front, so that each refusal below can simply return and leave the session logged
    // out.
    apply([] { Take(gLoggedIn, false); });
    out.message = QStringLiteral("登陆错误！");
    const ResponseTimeoutAtLeast waitForTurn(http, kPasswordCheckResponseTimeoutMs);
    // The server says so at once when the login waits its turn for the password check.
    http.setInterimReplyHook([&onQueued](int status) {
        if (status == 102 && onQueued) onQueued();
    });
    const std::optional<Json> reply = PostRequest(http, MethodPath(method::kLoginUser), LoginUserBody(r),
                                                  {{method::kQueueNoticeHeader, "1"}});
    // The hook refers to the onQueued parameter, while http outlives this call, so it must not
    // stay installed.
    http.setInterimReplyHook({});
    if (!reply) return out;
    const std::optional<int> result = ResultInt(*reply, "myresult");
    if (!result) return out;
    const std::optional<QString> msg = ResultText(*reply, "msg");
    if (!msg) return out;
    out.message = *msg;
    // Three outcomes follow: 2 or more is refused with the reply's text, 1 logs in without
    // touching the role and department values, and 0 or less logs in and takes them from the
    // reply.
    if (*result >= 2) return out;
    // Copies start from the current globals, so a value that is not read is later compared with
    // itself and stays unchanged.
    QString roleName = gRoleName, rightDetail = gRightDetail, departmentName = gDepartmentName,
            printWayName = gPrintWayName;
    int idleMinutes = gIdleLockMinutes, departmentId = gDepartmentId, printWayId = gPrintWayId;
    if (*result <= 0) {
        // Each value is taken as it is read; a missing one ends the login refused.
        const auto text = [&](const char* m, QString& into) {
            const std::optional<QString> v = ResultText(*reply, m);
            if (v) into = *v;
            return v.has_value();
        };
        const auto number = [&](const char* m, int& into) {
            const std::optional<int> v = ResultInt(*reply, m);
            if (v) into = *v;
            return v.has_value();
        };
        // Evaluation stops at the first absent member, so the order counts: without
        // "departmentid", the role name, rights and idle minutes are new and the remaining four
        // keep their old values.
        const bool whole = text("rightname", roleName) && text("rightdetail", rightDetail) &&
                           number("leavemin", idleMinutes) && number("departmentid", departmentId) &&
                           text("departmentname", departmentName) && number("printwayid", printWayId) &&
                           text("printwayname", printWayName);
        // What was read before a missing value is kept, as it always was.
        apply([&] {
            Take(gRoleName, roleName);
            Take(gRightDetail, rightDetail);
            Take(gIdleLockMinutes, idleMinutes);
            Take(gDepartmentId, departmentId);
            Take(gDepartmentName, departmentName);
            Take(gPrintWayId, printWayId);
            Take(gPrintWayName, printWayName);
        });
        if (!whole) return out;
    }
    // Set last, so whoever sees the flag on finds the session values already in place.
    apply([] { Take(gLoggedIn, true); });
    out.loggedIn = true;
    return out;
}

}  // namespace qv
