#pragma once
// The authorizer every statement built from client fragments is prepared under.
//
// It allows only the method's own action:
//   reads  (Action::Read):   SELECT, and READ of the tables and views in readTables;
//   writes (Insert/Update/Delete): that one action on writeTable only, plus reads of readTables
//                            (the WHERE of an update/delete, the duplicate tests).
// Columns in secretColumns are answered SQLITE_IGNORE on read, so they come back NULL (a client
// reading "*" keeps working, a condition on them matches nothing). Only functions in
// `functions` may be called. ATTACH/DETACH, PRAGMA, schema changes, transactions, savepoints,
// recursive CTEs and any database other than "main" are denied.
//
// Reads through a view: SQLite reports the view's base tables with the view's name as context;
// such a read (and a function the view's body calls) is allowed when that view is in readTables:
// the view itself is our schema. A read of no column (count(*)) is always allowed: it shows row
// counts only. Actions inside triggers are allowed when the trigger is in trustedTriggers (list
// every trigger the schema has on a table the method writes, or its writes are refused).
//
// SQLITE_INSERT names no column, so the authorizer cannot keep secret columns out of an insert:
// the caller refuses them in the column list (AuthConfig::IsSecret).
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <sqlite3.h>

#include "common/Status.h"

namespace qv::sql {

struct AuthConfig {
    enum class Action { Read, Insert, Update, Delete };
    Action action = Action::Read;
    std::set<std::string> readTables;  // tables and views that may be read (lower case)
    std::string writeTable;            // the one table an Insert/Update/Delete may change
    // (table, column) pairs, lower case, read back as NULL: {"aa_staff","pwd"}, {"oa_smsconfig","webpwd"}.
    std::set<std::pair<std::string, std::string>> secretColumns;
    // An UPDATE may set a secret column only when this is true (the password method).
    bool writeSecretColumns = false;
    // Functions that may be called (lower case); none given: the usual list, qv_datediff,
    // qv_dateadd, qv_getdate, qv_convert, ifnull, coalesce, nullif, upper, lower, length, substr,
    // trim, ltrim, rtrim, abs, round, count, sum, total, max, min, avg, like, printf, iif, typeof,
    // date, datetime, strftime.
    std::optional<std::set<std::string>> functions;
    std::set<std::string> trustedTriggers;  // triggers whose bodies may do anything on main

    static AuthConfig ForRead(std::set<std::string> tables);
    static AuthConfig ForWrite(Action action, std::string table, std::set<std::string> readTables);
    bool IsSecret(std::string_view table, std::string_view column) const;
    bool AllowsFunction(const std::string& name) const;
    // Every member in one text: two configs with the same key decide every action alike, so a
    // statement prepared under one may be used again under the other.
    std::string key() const;
};

// The callback itself (pUserData is an AuthState*); exposed for callers that install it themselves.
struct AuthState {
    const AuthConfig* config = nullptr;
    std::string denial;  // first refusal seen, for the message (Chinese)
    // The statement itself (not a view it reads) calls a function of the clock or of chance
    // (qv_getdate, date, datetime, strftime, random, …): its result is not a function of the
    // data alone, so nothing derived from it may be kept.
    bool clockDependent = false;
};
int AuthorizerCallback(void* pUserData, int action, const char* a3, const char* a4,
                       const char* dbName, const char* context);

// A connection the server keeps open has the authorizer installed once, for its whole life, and
// only the rules in force change: installing an authorizer makes SQLite expire every prepared
// statement of the connection, which a statement cache cannot afford. With no rules in force the
// installed callback allows everything (our own statements), as no authorizer would.
// Attach right after opening, detach right before closing; a connection not attached gets the
// authorizer installed per checked statement instead. One thread uses a connection at a time.
struct AuthSlot;
AuthSlot* AttachAuthorizer(sqlite3* db);
void DetachAuthorizer(sqlite3* db);
// True while a checked statement's rules are in force on the attached connection.
bool RulesInForce(const AuthSlot* slot);
// Raised whenever a statement that changes the schema (CREATE, DROP, ALTER, …) is prepared on an
// attached connection: cached statements of an older schema are dropped when next looked up.
uint64_t SchemaEpoch();

// A prepared statement with its authorizer: the authorizer stays installed on the connection
// while the statement lives, so an automatic re-prepare (after a schema change) is checked the
// same way. The destructor finalizes the statement and removes the authorizer.
// Several may live on one connection: the newest one's authorizer is in force (a re-prepare of an
// older one is checked under it), and when it goes the previous one's comes back.
// While any CheckedStatement lives, the caller's own BEGIN/COMMIT/ROLLBACK on that connection is
// refused by the authorizer: finish (destroy or reset()) the statements first.
// One taken from a StatementCache goes back to it (reset, bindings cleared) instead of being
// finalized.
class StatementCache;
struct CachedStatement;
class CheckedStatement {
public:
    CheckedStatement() = default;
    CheckedStatement(const CheckedStatement&) = delete;
    CheckedStatement& operator=(const CheckedStatement&) = delete;
    CheckedStatement(CheckedStatement&& other) noexcept;
    CheckedStatement& operator=(CheckedStatement&& other) noexcept;
    ~CheckedStatement();

    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }
    void reset();  // finalize (or give back) now and remove the authorizer
    // See AuthState::clockDependent.
    bool clockDependent() const;

private:
    friend Status PrepareChecked(sqlite3* db, std::string_view sql, const AuthConfig& config,
                                 CheckedStatement* out);
    friend Status PrepareChecked(StatementCache* cache, std::string_view sql, const AuthConfig& config,
                                 CheckedStatement* out);
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    AuthSlot* slot_ = nullptr;  // of an attached connection
    std::unique_ptr<AuthConfig> config_;
    std::unique_ptr<AuthState> state_;
    StatementCache* cache_ = nullptr;  // with entry_: taken from that cache
    CachedStatement* entry_ = nullptr;
};

// Prepares exactly one statement (sqlite3_prepare_v3, the tail must be blanks only) under config.
// Refusals and SQLite errors come back as a Chinese message ("语句不被允许：…", "语句无法执行：…").
Status PrepareChecked(sqlite3* db, std::string_view sql, const AuthConfig& config,
                      CheckedStatement* out);

// The same through the connection's statement cache: a statement prepared earlier from the same
// text under a config of the same key() is used again, with its rules in force while it runs (so
// that SQLite's own re-prepare after a schema change is checked the same way). On a connection
// that is not attached it is the function above. `cache` must not be null.
Status PrepareChecked(StatementCache* cache, std::string_view sql, const AuthConfig& config,
                      CheckedStatement* out);

}  // namespace qv::sql
