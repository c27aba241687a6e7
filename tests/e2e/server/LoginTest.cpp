// Login, sessions, the login lists and the password methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <regex>
#include <thread>

#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"

using namespace qv;
using namespace qv::test;

namespace {

// Checks logins, sessions and password changes over HTTP, mostly by looking at the message texts
// and at what a client can still read afterwards. A session is a QVSESSION cookie tied to an
// account set and an operator, so many tests copy that cookie into a second client or change the
// identity the client claims. A plain read of aa_department serves as the probe: an empty message
// means the session is accepted, the text about an expired login means it is not. Operators are
// created per test, and the administrator's client stands ready beside them.
bool HasSessionCookie(QvClient& c) {
    for (const auto& line : c.cookies())
        if (line.find("QVSESSION") != std::string::npos) return true;
    return false;
}

// The Netscape cookie line of the client's session, to hand to another client.
std::string SessionLine(QvClient& c) {
    for (const auto& line : c.cookies())
        if (line.find("QVSESSION") != std::string::npos) return line;
    return {};
}

// Builds the XT_LoginPWD request with the client's own operator as oldopid and the target as
// newopid. The tests use editflag 0 to reset one's own password to empty, 1 for an administrator
// resetting another operator, and 2 to change one's own password with the old one. Numbers travel
// as strings.
Json PasswordBody(const QvClient& c, int editflag, const std::string& oldpwd, const std::string& newpwd, int target) {
    Json b;
    b["loginflag"] = "0";
    b["accountid"] = std::to_string(c.account);
    b["editflag"] = std::to_string(editflag);
    b["oldpwd"] = oldpwd;
    b["newpwd"] = newpwd;
    b["oldopid"] = std::to_string(c.op);
    b["newopid"] = std::to_string(target);
    b["op"] = "x";
    return b;
}

}  // namespace

TEST_F(E2eTest, AdministratorLoginAnswersEveryMemberAndAnHttpOnlyCookie) {
    QvClient c(server->baseUrl());
    Reply r = c.login(1, 1, kAdminPassword);
    ASSERT_EQ(r.str("myresult"), "0") << r.raw;
    EXPECT_EQ(r.str("msg"), "");
    EXPECT_NE(r.str("rightname").find("管理员权限"), std::string::npos);
    // Only the presence of these members is checked here; their values may depend on the data.
    for (const char* k : {"rightdetail", "leavemin", "departmentid", "departmentname", "printwayid", "printwayname"})
        EXPECT_TRUE(r.result.contains(k)) << k;
    EXPECT_EQ(r.str("leavemin"), "0");
    EXPECT_EQ(r.str("departmentid"), "0");
    const std::string line = SessionLine(c);
    ASSERT_FALSE(line.empty());
    // In the Netscape cookie format as libcurl writes it, an HttpOnly cookie has this prefix
    // before its domain. Searching backwards from position 0 can only match at the very start of
    // the line.
    EXPECT_EQ(line.rfind("#HttpOnly_", 0), 0u) << line;
}

TEST_F(E2eTest, OperatorRightsTravelSeparatedAndWithoutTheAdministratorRole) {
    const int id = addOperator("op-rights", "a", {"0101002", "0100103"});
    QvClient c(server->baseUrl());
    Reply r = c.login(1, id, "a");
    ASSERT_EQ(r.str("myresult"), "0") << r.raw;
    EXPECT_EQ(r.str("rightname").find("管理员权限"), std::string::npos);
    // The rights were given in the other order, so this also fixes that they come back ascending
    // and joined by commas.
    EXPECT_EQ(r.str("rightdetail"), "0100103,0101002");
}

