// The pool's data version changes with every committed write to the file, whoever writes it,
// and with nothing else; what is derived from the data is served at its version only; a
// connection given back keeps its authorizer and its statements. (Writes by another program are
// in the end-to-end tests: there the test itself is the other program.)
#include <gtest/gtest.h>

#include <functional>

#include "tests/server/support/TempDir.h"
#include "server/storage/ConnectionPool.h"
#include "server/sql/SqlAuthorizer.h"

using namespace qv;
using namespace qv::server;

namespace {

std::filesystem::path MakeFile(const test::TempDir& dir) {
    const auto path = dir / "pool.db";
    Connection c;
    EXPECT_TRUE(Connection::Open(path, true, &c).ok());
    EXPECT_TRUE(c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, pwd TEXT); "
                       "INSERT INTO t(name, pwd) VALUES('a', 'secret')")
                    .ok());
    return path;
}

}  // namespace

TEST(PoolTest, TheDataVersionChangesWithEveryCommitAndNothingElse) {
    test::TempDir dir;
    const auto path = MakeFile(dir);
    ConnectionPool pool(path);
    Connection other;  // of this process, not of the pool
    ASSERT_TRUE(Connection::Open(path, false, &other).ok());
    struct Case {
        const char* what;
        std::function<void()> act;
        bool changes;
    };
    const Case cases[] = {
        {"a read on a pooled connection",
         [&] {
             PooledConnection c;
             ASSERT_TRUE(pool.acquire(&c).ok());
             Stmt s(*c, "SELECT count(*) FROM t");
             EXPECT_EQ(s.scalarInt(), 1);
         },
         false},
        {"a write transaction on a pooled connection",
         [&] {
             PooledConnection c;
             ASSERT_TRUE(pool.acquire(&c).ok());
             Transaction tx(*c);
             ASSERT_TRUE(c->exec("INSERT INTO t(name) VALUES('b')").ok());
             ASSERT_TRUE(tx.commit().ok());
         },
         true},
        {"a transaction rolled back",
         [&] {
             PooledConnection c;
             ASSERT_TRUE(pool.acquire(&c).ok());
             Transaction tx(*c);
             ASSERT_TRUE(c->exec("DELETE FROM t").ok());
         },
         false},
        {"one statement on a connection outside the pool", [&] { ASSERT_TRUE(other.exec("UPDATE t SET name = 'c'").ok()); },
         true},
        {"a write that changes no row", [&] { ASSERT_TRUE(other.exec("DELETE FROM t WHERE name = 'none'").ok()); },
         false},
        {"a read outside the pool", [&] { ASSERT_TRUE(other.exec("SELECT * FROM t").ok()); }, false},
        {"a schema change", [&] { ASSERT_TRUE(other.exec("CREATE INDEX ix_t_name ON t(name)").ok()); }, true},
        {"a checkpoint", [&] { ASSERT_TRUE(other.exec("PRAGMA wal_checkpoint(TRUNCATE)").ok()); }, false},
        {"a write after the checkpoint", [&] { ASSERT_TRUE(other.exec("DELETE FROM t WHERE name = 'c'").ok()); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = pool.dataVersion();
        c.act();
        const uint64_t after = pool.dataVersion();
        EXPECT_EQ(after != before, c.changes);
        EXPECT_EQ(pool.dataVersion(), after);
    }
}

TEST(PoolTest, DerivedValuesAreServedAtTheirVersionOnly) {
    DerivedCache cache(4);
    cache.put<int>("n", 7, std::make_shared<const int>(42));
    ASSERT_NE(cache.find<int>("n", 7), nullptr);
    EXPECT_EQ(*cache.find<int>("n", 7), 42);
    EXPECT_EQ(cache.find<std::string>("n", 7), nullptr);  // another type under the key is no answer
    cache.put<int>("n", 7, std::make_shared<const int>(42));
    EXPECT_EQ(cache.find<int>("n", 8), nullptr);  // the data moved on
    // Full: stale values make room first.
    for (int i = 0; i < 4; ++i) cache.put<int>("k" + std::to_string(i), i < 2 ? 1 : 2, std::make_shared<const int>(i));
    cache.put<int>("new", 2, std::make_shared<const int>(9));
    EXPECT_EQ(cache.find<int>("k0", 1), nullptr);
    EXPECT_NE(cache.find<int>("k3", 2), nullptr);
    EXPECT_NE(cache.find<int>("new", 2), nullptr);
}

TEST(PoolTest, AConnectionGivenBackKeepsItsAuthorizerAndStatements) {
    test::TempDir dir;
    const auto path = MakeFile(dir);
    ConnectionPool pool(path);
    sql::AuthConfig read = sql::AuthConfig::ForRead({"t"});
    read.hiddenColumns = {{"t", "pwd"}};
    sqlite3* first = nullptr;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        PooledConnection c;
        ASSERT_TRUE(pool.acquire(&c).ok());
        if (round == 0) first = c->get();
        EXPECT_EQ(c->get(), first);  // the idle connection comes back
        {
            sql::CheckedStatement stmt;
            ASSERT_TRUE(sql::PrepareChecked(c->statements(), "SELECT pwd FROM t", read, &stmt).ok());
            ASSERT_EQ(sqlite3_step(stmt.get()), SQLITE_ROW);
            EXPECT_EQ(sqlite3_column_type(stmt.get(), 0), SQLITE_NULL);
            sql::CheckedStatement refused;
            EXPECT_FALSE(sql::PrepareChecked(c->statements(), "DELETE FROM t", read, &refused).ok());
        }
        Stmt own(*c, "SELECT pwd FROM t");
        EXPECT_EQ(own.scalarText(), "secret");
    }
}

// SQLite's memory statistics (one mutex for every allocation of every thread) are off once a
// connection has been opened: nothing is counted.
TEST(PoolTest, MemoryStatisticsAreOff) {
    test::TempDir dir;
    const auto path = MakeFile(dir);
    Connection c;
    ASSERT_TRUE(Connection::Open(path, false, &c).ok());
    Stmt s(c, "SELECT count(*) FROM t");
    EXPECT_EQ(s.scalarInt(), 1);
    sqlite3_int64 current = -1, highest = -1;
    ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 0), SQLITE_OK);
    EXPECT_EQ(current, 0);
}

