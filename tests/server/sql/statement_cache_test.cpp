// A connection's kept statements: used again only under rules that decide alike, run under their
// own rules (also when SQLite prepares them again after a schema change), dropped when the schema
// changes or the budget is spent; the authorizer of an attached connection stays installed and
// allows our own statements while no checked one runs.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "tests/server/sql/SqlTestDb.h"
#include "server/sql/StatementCache.h"

namespace qv::sql::test {
namespace {

// The fixture's database with the authorizer attached once and a statement cache.
class CachedDb {
public:
    explicit CachedDb(const std::string& path = ":memory:", size_t maxEntries = 128)
        : db(path), slot(AttachAuthorizer(db.db())), cache(std::make_unique<StatementCache>(db.db(), slot, maxEntries)) {}
    ~CachedDb() {
        cache.reset();
        DetachAuthorizer(db.db());
    }
    // Column `col` of every row joined with ",", as SqlTestDb::Query, through the cache.
    std::string Query(const std::string& sql, const AuthConfig& config, int col = 0, sqlite3_stmt** used = nullptr) {
        CheckedStatement stmt;
        Status s = PrepareChecked(cache.get(), sql, config, &stmt);
        if (!s) return "ERROR: " + s.message();
        if (used) *used = stmt.get();
        std::string out;
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            if (!out.empty()) out += ",";
            const unsigned char* t = sqlite3_column_text(stmt.get(), col);
            out += t ? reinterpret_cast<const char*>(t) : "NULL";
        }
        if (rc != SQLITE_DONE) return std::string("ERROR: ") + sqlite3_errmsg(db.db());
        return out;
    }

    SqlTestDb db;
    AuthSlot* slot;
    std::unique_ptr<StatementCache> cache;
};

AuthConfig HouseOnly() { return AuthConfig::ForRead({"aa_house"}); }
AuthConfig StaffWithPassword() { return AuthConfig::ForRead({"aa_staff"}); }

TEST(StatementCacheTest, TheSameTextUnderOtherRulesIsCheckedAgain) {
    CachedDb d;
    const std::string staff = "SELECT pwd FROM aa_staff ORDER BY staffid";
    struct Case {
        AuthConfig config;
        const char* expected;  // or the start of the refusal
    };
    const Case cases[] = {
        {SqlTestDb::HidingConfig(), "NULL,NULL,NULL"},  // the password hidden
        {StaffWithPassword(), "hash1,hash2,hash3"},     // the login's own rules: visible
        {HouseOnly(), "ERROR: 语句不被允许"},            // no right on the table at all
        {SqlTestDb::ReadConfig(), "ERROR: 语句不被允许"},  // a secret: refused
        {SqlTestDb::HidingConfig(), "NULL,NULL,NULL"},
        {HouseOnly(), "ERROR: 语句不被允许"},
        {StaffWithPassword(), "hash1,hash2,hash3"},
        {SqlTestDb::ReadConfig(), "ERROR: 语句不被允许"},
    };
    // Twice round, so that every statement is also taken from the cache.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            const std::string got = d.Query(staff, c.config);
            EXPECT_EQ(got.substr(0, std::string(c.expected).size()), c.expected) << c.config.key();
        }
}