TEST_F(E2eTest, LoginRefusals) {
    // The two closing flags choose the refusal expected below: true, false makes an operator who
    // has left, false, true one who may not log in on the PC.
    const int left = addOperator("op-left", "a", {}, false, 0, true, false);
    const int mobileOnly = addOperator("op-mobile", "a", {}, false, 0, false, true);
    struct Case {
        int account, op;
        std::string pwd;
        const char* expected;
    } cases[] = {
        {1, 1, "wrong", "密码错误"},
        {1, 1, "", "密码错误"},
        {1, 999, "x", "操作员不存在"},
        {2, 1, kAdminPassword, "账套不存在"},
        {1, left, "a", "离职"},
        {1, mobileOnly, "a", "电脑登陆"},
    };
    for (const auto& k : cases) {
        // A fresh client for each case, so that no cookie of an earlier case can hide or fake a
        // session.
        QvClient c(server->baseUrl());
        Reply r = c.login(k.account, k.op, k.pwd);
        ASSERT_TRUE(r.ok()) << r.raw;
        // The exact code is left open; what counts is that it is 2 or more and that the text names
        // the reason.
        EXPECT_GE(std::stoi(r.str("myresult")), 2) << k.expected;
        EXPECT_NE(r.str("msg").find(k.expected), std::string::npos) << r.str("msg");
        EXPECT_FALSE(HasSessionCookie(c)) << k.expected;
        // Nothing but the connection methods works without a login.
        EXPECT_EQ(c.read("aa_department", "*", "").str("msg"), "登录已失效，请重新登录！");
    }
}

TEST_F(E2eTest, RequestsWithoutAMatchingSessionRunNothing) {
    // Compared again at the end, to show that the refused insert wrote no row and not merely that
    // it answered with an error.
    const int before = static_cast<int>(count("aa_department"));
    // No cookie at all.
    QvClient anonymous(server->baseUrl());
    // Claims to be the administrator without having logged in; the operator number in the request
    // must not be enough.
    anonymous.op = 1;
    EXPECT_EQ(anonymous.insert("aa_department", "name,namecode,controller,billmark,remark,useflag",
                               "'东区','','','','',0", "name='东区'", "名称", "departmentid")
                  .str("msg"),
              "登录已失效，请重新登录！");
    // A forged cookie.
    QvClient forged(server->baseUrl());
    forged.op = 1;
    // The tab-separated fields are domain, subdomain flag, path, secure flag, expiry, name and
    // value; expiry 0 means a cookie that lasts for the session.
    forged.setCookie("127.0.0.1\tFALSE\t/\tFALSE\t0\tQVSESSION\t" + std::string(64, 'a'));
    EXPECT_EQ(forged.read("aa_staff", "*", "").str("msg"), "登录已失效，请重新登录！");
    // A stolen cookie used for another operator or account set.
    const int other = addOperator("op-victim", "v", {"0100302"});
    QvClient thief(server->baseUrl());
    // This cookie belongs to operator 1 of account set 1. First the operator differs from it, then
    // the account set, so each half of the check is tried alone.
    thief.setCookie(SessionLine(*admin));
    thief.account = 1;
    thief.op = other;
    EXPECT_EQ(thief.read("aa_department", "*", "").str("msg"), "登录已失效，请重新登录！");
    thief.op = 1;
    thief.account = 2;
    EXPECT_EQ(thief.read("aa_department", "*", "").str("msg"), "登录已失效，请重新登录！");
    // With the right identity the same cookie works (the client's other connections share it).
    thief.account = 1;
    // It also shows that the refused tries with the same cookie did not end the session they
    // borrowed.
    EXPECT_EQ(thief.read("aa_department", "*", "").str("msg"), "");
    EXPECT_EQ(count("aa_department"), before);
}

TEST_F(E2eTest, LogoutEndsTheSessionForEveryConnection) {
    auto c = adminClient();
    QvClient second(server->baseUrl());
    // The second client never logs in; it takes over the cookie and sets the matching identity by
    // hand, like a further connection of the same program.
    second.setCookie(SessionLine(*c));
    second.account = 1;
    second.op = 1;
    // Has to succeed before the logout, or the refusal below would prove nothing.
    ASSERT_EQ(second.read("aa_department", "*", "").str("msg"), "");
    Reply out = c->logout();
    EXPECT_TRUE(out.ok());
    EXPECT_EQ(c->read("aa_department", "*", "").str("msg"), "登录已失效，请重新登录！");
    EXPECT_EQ(second.read("aa_department", "*", "").str("msg"), "登录已失效，请重新登录！");
    // The administrator's other session is not touched.
    EXPECT_EQ(admin->read("aa_department", "*", "").str("msg"), "");
}

