#pragma once
// Requests with members of their own that several windows share: receipt
// state changes, logout, password change and the statistics reports.
#include <QString>

#include "client/core/http/HttpClient.h"

namespace qv {

class MemTable;

// "AA_YesNoDelBill/": proflag 0 audit, 1 unaudit, 2 void, 3 unvoid, other delete.
// The server's "msg" (empty = done), or the operation's default failure text.
QString YesNoDelBill(HttpClient& http, int modalflag, int proflag, int billflag, int tbid);
// The default failure text of a receipt state operation ("审核失败！" …).
QString BillOperationFailureText(int proflag);

// "XT_LoginUser/" in its logout form; the reply is not read. The session
// cookie is forgotten afterwards, whether or not the server was reached.
void SendLogout(HttpClient& http);

// "XT_LoginPWD/": editflag 0 reset own password, 1 reset another operator's, 2
// change own. "msg", or "重置密码失败！" (0, 1) / "修改密码失败！" (others).
QString ChangeLoginPwd(HttpClient& http, int editflag, const QString& oldpwd, const QString& newpwd, int newopid);

// "RE_Report/" into dest; dest stays closed when nothing arrives. The paging
// counters are not touched.
void GetReport(MemTable& dest, HttpClient& http, int modalflag, int reportflag, int dateflag,
               const QString& startdate, const QString& enddate, const QString& condition1,
               const QString& condition2, const QString& condition3, const QString& sort);

}  // namespace qv
