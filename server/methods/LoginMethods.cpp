// "AA_GetLoginData/" (lists of the login dialog), "XT_LoginUser/" (login, change of operator,
// unlock, logout) and "XT_LoginPWD/" (password change and reset).
#include "server/session/Cookies.h"

#include "common/protocol/Methods.h"
#include "server/methods/DatasetBuilder.h"
#include "common/DatasetStream.h"
#include "server/methods/FragmentChecks.h"
#include "server/methods/MethodContext.h"
#include "server/storage/PasswordHash.h"
#include "server/sql/SqlAuthorizer.h"
#include "common/TextForms.h"
#include "common/Utf8.h"

namespace qv::server {

namespace {

// A password column that was never set (a staff member created without one) holds the empty
// password.
bool PasswordMatches(const std::string& hash, const std::string& password) {
    if (hash.empty()) return password.empty();
    return VerifyPassword(hash, password);
}

// The peer's address without its port: wrong passwords lock an operator per address.
std::string PeerAddress(const MethodContext& ctx) {
    // Logins and password changes both pass this address to the throttle, so its form must stay
    // the same for the two to count together.
    const std::string& client = ctx.clientAddress;  // "address:port"
    // The last colon is the one before the port, since an IPv6 address has colons of its own. Text
    // without a colon is returned whole.
    const size_t colon = client.rfind(':');
    return colon == std::string::npos ? client : client.substr(0, colon);
}

std::string LockedText(int64_t wait) { return "密码错误次数过多，请" + std::to_string(wait) + "秒后再试！"; }

// A password check that has its place among the throttle's failures before it runs: a failure
// when the password is wrong, cleared when it is right, given back when it was not checked.
class CountedCheck {
public:
    // The attempt is registered here, before the hash is compared, so that parallel guesses take
    // their places one by one instead of all passing the limit together.
    CountedCheck(LoginThrottle& throttle, int64_t accountId, int64_t opId, const std::string& address)
        : throttle_(throttle), attempt_(throttle.begin(accountId, opId, address)) {}
    // Covers the early returns between begin and a verdict, such as a refusal by mayCheck, a
    // failed read of the hash or no free hashing turn. None of them says anything about the
    // password, so none may count as a failure.
    ~CountedCheck() {
        if (!ended_) throttle_.cancel(attempt_);
    }
    // A copy would end the same attempt a second time in its destructor.
    CountedCheck(const CountedCheck&) = delete;
    CountedCheck& operator=(const CountedCheck&) = delete;
    // Ok when the password may be checked now, else the refusal.
    Status mayCheck() const {
        // The wait is tested first because it gives the operator a time to retry: a wait of 30
        // says "请30秒后再试". Without a wait, a full throttle gives the same busy answer as a missing
        // hashing turn.
        if (attempt_.wait > 0) return Status::Error(LockedText(attempt_.wait));
        return attempt_.full ? Status::Error(kHashingBusy) : Status::Ok();
    }
    // Call either wrong or right, once, and only after mayCheck returned Ok. Both set ended_,
    // which keeps the destructor from cancelling a decided attempt.
    void wrong() {
        ended_ = true;
        throttle_.failed(attempt_);
    }
    void right() {
        ended_ = true;
        // Success is reported by account set, operator and address, not by the attempt alone,
        // unlike failed and cancel.
        throttle_.succeeded(attempt_.accountId, attempt_.opId, attempt_.address);
    }

private:
    LoginThrottle& throttle_;
    LoginThrottle::Attempt attempt_;
    bool ended_ = false;
};

// ---------------------------------------------------------------- login lists

// Runs a login list: the condition may name only the columns the login dialog uses.
struct LoginListQuery {
    // These parts are joined into the SQL text as they are, so they must be fixed text of the
    // server. Client input enters through the translated condition only.
    std::string select, from, serverWhere, order;
    // readTables limits what the prepared statement may read. allowed holds the condition's
    // columns spelled with their alias, such as "a.name".
    std::set<std::string> readTables, allowed;
    // Same order and number as the selected columns: the fifth one of the staff list, b.name, is
    // described by by_department.
    std::vector<ColumnDef> columns;
    const char* failure;
};

// Translates the client's condition, checks its columns, then prepares the whole statement under a
// read authorization and encodes the rows. Each step that fails answers with its own message and
// leaves datacontent empty.
void LoginList(MethodContext& ctx, Connection& c, const LoginListQuery& q) {
    ctx.reply["datacontent"] = "";
    ctx.reply["msg"] = q.failure;
    sql::Condition cond;
    if (Status s = sql::TranslateCondition(ctx.str("condition"), sql::ConditionOptions{}, &cond); !s)
        return ctx.msg(s.message());
    // The alias is part of the compared name: "a.name" passes for staff, while a bare "name" is
    // refused because the allowed set holds no such entry.
    for (const auto& ref : cond.columns) {
        const std::string name = ref.qualifier.empty() ? ref.name : ref.qualifier + "." + ref.name;
        if (!q.allowed.count(name)) return ctx.msg("查询条件中不允许使用字段【" + name + "】！");
    }
    // A second barrier behind the column check: the finished statement is authorized as a whole,
    // with the secret columns of the account catalog and the database file name marked on top of
    // the table list.
    sql::AuthConfig cfg = sql::AuthConfig::ForRead(q.readTables);
    cfg.secretColumns = SecretColumns(Catalog::Account());
    cfg.secretColumns.insert({"xt_sysinfo", "dbfile"});
    // The server's filter is joined to the condition with AND, so a client can narrow the list but
    // not widen it.
    const std::string sql = q.select + " FROM " + q.from + " WHERE " + AndAll({cond.sql, q.serverWhere}) +
                            " ORDER BY " + q.order;
    sql::CheckedStatement stmt;
    if (Status s = sql::PrepareChecked(c.get(), sql, cfg, &stmt); !s) return ctx.msg(s.message());
    MemTable table;
    AddColumns(table, q.columns);
    if (Status s = LoadRows(stmt.get(), table); !s) return ctx.msg(s.message());
    ctx.reply["datacontent"] = EncodeDatacontent(table);
    ctx.msg("ok");
}

void GetLoginData(MethodContext& ctx) {
    // A missing or unreadable flag becomes -1 and ends in the answer for an unknown list type.
    const int64_t loadflag = ctx.integer("loadflag").value_or(-1);
    if (loadflag == 0) {
        PooledConnection c;
        // The account sets are listed from the system database, since none has been chosen yet.
        // The staff list below needs the pool of the chosen one.
        if (Status s = ctx.services.store.system().acquire(&c); !s) return ctx.msg(s.message());
        LoginList(ctx, *c,
                  {"SELECT a.sysinfoid, a.accountname", "xt_sysinfo a", "(a.useflag = 0)", "a.sysinfoid",
                   {"xt_sysinfo"}, {"a.useflag", "a.accountname"},
                   ParseColumns("sysinfoid key; accountname text100"), "加载账套失败！"});
        return;
    }
    if (loadflag == 1) {
        ConnectionPool* pool = nullptr;
        auto account = ctx.integer("accountid");
        // Set before the checks, because their early returns do not reach LoginList, which sets
        // the field itself.
        ctx.reply["datacontent"] = "";
        if (!account) return ctx.msg("请先选择账套！");
        if (Status s = ctx.services.store.account(*account, &pool); !s) return ctx.msg(s.message());
        PooledConnection c;
        if (Status s = pool->acquire(&c); !s) return ctx.msg(s.message());
        // Staff who have left are not offered, whatever the condition says.
        LoginList(ctx, *c,
                  {"SELECT a.staffid, a.tablecode, a.name, a.namecode, b.name",
                   "aa_staff a LEFT JOIN aa_department b ON b.departmentid = a.departmentid", "(a.useflag = 0)",
                   "a.tablecode, a.staffid", {"aa_staff", "aa_department"},
                   {"a.loginflag_p", "a.tablecode", "a.name", "a.namecode", "b.name"},
                   ParseColumns("staffid key; tablecode text50; name text200; namecode text200; by_department text50"),
                   "登陆账套失败！"});
        return;
    }
    ctx.reply["datacontent"] = "";
    ctx.msg("列表类型不正确！");
}

// ---------------------------------------------------------------- login

void Refuse(MethodContext& ctx, const std::string& msg) {
    // The whole reply is replaced, so no field set earlier goes out with a refusal. Cookies live
    // outside the reply and are not touched.
    ctx.reply = Json::object();
    ctx.reply["myresult"] = "2";
    ctx.reply["msg"] = msg;
}

// Login, hand-over and unlock all end here on success. Numbers are sent as decimal text, so a
// departmentId of 7 goes out as "7".
void AnswerOperator(MethodContext& ctx, const OperatorInfo& op) {
    ctx.reply = Json::object();
    ctx.reply["myresult"] = "0";
    ctx.reply["msg"] = "";
    ctx.reply["rightname"] = op.roleName();
    ctx.reply["rightdetail"] = op.rightDetail();
    ctx.reply["leavemin"] = std::to_string(op.idleMinutes);
    ctx.reply["departmentid"] = std::to_string(op.departmentId);
    ctx.reply["departmentname"] = op.departmentName;
    ctx.reply["printwayid"] = std::to_string(op.printWayId);
    ctx.reply["printwayname"] = op.printWayName;
}

// Checks account set, operator and password. Ok with *op filled, else the refusal.
Status Authenticate(MethodContext& ctx, int64_t accountId, int64_t opId, const std::string& password,
                    OperatorInfo* op) {
    ConnectionPool* pool = nullptr;
    if (Status s = ctx.services.store.account(accountId, &pool); !s) return s;
    PooledConnection c;
    if (Status s = pool->acquire(&c); !s) return s;
    bool found = false;
    // *op is filled before the password is checked, so a caller may use it only when the result is
    // Ok.
    if (Status s = LoadOperator(*c, opId, op, &found); !s) return s;
    if (!found) return Status::Error("操作员不存在，请重新选择！");
    if (!op->inService) return Status::Error("该操作员已离职，不能登陆！");
    if (!op->desktopLogin) return Status::Error("该操作员没有电脑登陆权限，不能登陆！");
    const std::string address = PeerAddress(ctx);
    // Begun only after the operator is known to exist and to be allowed in: the refusals above
    // take no place in the throttle.
    CountedCheck check(ctx.services.throttle, accountId, opId, address);
    if (Status refusal = check.mayCheck(); !refusal) return refusal;
    std::string hash;
    if (Status s = LoadPasswordHash(*c, opId, &hash); !s) return s;
    // Taken as late as possible, just before the costly comparison. Without a turn the return lets
    // check give its attempt back.
    HashingTurn turn(address);
    if (!turn) return Status::Error(kHashingBusy);
    if (!PasswordMatches(hash, password)) {
        check.wrong();
        return Status::Error("密码错误，请重新输入！");
    }
    check.right();
    return Status::Ok();
}

void StartSession(MethodContext& ctx, int64_t accountId, const OperatorInfo& op) {
    // The client's previous login (if any) ends with the new one.
    ctx.services.sessions.end(ctx.token, "relogin");
    std::string token;
    Session session;
    // The session belongs to op.staffId, the operator who was just authenticated, not to an id
    // read from the request again.
    Status s = ctx.services.sessions.open(ctx.str("loginguid"), accountId, op.staffId, ctx.str("loginclt"),
                                          ctx.str("loginmachine"), &token, &session);
    if (!s) return Refuse(ctx, s.message());
    // Pushed only after open succeeded, so a refused login sends no new token.
    ctx.setCookies.push_back(SessionCookie(token));
    AnswerOperator(ctx, op);
}

// loginstatus picks the case: -1 logs out, 1 logs in, 2 hands over to another operator, 3 unlocks.
// The common fields are checked first, so a logout needs valid ids and a client identifier too.
void LoginUser(MethodContext& ctx) {
    const auto status = ctx.integer("loginstatus");
    const auto account = ctx.integer("accountid");
    const auto oldOp = ctx.integer("oldopid");
    const auto newOp = ctx.integer("newopid");
    const std::string guid = ctx.str("loginguid");
    if (!status) return Refuse(ctx, "登陆方式不正确！");
    if (!account || *account <= 0) return Refuse(ctx, "账套不能为空，请重新选择！");
    // oldopid must be present but may be 0, while newopid must be positive.
    if (!newOp || *newOp <= 0 || !oldOp) return Refuse(ctx, "操作员不能为空，请重新选择！");
    if (guid.empty() || guid.size() > 64) return Refuse(ctx, "客户端标识不正确！");

    std::optional<Session> current = ctx.services.sessions.find(ctx.token);
    // A screen locked for longer than the idle time: its session ended, but the same client may
    // continue it with the password (unlock, hand-over).
    if (!current && (*status == 2 || *status == 3)) current = ctx.services.sessions.findTimedOut(ctx.token);
    // The session counts as the caller's own only if both the client identifier and the previous
    // operator agree with it. Without a session this is false, which makes the dereferences of
    // current behind it valid.
    const bool sameClient = current && current->loginguid == guid && current->opId == *oldOp;

    if (*status == -1) {
        // A logout answers with result 0 even when the session does not match; then only msg tells
        // of it, and no session is ended.
        ctx.reply["myresult"] = "0";
        if (!sameClient || current->accountId != *account) return ctx.msg(kSessionExpired);
        ctx.services.sessions.end(ctx.token, "logout");
        ctx.setCookies.push_back(ClearedSessionCookie());
        return ctx.msg("");
    }
    // A hand-over needs the old operator's session, but unlike an unlock it does not compare the
    // account set or the new operator with it.
    if (*status == 2 && !sameClient) return Refuse(ctx, kSessionExpired);
    if (*status == 3) {
        // Only the operator who locked the screen unlocks it.
        if (!sameClient || current->accountId != *account || *newOp != *oldOp) return Refuse(ctx, kSessionExpired);
    } else if (*status != 1 && *status != 2) {
        return Refuse(ctx, "登陆方式不正确！");
    }
    OperatorInfo op;
    if (Status e = Authenticate(ctx, *account, *newOp, ctx.str("pwd"), &op); !e) return Refuse(ctx, e.message());
    // Each successful login, hand-over or unlock gets a new session token.
    StartSession(ctx, *account, op);
}

// ---------------------------------------------------------------- password

void LoginPassword(MethodContext& ctx) {
    // An empty msg is the success answer: nothing sets it again after the commit.
    ctx.reply["msg"] = "";
    // 0 clears one's own password, 2 replaces it, and 1 lets an administrator reset another
    // operator's to empty. 0 and 2 both demand the old password.
    const int64_t editflag = ctx.integer("editflag").value_or(-1);
    const auto target = ctx.integer("newopid");
    if (!target) return ctx.msg("操作员不正确！");
    const std::string address = PeerAddress(ctx);
    // Optional because a reset checks no password. It is filled for 0 and 2 only, which is why the
    // uses below stand under editflag != 1.
    std::optional<CountedCheck> check;
    if (editflag == 0 || editflag == 2) {
        if (*target != ctx.op.staffId) return ctx.msg("只能修改自己的登陆密码！");
        // The same account, operator and address as at login, so wrong old passwords here add to
        // the failures counted there. emplace builds it in place, as the class cannot be copied.
        check.emplace(ctx.services.throttle, ctx.session->accountId, ctx.op.staffId, address);
        if (Status refusal = check->mayCheck(); !refusal) return ctx.msg(refusal.message());
    } else if (editflag == 1) {
        if (!ctx.op.admin) return ctx.msg("操作被阻止！\r\n原因：只有管理员才能重置其他操作员的密码！");
        // A reset needs no old password: one's own password changes only with it, so that
        // a stolen session cannot take the account over.
        if (*target == ctx.op.staffId) return ctx.msg("请使用更改登陆密码修改自己的密码！");
        OperatorInfo other;
        bool found = false;
        if (Status s = LoadOperator(*ctx.db, *target, &other, &found); !s) return ctx.msg(s.message());
        if (!found) return ctx.msg("操作员不存在！");
    } else {
        return ctx.msg("修改方式不正确！");
    }
    // One turn covers both costly steps, checking the old password and hashing the new one.
    HashingTurn turn(address);
    if (!turn) return ctx.msg(kHashingBusy);
    std::string newPassword;
    if (editflag != 1) {
        std::string hash;
        if (Status s = LoadPasswordHash(*ctx.db, ctx.op.staffId, &hash); !s) return ctx.msg(s.message());
        if (!PasswordMatches(hash, ctx.str("oldpwd"))) {
            check->wrong();
            return ctx.msg("旧密码错误，请重新输入！");
        }
        // Reported before the new password is looked at: a new one that is too long is no failed
        // attempt.
        check->right();
        if (editflag == 2) newPassword = ctx.str("newpwd");
        // Counts characters, not bytes: 50 Chinese characters pass although they take 150 bytes in
        // UTF-8.
        if (Utf8Length(newPassword) > 50) return ctx.msg("新密码内容太长，请重新输入！");
    }
    const std::string hash = HashPassword(newPassword);
    if (hash.empty()) return ctx.msg("密码无法保存！");
    // Opened only after the hashing, so the transaction spans just the one update.
    Transaction tx(*ctx.db);
    if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
    Stmt s(*ctx.db, "UPDATE aa_staff SET pwd = ? WHERE staffid = ?");
    // For 0 and 2 the target was checked to equal the session's operator, so this updates the row
    // whose old password was verified.
    s.bind(1, hash).bind(2, *target);
    if (Status st = s.run(); !st) return ctx.msg(st.message());
    if (Status st = tx.commit(); !st) return ctx.msg(st.message());
}

}  // namespace

// The first two must be reachable without a session, so LoginUser looks up the token itself.
// LoginPassword uses ctx.session and ctx.op unchecked and relies on its access level for them.
void RegisterLoginMethods(MethodRegistry& r) {
    r.add({method::kGetLoginData, Access::Public, GetLoginData});
    r.add({method::kLoginUser, Access::Public, LoginUser});
    r.add({method::kLoginPwd, Access::SessionOldOpId, LoginPassword});
}

}  // namespace qv::server