TEST_F(E2eTest, HandOverAndUnlockMustMatchTheSession) {
    const int b = addOperator("op-b", "bb", {});
    // In the calls below the fourth argument of login is 3 for an unlock and 2 for a hand-over,
    // and the fifth, where given, names the operator who holds the session.
    auto c = adminClient();
    // Unlock by someone else than the locked operator.
    EXPECT_GE(std::stoi(c->login(1, b, "bb", 3, 1).str("myresult")), 2);
    // Unlock with a wrong password keeps the screen locked; the right one unlocks.
    EXPECT_EQ(c->login(1, 1, "bad", 3).str("myresult"), "2");
    EXPECT_EQ(c->login(1, 1, kAdminPassword, 3).str("myresult"), "0");
    // Neither the refused unlocks nor the successful one may cost the client its session.
    EXPECT_EQ(c->read("aa_department", "*", "").str("msg"), "");
    // A hand-over from an operator who is not the session's is refused.
    QvClient stranger(server->baseUrl());
    // The password of op-b is right, but this client holds no session of operator 1 that could be
    // handed over.
    EXPECT_EQ(stranger.login(1, b, "bb", 2, 1).str("msg"), "登录已失效，请重新登录！");
    // A real hand-over: the old operator's session ends, the new one works.
    const std::string before = SessionLine(*c);
    Reply hand = c->login(1, b, "bb", 2, 1);
    ASSERT_EQ(hand.str("myresult"), "0") << hand.raw;
    EXPECT_EQ(c->read("aa_department", "*", "").str("msg"), "");
    QvClient old(server->baseUrl());
    old.setCookie(before);
    // The old cookie is shown with its own old identity, so the refusal comes from the ended
    // session and not from a mismatch.
    old.op = 1;
    EXPECT_EQ(old.read("aa_department", "*", "").str("msg"), "登录已失效，请重新登录！");
}

TEST_F(E2eTest, RepeatedWrongPasswordsLockTheLoginForAWhile) {
    const int id = addOperator("op-guess", "right", {});
    QvClient c(server->baseUrl());
    // All five guesses are still answered as wrong passwords; the lock shows from the sixth
    // attempt on.
    for (int i = 0; i < 5; ++i) EXPECT_NE(c.login(1, id, "guess" + std::to_string(i)).str("msg").find("密码错误"), std::string::npos);
    // The right password is refused as well: during the lock the reply does not tell whether a
    // guess was correct.
    Reply locked = c.login(1, id, "right");
    EXPECT_EQ(locked.str("myresult"), "2");
    EXPECT_NE(locked.str("msg").find("次数过多"), std::string::npos) << locked.str("msg");
}

TEST_F(E2eTest, LoginListsOfferAccountSetsAndOperatorsWithoutPasswords) {
    QvClient c(server->baseUrl());
    Json b;
    b["loginflag"] = "0";
    b["accountid"] = "0";
    b["opid"] = "0";
    // With loadflag 0 the reply lists the account sets, with 1 further down the operators of the
    // chosen accountid.
    b["loadflag"] = "0";
    b["condition"] = "a.useflag=0 and  1=1";
    Reply sets = c.post("AA_GetLoginData", b);
    EXPECT_EQ(sets.str("msg"), "ok");
    MemTable t;
    ASSERT_TRUE(LoadDataset(sets, t));
    // The column list is compared as a whole, so an additional column, such as a password, would
    // fail the test.
    EXPECT_EQ(ColumnNames(t), (std::vector<std::string>{"sysinfoid", "accountname"}));
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.textAt(0, 1), "演示账套");

    // Both codes match the search for op- below; they differ in that op-gone belongs to someone
    // who has left.
    addOperator("op-list", "x", {});
    addOperator("op-gone", "x", {}, false, 0, true, false);
    b["accountid"] = "1";
    b["loadflag"] = "1";
    b["condition"] = "a.loginflag_p=1 and  (a.tablecode like '%op-%' or  (a.name like '%op-%' or a.namecode like "
                     "'%op-%') or b.name like '%op-%')";
    Reply ops = c.post("AA_GetLoginData", b);
    EXPECT_EQ(ops.str("msg"), "ok");
    MemTable o;
    ASSERT_TRUE(LoadDataset(ops, o));
    EXPECT_EQ(ColumnNames(o), (std::vector<std::string>{"staffid", "tablecode", "name", "namecode", "by_department"}));
    std::vector<std::string> codes;
    for (int i = 0; i < o.recordCount(); ++i) codes.push_back(o.textAt(i, 1));
    // Looks for the two codes instead of comparing the whole list, so other operators whose codes
    // contain op- do no harm.
    EXPECT_NE(std::find(codes.begin(), codes.end(), "op-list"), codes.end());
    EXPECT_EQ(std::find(codes.begin(), codes.end(), "op-gone"), codes.end()) << "staff who left are not offered";

    // Only the columns the dialog sends may be named.
    for (const char* cond : {"a.pwd like '$%'", "a.gly_flag=1", "a.loginflag_p=1 and exists (select 1 from "
                                                                 "v_ss_saledetail x where 1=1)",
                             "a.loginflag_p=1 union select pwd from aa_staff"}) {
        // The rest of the body stays as in the successful request, so the condition alone decides.
        // The four texts try a password column, the administrator flag, a subquery and a union.
        b["condition"] = cond;
        Reply r = c.post("AA_GetLoginData", b);
        EXPECT_EQ(r.str("datacontent"), "") << cond;
        EXPECT_NE(r.str("msg"), "ok") << cond;
    }
}

