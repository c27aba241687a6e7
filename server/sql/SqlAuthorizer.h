#pragma once
// The authorizer every statement built from client fragments is prepared under.
//
// It allows only the method's own action:
//   reads  (Action::Read):   SELECT, and READ of the tables and views in readTables;
//   writes (Insert/Update/Delete): that one action on writeTable only, plus reads of readTables
//                            (the WHERE of an update/delete, the duplicate tests).
// A statement that reads a column in secretColumns is refused: a secret is never compared,
// sorted or returned, so no answer depends on it (a read's select list writes NULL for a column
// it may list but not read). Columns in hiddenColumns come back NULL. Only functions in
// `functions` may be called. ATTACH/DETACH, PRAGMA, schema changes, transactions, savepoints,
// recursive CTEs and any database other than "main" are denied.
//
// Reads through a view: SQLite reports the view's base tables with the view's name as context;
// such a read (and a function the view's body calls) is allowed when that view is in readTables:
// the view itself is our schema, and the secret columns its body might read come back NULL.
//
// The rights of the request's operator (ReadGate, in force for the request through
// ReadGateScope): every table and view a statement reads by name must pass them, wherever the
// statement names it; what a view's body reads counts as the view. Only the statement's own
// frame passes without them: the table a write changes, and the tables in ownReads (those the
// method's own rule opened, e.g. the receipt a print right prints). A read of no column
// (count(*), exists(select 1 from t)) of a table is allowed when the table passes, or when a view
// the statement reads draws on it (SQLite names the view's base table then, without context).
//
// Actions inside triggers are allowed when the trigger is in trustedTriggers (list every trigger
// the schema has on a table the method writes, or its writes are refused).
//
// SQLITE_INSERT names no column, so the authorizer cannot keep secret columns out of an insert:
// the caller refuses them in the column list (AuthConfig::IsSecret).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <sqlite3.h>

#include "common/Status.h"

namespace qv::sql {

// What the operator of a request may read. Gates with the same key decide alike.
struct ReadGate {
    std::string key;
    // "" when `table` (lower case) may be read, else the refusal, answered as it stands.
    // Not set: every table may be read (administrators).
    std::function<std::string(const std::string& table)> refusal;
    // "" when a condition or sort may name `column` of `table` (both lower case), else the
    // refusal: a column closed to the operator would show its values through which rows come
    // back. Not set: every column. Asked where a request's names are resolved.
    std::function<std::string(const std::string& table, const std::string& column)> columnRefusal;
    // (table, column) pairs, lower case, refused like AuthConfig::secretColumns in every
    // statement of the request.
    std::set<std::pair<std::string, std::string>> secretColumns;
    // The rows of a table (lower case) a condition's sub-query may see, as a SELECT that takes
    // the table's place ("" or not set: the whole table), and the tables those SELECTs read
    // (they are the server's own, so they pass without being in a config's reads).
    std::function<std::string(const std::string& table)> subquerySource;
    std::set<std::string> sourceReads;

    std::string refusalOf(const std::string& table) const { return refusal ? refusal(table) : std::string(); }
    std::string columnRefusalOf(const std::string& table, const std::string& column) const {
        return columnRefusal ? columnRefusal(table, column) : std::string();
    }
    std::string sourceOf(const std::string& table) const {
        return subquerySource ? subquerySource(table) : std::string();
    }
};

struct AuthConfig {
    enum class Action { Read, Insert, Update, Delete };
    Action action = Action::Read;
    std::set<std::string> readTables;  // tables and views that may be read (lower case)
    std::string writeTable;            // the one table an Insert/Update/Delete may change
    // (table, column) pairs, lower case, whose read refuses the statement: {"aa_staff","pwd"},
    // {"oa_smsconfig","webpwd"}.
    std::set<std::pair<std::string, std::string>> secretColumns;
    // (table, column) pairs read back as NULL (a read's own restrictions).
    std::set<std::pair<std::string, std::string>> hiddenColumns;
    // An UPDATE may set a secret column only when this is true (the password method).
    bool writeSecretColumns = false;
    // Functions that may be called (lower case); none given: the usual list, qv_datediff,
    // qv_dateadd, qv_getdate, qv_convert, ifnull, coalesce, nullif, upper, lower, length, substr,
    // trim, ltrim, rtrim, abs, round, count, sum, total, max, min, avg, like, printf, iif, typeof,
    // date, datetime, strftime.
    std::optional<std::set<std::string>> functions;
    std::set<std::string> trustedTriggers;  // triggers whose bodies may do anything on main
    // Tables and views of the statement's own frame that the method's own rule opened: the
    // read gate lets them pass.
    std::set<std::string> ownReads;
    // The operator's read rights; none: the request's (ReadGateScope), if any.
    std::shared_ptr<const ReadGate> gate;

    static AuthConfig ForRead(std::set<std::string> tables);
    static AuthConfig ForWrite(Action action, std::string table, std::set<std::string> readTables);
    bool IsSecret(std::string_view table, std::string_view column) const;
    bool AllowsFunction(const std::string& name) const;
    // Every member in one text: two configs with the same key decide every action alike, so a
    // statement prepared under one may be used again under the other.
    std::string key() const;
};

// Puts `gate` in force for every statement prepared on this thread while the scope lives (the
// dispatcher opens one per request, from the session's operator); the one before comes back
// when it ends.
class ReadGateScope {
public:
    explicit ReadGateScope(std::shared_ptr<const ReadGate> gate);
    ~ReadGateScope();
    ReadGateScope(const ReadGateScope&) = delete;
    ReadGateScope& operator=(const ReadGateScope&) = delete;

private:
    std::shared_ptr<const ReadGate> previous_;
};
// The gate in force on this thread (null when none).
const std::shared_ptr<const ReadGate>& CurrentReadGate();

// The callback itself (pUserData is an AuthState*); exposed for callers that install it themselves.
struct AuthState {
    const AuthConfig* config = nullptr;
    std::string denial;   // first refusal seen, for the message (Chinese)
    std::string refusal;  // a refusal of the read gate, answered as it stands
    std::set<std::string> viewTables;  // tables the statement's views read
    std::map<std::string, std::string> gateAnswers;  // the read gate's answers, by table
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
// Refusals and SQLite errors come back as a Chinese message ("语句不被允许：…", "语句无法执行：…",
// SQLite's own words put in ours), a refusal of the read gate as it stands. The config is used
// with the request's read gate when it has none of its own.
Status PrepareChecked(sqlite3* db, std::string_view sql, const AuthConfig& config,
                      CheckedStatement* out);

// The same through the connection's statement cache: a statement prepared earlier from the same
// text under a config of the same key() is used again, with its rules in force while it runs (so
// that SQLite's own re-prepare after a schema change is checked the same way). On a connection
// that is not attached it is the function above. `cache` must not be null.
Status PrepareChecked(StatementCache* cache, std::string_view sql, const AuthConfig& config,
                      CheckedStatement* out);

}  // namespace qv::sql
