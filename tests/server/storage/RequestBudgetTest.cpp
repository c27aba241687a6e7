// A request's budget stops a statement that runs on: at its deadline, or once its client is
// found gone while the statement runs (the client is asked again and again, not only once), and
// every statement after it; without a budget in force nothing stops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "server/storage/Database.h"
#include "server/storage/RequestBudget.h"
#include "tests/server/support/TempDir.h"

using namespace qv;
using namespace qv::server;

namespace {

using Clock = RequestBudget::Clock;

// Counts without end; only a stop of its budget ends it.
constexpr const char* kEndless =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";
// Long enough for the budget to be asked (many times its steps between questions).
constexpr const char* kCounted =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) SELECT count(*) FROM n";

}  // namespace

TEST(RequestBudgetTest, AStatementStopsAtTheDeadlineOrOnceItsClientIsGone) {
    test::TempDir dir;
    Connection c;
    ASSERT_TRUE(Connection::Open(dir / "budget.db", true, &c).ok());
    const struct {
        const char* what;
        Clock::duration limit;
        int askedBeforeGone;  // the client hangs up after this many questions; -1: never, or nobody asks
        bool asks;
        RequestBudget::Stop stop;
    } cases[] = {
        // The long limits are hang guards only: a stop at one would fail the case.
        {"the client hangs up while the statement runs", std::chrono::minutes(2), 3, true, RequestBudget::Stop::Cancelled},
        {"the client stays", std::chrono::milliseconds(300), -1, true, RequestBudget::Stop::TimedOut},
        {"nobody to ask", std::chrono::milliseconds(300), -1, false, RequestBudget::Stop::TimedOut},
    };
    for (const auto& k : cases) {
        std::atomic<int> asked{0};
        RequestBudget::HangupCheck check;
        if (k.asks) check = [&] { return ++asked > k.askedBeforeGone && k.askedBeforeGone >= 0; };
        RequestBudget budget(Clock::now() + k.limit, check);
        const RequestBudgetScope scope(&budget);
        Stmt endless(c, kEndless);
        ASSERT_TRUE(endless.ok()) << k.what;
        EXPECT_FALSE(endless.step()) << k.what;
        EXPECT_EQ(budget.stopped(), k.stop) << k.what;
        if (k.stop == RequestBudget::Stop::Cancelled) {
            EXPECT_EQ(asked.load(), k.askedBeforeGone + 1) << k.what;
        }
        // Every later statement of the request stops at once.
        Stmt next(c, kCounted);
        EXPECT_FALSE(next.ok() && next.step()) << k.what;
    }
    // Outside a budget the same connection runs its statements.
    Stmt plain(c, kCounted);
    ASSERT_TRUE(plain.ok() && plain.step());
    EXPECT_EQ(plain.int64(0), 100000);
}