TEST_F(E2eTest, PasswordChangeResetAndAdministratorReset) {
    const int id = addOperator("op-pwd", "old", {});
    QvClient c(server->baseUrl());
    ASSERT_EQ(c.login(1, id, "old").str("myresult"), "0");
    // A change needs the old password.
    EXPECT_NE(c.post("XT_LoginPWD", PasswordBody(c, 2, "wrong", "new", id)).str("msg").find("旧密码错误"),
              std::string::npos);
    EXPECT_EQ(c.post("XT_LoginPWD", PasswordBody(c, 2, "old", "new", id)).str("msg"), "");
    // Read straight from the table: the new password is stored as an encoded Argon2 hash, which
    // starts with this mark, and not as plain text.
    EXPECT_NE(scalar("SELECT pwd FROM aa_staff WHERE staffid = " + std::to_string(id)).find("$argon2"), std::string::npos);
    // Only the own password can be changed or reset that way.
    EXPECT_NE(c.post("XT_LoginPWD", PasswordBody(c, 2, "new", "x", 1)).str("msg"), "");
    EXPECT_NE(c.post("XT_LoginPWD", PasswordBody(c, 0, "new", "", 1)).str("msg"), "");
    // An operator who is no administrator cannot reset another's password.
    EXPECT_NE(c.post("XT_LoginPWD", PasswordBody(c, 1, "", "", 1)).str("msg").find("管理员"), std::string::npos);
    // Shows that the change took effect and that the refused requests in between left the new
    // password alone.
    EXPECT_EQ(c.login(1, id, "new").str("myresult"), "0");
    // Own reset to empty.
    EXPECT_EQ(c.post("XT_LoginPWD", PasswordBody(c, 0, "new", "", id)).str("msg"), "");
    EXPECT_EQ(c.login(1, id, "").str("myresult"), "0");
    // The administrator resets the operator's password to empty.
    EXPECT_EQ(c.post("XT_LoginPWD", PasswordBody(c, 2, "", "again", id)).str("msg"), "");
    // The administrator gives neither an old nor a new password; editflag 1 and the target are
    // enough.
    EXPECT_EQ(admin->post("XT_LoginPWD", PasswordBody(*admin, 1, "", "", id)).str("msg"), "");
    EXPECT_EQ(c.login(1, id, "").str("myresult"), "0");
    // The request needs the session of "oldopid".
    QvClient other(server->baseUrl());
    // The operator's password is empty at this point, so the empty old password in the request
    // would be right. Only the missing session can be the reason for the refusal.
    other.op = id;
    EXPECT_EQ(other.post("XT_LoginPWD", PasswordBody(other, 0, "", "", id)).str("msg"), "登录已失效，请重新登录！");
}

