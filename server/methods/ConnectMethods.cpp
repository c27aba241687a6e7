// "AA_LinkSrv/" (connection test) and "XT_GetUserInfo/" (company profile).
#include "server/storage/Catalog.h"

#include "common/protocol/Methods.h"
#include "server/methods/MethodContext.h"

namespace qv::server {

namespace {

void LinkServer(MethodContext& ctx) {
    const Settings& settings = ctx.services.store.settings();
    // The connect credentials are settings (defaults as the client ships them), compared in
    // full; a mismatch gets no "ok", but the version members are always there (the client
    // stores them before it looks at anything else).
    const bool credentials = ctx.header("DSAuthUser") == settings.text("dsauth_user") &&
                             settings.matchesSecret("dsauth_password", ctx.header("DSAuthPassword"));
    const bool serving = settings.number("srv_status") != 0;
    const bool code = credentials && settings.matchesSecret("access_code", ctx.str("cltpwd"));
    ctx.reply["linkstatus"] = credentials ? "ok" : "no";
    ctx.reply["srv_version"] = std::to_string(settings.number("srv_version"));
    ctx.reply["srv_sys_dbver"] = std::to_string(kSystemDbVersion);
    ctx.reply["srv_act_dbver"] = std::to_string(kAccountDbVersion);
    ctx.reply["srv_status"] = serving ? "1" : "0";
    ctx.reply["srv_pwd"] = code ? "1" : "0";
    if (!credentials) ctx.msg("连接验证失败！");
    else if (!code) ctx.msg("您填写的验证码不正确，请重新输入！");
    else ctx.msg("");
    ctx.quietLog = true;
}

void UserInfo(MethodContext& ctx) {
    PooledConnection c;
    for (const char* k : {"reg_name", "reg_linkman", "reg_tel", "reg_fax", "reg_adr", "reg_zip"}) ctx.reply[k] = "";
    if (Status s = ctx.services.store.system().acquire(&c); !s) {
        ctx.msg(s.message());
        return;
    }
    Stmt s(*c, "SELECT reg_name, reg_linkman, reg_tel, reg_fax, reg_adr, reg_zip FROM xt_company ORDER BY companyid LIMIT 1");
    if (s.step()) {
        int i = 0;
        for (const char* k : {"reg_name", "reg_linkman", "reg_tel", "reg_fax", "reg_adr", "reg_zip"}) ctx.reply[k] = s.text(i++);
    }
    ctx.msg("");
}

}  // namespace

void RegisterConnectMethods(MethodRegistry& r) {
    r.add({method::kLinkSrv, Access::Public, LinkServer});
    r.add({method::kGetUserInfo, Access::Public, UserInfo});
}

}  // namespace qv::server