TEST(StatementCacheTest, AStatementIsKeptAndUsedAgain) {
    CachedDb d;
    sqlite3_stmt* first = nullptr;
    sqlite3_stmt* again = nullptr;
    EXPECT_EQ(d.Query("SELECT name FROM aa_house WHERE useflag = 0", HouseOnly(), 0, &first), "张三,李四,O'Neil");
    EXPECT_EQ(d.Query("SELECT name FROM aa_house WHERE useflag = 0", HouseOnly(), 0, &again), "张三,李四,O'Neil");
    EXPECT_EQ(first, again);
    // Used twice at once, the second is a statement of its own, and both run.
    CheckedStatement a, b;
    ASSERT_TRUE(PrepareChecked(d.cache.get(), "SELECT houseid FROM aa_house", HouseOnly(), &a).ok());
    ASSERT_TRUE(PrepareChecked(d.cache.get(), "SELECT houseid FROM aa_house", HouseOnly(), &b).ok());
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(sqlite3_step(a.get()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_step(b.get()), SQLITE_ROW);
}

TEST(StatementCacheTest, RulesAreInForceWhileAKeptStatementLivesOnly) {
    CachedDb d;
    {
        CheckedStatement stmt;
        ASSERT_TRUE(PrepareChecked(d.cache.get(), "SELECT name FROM aa_house", HouseOnly(), &stmt).ok());
        EXPECT_TRUE(RulesInForce(d.slot));
        EXPECT_NE(sqlite3_exec(d.db.db(), "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    EXPECT_FALSE(RulesInForce(d.slot));
    // Our own statements run as without an authorizer, the password included.
    int rc = SQLITE_OK;
    CachedStatement* own = d.cache->own("SELECT pwd FROM aa_staff WHERE staffid = 1", &rc);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(sqlite3_step(own->stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(own->stmt, 0)), "hash1");
    d.cache->giveBack(own);
    EXPECT_EQ(sqlite3_exec(d.db.db(), "BEGIN; CREATE TABLE t9 (x); COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    // And the next checked statement is checked again: the authorizer never went away.
    EXPECT_EQ(d.Query("SELECT * FROM aa_staff ORDER BY staffid", SqlTestDb::HidingConfig(), 12), "NULL,NULL,NULL");
}

// Another connection changes the schema: the kept statement is prepared again by SQLite under its
// own rules (the password stays hidden), not under those of another statement in force.
TEST(StatementCacheTest, ASchemaChangeRepreparesUnderTheStatementsOwnRules) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qv_sql_cache_" + std::to_string(::getpid()) + ".db")).string();
    std::filesystem::remove(path);
    {
        CachedDb d(path);
        const std::string sql = "SELECT * FROM aa_staff WHERE staffid = 1";
        EXPECT_EQ(d.Query(sql, SqlTestDb::HidingConfig(), 12), "NULL");
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE schema_bump (x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        // A checked statement of another rule set is in force meanwhile: the re-prepare must not
        // use those rules either.
        CheckedStatement staffRules;
        ASSERT_TRUE(PrepareChecked(d.db.db(), "SELECT pwd FROM aa_staff", StaffWithPassword(), &staffRules).ok());
        EXPECT_EQ(d.Query(sql, SqlTestDb::HidingConfig(), 12), "NULL");
        staffRules.reset();
        EXPECT_EQ(d.Query(sql, SqlTestDb::HidingConfig(), 12), "NULL");
        EXPECT_EQ(d.Query(sql, SqlTestDb::HidingConfig(), 2), "管理员");
    }
    std::filesystem::remove(path);
}

// The same connection recreates a view with other columns: kept statements of the old schema go.
TEST(StatementCacheTest, ViewsRecreatedDropKeptStatements) {
    CachedDb d;
    const AuthConfig read = AuthConfig::ForRead({"v_names"});
    d.db.exec("CREATE VIEW v_names AS SELECT houseid, name FROM aa_house");
    EXPECT_EQ(d.Query("SELECT * FROM v_names WHERE houseid = 1", read, 1), "张三");
    int rc = SQLITE_OK;
    CachedStatement* own = d.cache->own("SELECT * FROM v_names WHERE houseid = 1", &rc);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(sqlite3_column_count(own->stmt), 2);
    d.cache->giveBack(own);
    d.db.exec("DROP VIEW v_names; CREATE VIEW v_names AS SELECT houseid, tablecode, name FROM aa_house");
    EXPECT_EQ(d.Query("SELECT * FROM v_names WHERE houseid = 1", read, 1), "A101");
    own = d.cache->own("SELECT * FROM v_names WHERE houseid = 1", &rc);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(sqlite3_column_count(own->stmt), 3);
    d.cache->giveBack(own);
}

TEST(StatementCacheTest, TheBudgetDropsTheLeastRecentlyUsed) {
    CachedDb d(":memory:", 2);
    auto use = [&](const char* sql) {
        sqlite3_stmt* s = nullptr;
        EXPECT_FALSE(d.Query(sql, HouseOnly(), 0, &s).starts_with("ERROR")) << sql;
        return s;
    };
    sqlite3_stmt* a = use("SELECT houseid FROM aa_house WHERE houseid = 1");
    use("SELECT houseid FROM aa_house WHERE houseid = 2");
    EXPECT_EQ(use("SELECT houseid FROM aa_house WHERE houseid = 1"), a);  // kept, now the newest
    use("SELECT houseid FROM aa_house WHERE houseid = 3");                // the "= 2" one goes
    EXPECT_EQ(d.cache->size(), 2u);
    EXPECT_EQ(use("SELECT houseid FROM aa_house WHERE houseid = 1"), a);
}

TEST(StatementCacheTest, ClockFunctionsOfTheStatementItselfAreMarked) {
    CachedDb d;
    d.db.exec("CREATE VIEW v_house_age AS SELECT houseid, julianday('now') - julianday(birthday) AS age FROM aa_house");
    const AuthConfig read = AuthConfig::ForRead({"aa_house", "v_house_age"});
    struct Case {
        const char* sql;
        bool clock;
    } cases[] = {
        {"SELECT count(*) FROM aa_house WHERE htenddate < qv_getdate()", true},
        {"SELECT count(*) FROM aa_house WHERE birthday < date('now')", true},
        {"SELECT strftime('%Y', birthday) FROM aa_house", true},
        {"SELECT count(*) FROM aa_house WHERE upper(name) = 'X'", false},
        // A view's own use of the clock is its columns' business (the catalog marks them).
        {"SELECT houseid FROM v_house_age", false},
    };
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            CheckedStatement stmt;
            ASSERT_TRUE(PrepareChecked(d.cache.get(), c.sql, read, &stmt).ok()) << c.sql;
            EXPECT_EQ(stmt.clockDependent(), c.clock) << c.sql;
        }
}

}  // namespace
}  // namespace qv::sql::test