// An empty password is a password like any other: however an operator came to have none (never
// set, given empty, reset by the administrator, reset by himself), he logs in with a whole
// session, and a session that resets its own password to empty goes on working.
TEST_F(E2eTest, AnEmptyPasswordLogsInWithAWholeSession) {
    // All four operators get the same rights, so that the loop below can send the same requests
    // for each of them.
    const std::vector<std::string> rights = {"0100302", "0100303"};
    const int never = addOperator("op-never", "x", rights);
    // Written straight into the table to get a row whose password is NULL, while the other three
    // receive an empty one through addOperator or a password request.
    exec("UPDATE aa_staff SET pwd = NULL WHERE staffid = " + std::to_string(never));
    const int given = addOperator("op-given", "", rights);
    const int byAdmin = addOperator("op-byadmin", "Before-1", rights);
    ASSERT_EQ(admin->post("XT_LoginPWD", PasswordBody(*admin, 1, "", "", byAdmin)).str("msg"), "");
    const int byHimself = addOperator("op-himself", "Before-2", rights);
    QvClient himself(server->baseUrl());
    ASSERT_EQ(himself.login(1, byHimself, "Before-2").str("myresult"), "0");
    // 重置密码为空, and the very next requests of that session are answered.
    ASSERT_EQ(himself.post("XT_LoginPWD", PasswordBody(himself, 0, "Before-2", "", byHimself)).str("msg"), "");
    // The reset must not end the session that asked for it.
    EXPECT_EQ(himself.read("aa_department", "*", "").str("msg"), "");
    // An empty password is hashed like any other; the column does not go blank.
    EXPECT_NE(scalar("SELECT pwd FROM aa_staff WHERE staffid = " + std::to_string(byHimself)).find("$argon2"),
              std::string::npos);
    for (int id : {never, given, byAdmin, byHimself}) {
        SCOPED_TRACE(id);
        QvClient c(server->baseUrl());
        Reply login = c.login(1, id, "");
        ASSERT_EQ(login.str("myresult"), "0") << login.raw;
        EXPECT_EQ(login.str("msg"), "");
        Reply read = c.read("aa_department", "*", "");
        EXPECT_EQ(read.str("msg"), "");
        EXPECT_NE(read.raw.find("datacontent"), std::string::npos);
        // The id makes the name different in each pass, so the count below finds exactly the row
        // this pass inserted.
        const std::string name = "东区" + std::to_string(id);
        EXPECT_EQ(c.insert("aa_department", "name,namecode,controller,billmark,remark,useflag",
                           "'" + name + "','','','','',0", "name='" + name + "'", "名称", "departmentid")
                      .str("msg"),
                  "");
        EXPECT_EQ(count("aa_department", "name='" + name + "'"), 1);
        EXPECT_EQ(c.post("XT_Warn", Envelope(c)).str("msg"), "");
        // A wrong password is still wrong, and the empty one stays until he sets another.
        QvClient wrong(server->baseUrl());
        // A wrong password is refused although the stored one is empty, so empty does not mean
        // that anything is accepted.
        EXPECT_NE(wrong.login(1, id, "guess").str("msg").find("密码错误"), std::string::npos);
        ASSERT_EQ(c.post("XT_LoginPWD", PasswordBody(c, 2, "", "New-pw-1", id)).str("msg"), "");
        EXPECT_EQ(c.read("aa_department", "*", "").str("msg"), "");
        QvClient again(server->baseUrl());
        // This is the second failure of this operator in the loop, below the limit of five, so the
        // login on the next line is not locked out.
        EXPECT_NE(again.login(1, id, "").str("msg").find("密码错误"), std::string::npos);
        EXPECT_EQ(again.login(1, id, "New-pw-1").str("myresult"), "0");
    }
}

TEST_F(E2eTest, AnOperatorLockedAtOneAddressStillLogsInAtAnother) {
    const int id = addOperator("op-storm", "Right-pw-1", {});
    QvClient storm(server->baseUrl());  // from 127.0.0.1
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(storm.login(1, id, "guess" + std::to_string(i)).str("msg").find("密码错误"), std::string::npos);
    Reply locked = storm.login(1, id, "Right-pw-1");
    EXPECT_EQ(locked.str("myresult"), "2");
    // The whole text must match, with a number of seconds in its middle.
    EXPECT_TRUE(std::regex_match(locked.str("msg"), std::regex("密码错误次数过多，请[0-9]+秒后再试！"))) << locked.str("msg");
    QvClient office(server->baseUrl());
    // The same operator from another loopback address: the five failures count against operator
    // and address together, not against the operator alone.
    office.setLocalAddress("127.0.0.2");
    office.guid = "{0F8FAD5B-D9CB-469F-A165-70867728950F}";
    Reply r = office.login(1, id, "Right-pw-1");
    EXPECT_EQ(r.str("myresult"), "0") << r.str("msg");
    EXPECT_EQ(office.read("aa_department", "*", "").str("msg"), "");
    // The storm's address stays locked after the success elsewhere.
    EXPECT_NE(storm.login(1, id, "Right-pw-1").str("msg").find("次数过多"), std::string::npos);
}

