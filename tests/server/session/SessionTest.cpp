/*
 * Tests sessions, the throttle on wrong passwords and the session cookie. The session tests run
 * SessionManager on a real system database, move its clock by hand and read xt_session directly to
 * see what was written. The throttle tests use no database: they pass the time into the calls, and
 * use either the direct failed call or begin followed by failed or cancel. The cookie test checks
 * how the session cookie is read from a header and which attributes it is sent with.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/server/support/TempDir.h"
#include "server/storage/Catalog.h"
#include "server/session/Cookies.h"
#include "server/session/LoginThrottle.h"
#include "server/storage/Migrations.h"
#include "server/session/SessionManager.h"

using namespace qv;
using namespace qv::server;

namespace {

// sessions is built from pool and settings and declared after them, so it is destroyed first; dir
// is declared first and so outlives them all.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Connection c;
        ASSERT_TRUE(Connection::Open(dir / "sys.db", true, &c).ok());
        ASSERT_TRUE(CreateOrMigrate(c, Catalog::System(), kSystemDbVersion, SystemMigrations()).ok());
        ConfigFile cfg;
        // Every step of minutes in the tests below is measured against this limit of 30.
        cfg.values["session_idle_minutes"] = "30";
        ASSERT_TRUE(settings.load(c, cfg, std::string(32, 'k')).ok());
        // Opened only after the migration above, so that the pool finds a file with its tables in
        // place.
        pool = std::make_unique<ConnectionPool>(dir / "sys.db");
        sessions = std::make_unique<SessionManager>(*pool, settings);
        // The lambda reads the member now at each call, so "now += ..." in a test moves the
        // manager's time at once and no test has to sleep.
        sessions->setClock([this] { return now; });
    }
    // Returns the plain token, which is what find, findTimedOut and end take. op is the operator
    // id that shows up as opId in the session and as opid in the table.
    std::string open(int64_t op, const std::string& guid = "{G}") {
        std::string token;
        Session s;
        EXPECT_TRUE(sessions->open(guid, 1, op, "client", "machine", &token, &s).ok());
        return token;
    }
    // Reads through a pooled connection, past SessionManager, so the tests see what is in the
    // table and not what the manager remembers. A missing value comes back as "NULL".
    std::string stored(const std::string& sql) {
        PooledConnection c;
        EXPECT_TRUE(pool->acquire(&c).ok());
        return Stmt(*c, sql).scalarText().value_or("NULL");
    }
    test::TempDir dir;
    Settings settings;
    std::unique_ptr<ConnectionPool> pool;
    std::unique_ptr<SessionManager> sessions;
    SessionManager::Clock::time_point now = SessionManager::Clock::now();
};

}  // namespace

// Two logins of one operator must give different tokens and leave two open rows: the second does
// not end the first.
TEST_F(SessionTest, TokensAreRandomAndKeptOnlyAsHashes) {
    const std::string a = open(1), b = open(1);
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    // Looks for the plain token in the hash column; finding it would mean that the token was
    // stored unhashed.
    EXPECT_EQ(stored("SELECT count(*) FROM xt_session WHERE tokenhash = '" + a + "'"), "0");
    EXPECT_EQ(stored("SELECT count(*) FROM xt_session WHERE logouttime IS NULL"), "2");
    auto s = sessions->find(a);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->opId, 1);
    EXPECT_EQ(s->loginguid, "{G}");
    EXPECT_FALSE(sessions->find(""));
    // A valid token with one more character must not match either.
    EXPECT_FALSE(sessions->find(a + "0"));
}

// With the limit of 30 minutes, a is used at minute 20 and again at 40, so it is never idle for
// more than 20. b is not used after minute 0 and has been idle for 40 when it is asked for.
TEST_F(SessionTest, IdleSessionsExpireAndUseKeepsThemAlive) {
    const std::string a = open(1), b = open(2);
    now += std::chrono::minutes(20);
    EXPECT_TRUE(sessions->find(a));
    now += std::chrono::minutes(20);
    EXPECT_TRUE(sessions->find(a)) << "used 20 minutes ago";
    EXPECT_FALSE(sessions->find(b)) << "idle for 40 minutes";
    EXPECT_EQ(stored("SELECT endreason FROM xt_session WHERE opid = 2"), "timeout");
    // The timed-out session can still be recognised (for an unlock with the password).
    auto timedOut = sessions->findTimedOut(b);
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(timedOut->opId, 2);
    // a is still live, so it must not count as timed out.
    EXPECT_FALSE(sessions->findTimedOut(a));
    // Sessions nobody asks for again are dropped when the next login comes.
    now += std::chrono::minutes(31);
    // a was last used at minute 40 and it is now 71, so it has been idle for 31. No find is made
    // for it; the new login alone has to drop it and write the reason.
    open(3);
    EXPECT_EQ(sessions->liveCount(), 1u);
    EXPECT_EQ(stored("SELECT endreason FROM xt_session WHERE opid = 1"), "timeout");
}

TEST_F(SessionTest, EndingAndOperatorRemoval) {
    // a and b belong to operator 1 under different guids, c to operator 3, so ending one operator
    // can be told from ending everything.
    const std::string a = open(1), b = open(1, "{H}"), c = open(3);
    sessions->end(a, "logout");
    EXPECT_FALSE(sessions->find(a));
    EXPECT_FALSE(sessions->findTimedOut(a)) << "a logout is final";
    EXPECT_TRUE(sessions->find(b));
    sessions->endOperator(1, 1, "operator");
    EXPECT_FALSE(sessions->find(b));
    EXPECT_TRUE(sessions->find(c));
    // Only c is left: a was logged out and b ended together with its operator.
    EXPECT_EQ(sessions->liveCount(), 1u);
}

TEST_F(SessionTest, LiveSessionsSurviveARestart) {
    const std::string a = open(5);
    const std::string ended = open(6);
    sessions->end(ended, "logout");
    // A second manager on the same database plays the restarted server; it knows only what load
    // reads back from the rows. It is not given the test clock, but the fixture took now from the
    // real one moments ago, so the session is well within its 30 minutes.
    SessionManager again(*pool, settings);
    ASSERT_TRUE(again.load().ok());
    auto s = again.find(a);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->opId, 5);
    EXPECT_FALSE(again.find(ended));
}

// A limit of three failures and a lock of 60 seconds. All calls but the last use t0, so nothing
// here can run out by itself.
TEST(LoginThrottleTest, LocksAfterTheLimitAndSuccessResets) {
    using C = LoginThrottle::Clock;
    LoginThrottle t(3, std::chrono::seconds(60));
    const C::time_point t0 = C::now();
    const std::string a = "10.0.0.1";
    t.failed(1, 7, a, t0);
    t.failed(1, 7, a, t0);
    EXPECT_EQ(t.waitSeconds(1, 7, a, t0), 0);
    t.succeeded(1, 7, a);
    // Four failures have been reported by the next check, but only the two since the success
    // count. The third after it sets the lock.
    t.failed(1, 7, a, t0);
    t.failed(1, 7, a, t0);
    EXPECT_EQ(t.waitSeconds(1, 7, a, t0), 0) << "success started the count again";
    t.failed(1, 7, a, t0);
    EXPECT_EQ(t.waitSeconds(1, 7, a, t0), 60);
    EXPECT_EQ(t.waitSeconds(1, 8, a, t0), 0) << "other operators are not locked";
    EXPECT_EQ(t.waitSeconds(2, 7, a, t0), 0) << "nor the same id of another account set";
    EXPECT_EQ(t.waitSeconds(1, 7, "10.0.0.2", t0), 0) << "nor the operator at another address";
    EXPECT_EQ(t.waitSeconds(1, 7, a, t0 + std::chrono::seconds(61)), 0);
}

TEST(LoginThrottleTest, EachFurtherLockAtTheAddressLastsLongerUpToTheMaximum) {
    using C = LoginThrottle::Clock;
    using std::chrono::seconds;
    // Limit 2, first lock 10 seconds, longest 50. Each lock doubles the one before until it
    // reaches the maximum: 10, 20, 40, then 50 in place of 80.
    LoginThrottle t(2, seconds(10), seconds(50));
    const std::string storm = "192.0.2.9", office = "192.0.2.10";
    C::time_point now = C::now();
    // Two wrong passwords a lock; the next two come as soon as the lock ends.
    for (int64_t expected : {10, 20, 40, 50, 50}) {
        t.failed(1, 1, storm, now);
        t.failed(1, 1, storm, now);
        EXPECT_EQ(t.waitSeconds(1, 1, storm, now), expected);
        EXPECT_EQ(t.waitSeconds(1, 1, office, now), 0) << "the storm does not lock the operator elsewhere";
        // Moves exactly to the end of the lock, where the wait must already be 0.
        now += seconds(expected);
        EXPECT_EQ(t.waitSeconds(1, 1, storm, now), 0);
    }
    // A success at the office leaves the storm's address where it is.
    t.failed(1, 1, office, now);
    t.succeeded(1, 1, office);
    t.failed(1, 1, storm, now);
    t.failed(1, 1, storm, now);
    // 50 shows that the series went on; had the success at the other address reset it, this would
    // be 10.
    EXPECT_EQ(t.waitSeconds(1, 1, storm, now), 50);
    // A success at the address starts it from the first lock again.
    t.succeeded(1, 1, storm);
    t.failed(1, 1, storm, now);
    t.failed(1, 1, storm, now);
    EXPECT_EQ(t.waitSeconds(1, 1, storm, now), 10);
    // Part of a second left is told as a whole second.
    EXPECT_EQ(t.waitSeconds(1, 1, storm, now + std::chrono::milliseconds(9500)), 1);
}

// begin hands out places for checks before their outcome is known, so that many simultaneous
// attempts cannot all be checked before the first failure is counted.
TEST(LoginThrottleTest, AtMostTheLimitOfChecksRunAndALockIsNotStretched) {
    using C = LoginThrottle::Clock;
    using std::chrono::seconds;
    LoginThrottle t(3, seconds(60), seconds(600));
    const std::string a = "10.0.0.7";
    const C::time_point t0 = C::now();
    // Many attempts at once: three may be checked, the others are not.
    std::vector<LoginThrottle::Attempt> checking;
    for (int i = 0; i < 10; ++i) {
        LoginThrottle::Attempt at = t.begin(1, 7, a, t0);
        EXPECT_EQ(at.wait, 0);
        // wait is 0 for all ten, as no lock is set yet; the last seven are turned away only
        // because the three places are taken.
        EXPECT_EQ(at.mayCheck(), i < 3) << i;
        // Kept because failed needs the very attempt that begin returned.
        if (at.mayCheck()) checking.push_back(at);
    }
    EXPECT_TRUE(t.begin(1, 8, a, t0).mayCheck()) << "another operator has his own count";
    for (const auto& at : checking) t.failed(at, t0);
    EXPECT_EQ(t.waitSeconds(1, 7, a, t0), 60);
    // Attempts during the lock are refused and leave it as it is, however many.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(t.begin(1, 7, a, t0 + seconds(10)).wait, 50);
    EXPECT_EQ(t.waitSeconds(1, 7, a, t0 + seconds(10)), 50);
    // After the lock, the next three checked failures lock for twice as long.
    const C::time_point t1 = t0 + seconds(60);
    // Each attempt is begun and reported in turn, so its place becomes a counted failure before
    // the next begin.
    for (int i = 0; i < 2; ++i) t.failed(t.begin(1, 7, a, t1), t1);
    EXPECT_EQ(t.waitSeconds(1, 7, a, t1), 0);
    t.failed(t.begin(1, 7, a, t1), t1);
    // 120 is twice the first lock and still below the maximum of 600.
    EXPECT_EQ(t.waitSeconds(1, 7, a, t1), 120);
}

TEST(LoginThrottleTest, AnAttemptNotCheckedOrCheckedBeforeASuccessDoesNotCount) {
    using C = LoginThrottle::Clock;
    using std::chrono::seconds;
    LoginThrottle t(2, seconds(60));
    const std::string a = "10.0.0.8";
    const C::time_point t0 = C::now();
    // Given back: its place is free again and no failure is left.
    t.cancel(t.begin(1, 7, a, t0));
    // With a limit of 2, these two cancelled attempts would use up the limit if they counted, and
    // the failure that follows could not be the first.
    t.cancel(t.begin(1, 7, a, t0));
    t.failed(t.begin(1, 7, a, t0), t0);
    EXPECT_EQ(t.waitSeconds(1, 7, a, t0), 0);
    // A wrong password checked while a right one started the address again counts for nothing.
    const LoginThrottle::Attempt early = t.begin(1, 7, a, t0);
    t.succeeded(1, 7, a);
    // early was begun before the success and is reported after it. If it counted, the next failure
    // would be the second and would lock.
    t.failed(early, t0);
    t.failed(t.begin(1, 7, a, t0), t0);
    EXPECT_EQ(t.waitSeconds(1, 7, a, t0), 0) << "one failure since the success";
    t.failed(t.begin(1, 7, a, t0), t0);
    EXPECT_EQ(t.waitSeconds(1, 7, a, t0), 60);
}

// The cookie's name has to match as a whole, so XQVSESSION and QVSESSIONX are passed over. The
// space after a semicolon is optional and quotes around the value are taken off.
TEST(CookieTest, SessionCookieIsFoundAmongOthers) {
    struct Case {
        const char* header;
        const char* expected;
    } cases[] = {
        {"QVSESSION=abc", "abc"},
        {"a=1; QVSESSION=abc; b=2", "abc"},
        {"a=1;QVSESSION=\"abc\"", "abc"},
        {"XQVSESSION=no; QVSESSIONX=no", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CookieValue(c.header, kSessionCookie), c.expected) << c.header;
    // HttpOnly keeps scripts in the page from reading the cookie, and Max-Age=0 makes the browser
    // drop it at once.
    EXPECT_NE(SessionCookie("t").find("HttpOnly"), std::string::npos);
    EXPECT_NE(ClearedSessionCookie().find("Max-Age=0"), std::string::npos);
}