// After a bulk write through the pool the planner's statistics are made anew, so that an index
// of few distinct values is known for what it is; a few rows written leave them alone.
TEST(PoolTest, ABulkWriteRefreshesThePlannersStatistics) {
    test::TempDir dir;
    const auto path = MakeFile(dir);
    {
        Connection c;
        ASSERT_TRUE(Connection::Open(path, false, &c).ok());
        ASSERT_TRUE(c.exec("CREATE INDEX ix_t_name ON t(name)").ok());
    }
    ConnectionPool pool(path);
    auto write = [&](int64_t rows) {
        PooledConnection c;
        ASSERT_TRUE(pool.acquire(&c).ok());
        Transaction tx(*c);
        ASSERT_TRUE(c->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            std::to_string(rows) + ") INSERT INTO t(name) SELECT 'x' FROM n")
                        .ok());
        ASSERT_TRUE(tx.commit().ok());
    };
    auto statistics = [&] {
        Connection c;
        EXPECT_TRUE(Connection::Open(path, false, &c).ok());
        Stmt s(c, "SELECT stat FROM sqlite_stat1 WHERE idx = 'ix_t_name'");
        return s.ok() && s.step() ? s.text(0) : std::string();
    };
    write(100);
    EXPECT_EQ(statistics(), "");
    write(kStatisticsAfterRows);
    const std::string made = statistics();
    ASSERT_FALSE(made.empty());
    // "rows rows-per-name": every row but the first one's name is "x".
    EXPECT_GT(std::stoll(made.substr(made.find(' ') + 1)), 100) << made;
}