TEST_F(E2eTest, AnAdministratorChangesHisOwnPasswordOnlyWithTheOldOne) {
    // The last argument makes op-boss an administrator, so the refusals below do not come from a
    // missing right.
    const int boss = addOperator("op-boss", "Boss-pw-1", {}, true);
    const int clerk = addOperator("op-clerk", "Clerk-pw-1", {});
    QvClient c(server->baseUrl());
    ASSERT_EQ(c.login(1, boss, "Boss-pw-1").str("myresult"), "0");
    // An empty and a chosen new password are both tried, since editflag 1 could otherwise be used
    // to get round the old password.
    for (const char* newpwd : {"", "Stolen-1"})
        EXPECT_EQ(c.post("XT_LoginPWD", PasswordBody(c, 1, "", newpwd, boss)).str("msg"), "请使用更改登陆密码修改自己的密码！");
    QvClient again(server->baseUrl());
    // This wrong try counts as one failure, which stays below the limit, so the next login is
    // judged by its password.
    EXPECT_EQ(again.login(1, boss, "").str("myresult"), "2");
    EXPECT_EQ(again.login(1, boss, "Boss-pw-1").str("myresult"), "0") << "the password did not change";
    // His own password changes with the old one only.
    EXPECT_NE(c.post("XT_LoginPWD", PasswordBody(c, 2, "wrong", "Boss-pw-2", boss)).str("msg").find("旧密码错误"),
              std::string::npos);
    EXPECT_EQ(c.post("XT_LoginPWD", PasswordBody(c, 2, "Boss-pw-1", "Boss-pw-2", boss)).str("msg"), "");
    // The client again was logged in with the former password; a new login with the new one
    // succeeds on the same client.
    EXPECT_EQ(again.login(1, boss, "Boss-pw-2").str("myresult"), "0");
    // Other operators he still resets.
    EXPECT_EQ(c.post("XT_LoginPWD", PasswordBody(c, 1, "", "", clerk)).str("msg"), "");
    EXPECT_EQ(again.login(1, clerk, "").str("myresult"), "0");
}

TEST_F(E2eTest, ABurstOfLoginsLeavesOtherRequestsServed) {
    // Wrong passwords from many addresses: each one costs a password hash, none is locked yet.
    constexpr int kLogins = 80;
    std::atomic<int> finished{0}, hashed{0}, busy{0}, other{0};
    std::mutex otherMutex;
    std::string firstOther;
    std::vector<std::thread> burst;
    for (int t = 0; t < kLogins; ++t) {
        burst.emplace_back([&, t] {
            QvClient c(server->baseUrl());
            c.setLocalAddress("127.0.1." + std::to_string(1 + t));
            const Reply r = c.login(1, 1, "wrong-" + std::to_string(t));
            const std::string msg = r.str("msg");
            if (msg == "密码错误，请重新输入！") {
                ++hashed;
            } else if (msg.find("服务器正忙") != std::string::npos) {
                ++busy;
            } else if (other++ == 0) {
                std::lock_guard<std::mutex> lock(otherMutex);
                firstOther = r.raw;
            }
            // Raised after the reply has been sorted; the reading loop below watches it to know
            // when the burst is over.
            ++finished;
        });
    }
    // The reader comes on a new connection each time, as a client that starts meanwhile.
    const std::vector<std::string> session = admin->cookies();
    double worst = 0;
    int reads = 0, failed = 0;
    do {
        const auto t0 = std::chrono::steady_clock::now();
        QvClient reader(server->baseUrl());
        for (const auto& line : session) reader.setCookie(line);
        reader.account = 1;
        reader.op = 1;
        if (reader.read("aa_department", "*", "").str("msg") != "") ++failed;
        // The time includes setting up the client and its connection, since a wait may show there
        // as well.
        worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // At least five reads are made even if the burst ends early, and otherwise they go on
        // until all 80 logins are answered.
        ++reads;
    } while (finished < kLogins || reads < 5);
    for (auto& t : burst) t.join();
    EXPECT_EQ(other.load(), 0) << firstOther;
    // Without at least one hashed login, the reads would not have run beside any hashing.
    EXPECT_GT(hashed.load(), 0);
    EXPECT_EQ(failed, 0);
    EXPECT_LT(worst, 10.0) << "a read waited for the password hashes";
    std::printf("%d logins: %d hashed, %d told the server is busy; %d reads meanwhile, the slowest %.3f s\n", kLogins,
                hashed.load(), busy.load(), reads, worst);
}
