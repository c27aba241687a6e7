/*
 * Checks SQL while SQLite prepares it, so that a statement can do only what its AuthConfig and the
 * operator's ReadGate permit. PrepareChecked pairs a copy of the config with an AuthState, makes
 * that state the newest live one for the connection, and then prepares; SQLite calls
 * AuthorizerCallback during the prepare, and the verdicts and messages gather in the state. An
 * attached connection reaches the callback through its AuthSlot, any other through an authorizer
 * installed for the statement. The state must stay alive and live until CheckedStatement::reset
 * takes it off, because SQLite may prepare the statement again while it runs.
 */
#include "server/sql/SqlAuthorizer.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "server/sql/SqlErrorText.h"
#include "server/sql/SqlFunctions.h"
#include "server/sql/StatementCache.h"

namespace qv::sql {
namespace {

// Folds ASCII letters only and leaves other bytes alone, so UTF-8 names survive: "AA_Staff"
// becomes "aa_staff". A null pointer gives "", which the callback reads as "no such argument".
std::string Lower(const char* s) {
    std::string r = s ? s : "";
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Keeps the first reason only; SQLite may ask about further actions, and a later denial must not
// replace the message that explains the first.
int Deny(AuthState* state, std::string why) {
    if (state->denial.empty()) state->denial = std::move(why);
    return SQLITE_DENY;
}

// A refusal of the read gate: the operator's rights text, as it stands.
int Refuse(AuthState* state, std::string refusal) {
    if (state->refusal.empty()) state->refusal = std::move(refusal);
    return SQLITE_DENY;
}

thread_local std::shared_ptr<const ReadGate> tGate;

// A null or empty tail counts as blank. SQLite's tail starts after the first statement's
// semicolon, so "select 1; " passes, while "select 1;;" or "select 1; -- x" leaves something that
// is not blank.
bool IsBlankTail(const char* tail) {
    for (; tail && *tail; ++tail)
        if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n') return false;
    return true;
}

// The live checked statements of each connection that is not attached, newest last: the newest
// one's authorizer is installed, and when it goes the one before it comes back.
std::mutex gLiveMutex;
std::map<sqlite3*, std::vector<AuthState*>> gLive;

std::atomic<uint64_t> gSchemaEpoch{0};

bool ChangesSchema(int action) {
    switch (action) {
    case SQLITE_CREATE_INDEX: case SQLITE_CREATE_TABLE: case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE: case SQLITE_CREATE_TEMP_TRIGGER: case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER: case SQLITE_CREATE_VIEW: case SQLITE_DROP_INDEX: case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX: case SQLITE_DROP_TEMP_TABLE: case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW: case SQLITE_DROP_TRIGGER: case SQLITE_DROP_VIEW: case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX: case SQLITE_ANALYZE: case SQLITE_CREATE_VTABLE: case SQLITE_DROP_VTABLE:
        return true;
    default:
        return false;
    }
}

// Functions whose value is not a function of their arguments and the data.
bool IsClockFunction(const std::string& name) {
    // Matched by name alone, whatever the arguments: date('2024-01-01') counts as depending on the
    // clock too. Entries must be lower case, as the caller passes a lowered name.
    static const std::set<std::string> names = {"qv_getdate", "date", "time", "datetime", "julianday",
                                                "strftime", "unixepoch", "random", "randomblob",
                                                "current_date", "current_time", "current_timestamp"};
    return names.count(name) > 0;
}

}  // namespace

struct AuthSlot {
    std::vector<AuthState*> live;  // newest last; touched only by the thread using the connection
};

namespace {

std::shared_mutex gSlotsMutex;
// Each slot sits behind a unique_ptr because SQLite keeps its raw address as callback data, and
// that address must not move when the map grows.
std::unordered_map<sqlite3*, std::unique_ptr<AuthSlot>> gSlots;

int SlotCallback(void* pUserData, int action, const char* a3, const char* a4, const char* dbName,
                 const char* context) {
    auto* slot = static_cast<AuthSlot*>(pUserData);
    // With no live state the statement is the server's own: it is allowed, and a schema change
    // raises the epoch. Under live rules no count is needed, since AuthorizerCallback denies every
    // action ChangesSchema lists.
    if (slot->live.empty()) {
        if (ChangesSchema(action)) gSchemaEpoch.fetch_add(1, std::memory_order_relaxed);
        return SQLITE_OK;
    }
    return AuthorizerCallback(slot->live.back(), action, a3, a4, dbName, context);
}

// The lock covers the lookup only. The returned pointer stays valid until DetachAuthorizer erases
// the slot; null means the connection is not attached.
AuthSlot* FindSlot(sqlite3* db) {
    std::shared_lock lock(gSlotsMutex);
    auto it = gSlots.find(db);
    return it == gSlots.end() ? nullptr : it->second.get();
}

// Stores the bare pointer without taking ownership, so the caller must call PopLive before the
// state is destroyed.
void PushLive(sqlite3* db, AuthSlot* slot, AuthState* state) {
    if (slot) {
        slot->live.push_back(state);
        return;
    }
    std::lock_guard lock(gLiveMutex);
    gLive[db].push_back(state);
    sqlite3_set_authorizer(db, AuthorizerCallback, state);
}

void PopLive(sqlite3* db, AuthSlot* slot, AuthState* state) {
    if (slot) {
        auto& v = slot->live;
        // Removes by value, not from the back, because statements may end in any order: with A
        // then B live, ending A leaves B in force.
        v.erase(std::remove(v.begin(), v.end(), state), v.end());
        return;
    }
    std::lock_guard lock(gLiveMutex);
    auto it = gLive.find(db);
    if (it == gLive.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), state), v.end());
    if (v.empty()) {
        gLive.erase(it);
        sqlite3_set_authorizer(db, nullptr, nullptr);
    } else {
        sqlite3_set_authorizer(db, AuthorizerCallback, v.back());
    }
}

}  // namespace

namespace {
std::set<std::string> MakeDefaultFunctions() {
    std::set<std::string> f = {"ifnull", "coalesce", "nullif", "upper",  "lower",  "length",
                               "substr", "trim",     "ltrim",  "rtrim",  "abs",    "round",
                               "count",  "sum",      "total",  "max",    "min",    "avg",
                               "like",   "printf",   "iif",    "typeof", "date",   "datetime",
                               "strftime"};
    // The server's own functions join the built-in ones; a name found in both lists is held once.
    for (const char* name : kSqlFunctionNames) f.insert(name);
    return f;
}

const std::set<std::string>& DefaultFunctionSet() {
    static const std::set<std::string> f = MakeDefaultFunctions();
    return f;
}
}  // namespace


bool AuthConfig::AllowsFunction(const std::string& name) const {
    // A given set replaces the default list and does not extend it, so an empty set allows no
    // function by name. The name must already be lower case.
    return (functions ? *functions : DefaultFunctionSet()).count(name) > 0;
}

// Members are written in a fixed order with '|' between them, and the sets iterate sorted, so
// insertion order does not matter. ForRead({"b","a"}) with nothing else set gives
// "00||a,b,||*||||". A new member that affects a decision must be added here, or statements
// prepared under different rules would share a cache entry.
std::string AuthConfig::key() const {
    std::string k;
    k.reserve(256);
    k += static_cast<char>('0' + static_cast<int>(action));
    k += writeSecretColumns ? '1' : '0';
    k += '|';
    k += writeTable;
    k += '|';
    for (const auto& t : readTables) k.append(t).push_back(',');
    k += '|';
    for (const auto& [t, c] : secretColumns) k.append(t).append(".").append(c).push_back(',');
    k += '|';
    // Listing exactly the default functions gives the same '*' as leaving them unset, so both
    // forms can share a cached statement.
    if (!functions || *functions == DefaultFunctionSet()) {
        k += '*';
    } else {
        for (const auto& f : *functions) k.append(f).push_back(',');
    }
    k += '|';
    for (const auto& t : trustedTriggers) k.append(t).push_back(',');
    k += '|';
    for (const auto& [t, c] : hiddenColumns) k.append(t).append(".").append(c).push_back(',');
    k += '|';
    for (const auto& t : ownReads) k.append(t).push_back(',');
    k += '|';
    // The gate's key must stay last: the cached PrepareChecked appends the thread's gate key to a
    // config without a gate, and both routes have to give the same text.
    if (gate) k += gate->key;
    return k;
}

// The old gate is moved into previous_ before the new one is set. Scopes must end on the thread
// that opened them, in reverse order. A null gate hides the outer one while the scope lives.
ReadGateScope::ReadGateScope(std::shared_ptr<const ReadGate> gate) : previous_(std::move(tGate)) {
    tGate = std::move(gate);
}

ReadGateScope::~ReadGateScope() { tGate = std::move(previous_); }

const std::shared_ptr<const ReadGate>& CurrentReadGate() { return tGate; }

AuthConfig AuthConfig::ForRead(std::set<std::string> tables) {
    AuthConfig c;
    c.action = Action::Read;
    c.readTables = std::move(tables);
    return c;
}

AuthConfig AuthConfig::ForWrite(Action action, std::string table, std::set<std::string> readTables) {
    AuthConfig c;
    c.action = action;
    c.readTables = std::move(readTables);
    // The written table is made readable as well, for the WHERE of an update or delete. The insert
    // copies the name, so it has to come before the move on the next line empties it.
    c.readTables.insert(table);
    c.writeTable = std::move(table);
    return c;
}

// Compares exactly, so both names must be passed in lower case.
bool AuthConfig::IsSecret(std::string_view table, std::string_view column) const {
    return std::any_of(secretColumns.begin(), secretColumns.end(), [&](const auto& p) {
        return p.first == table && p.second == column;
    });
}

int AuthorizerCallback(void* pUserData, int action, const char* a3, const char* a4,
                       const char* dbName, const char* context) {
    auto* state = static_cast<AuthState*>(pUserData);
    const AuthConfig* cfg = state ? state->config : nullptr;
    // Without a state or a config there are no rules to decide by, so everything is denied.
    if (!cfg) return SQLITE_DENY;
    const std::string ctx = Lower(context);
    // SQLite's context is the innermost trigger or view that causes the action, and is null for
    // the statement's own text. Only a name in trustedTriggers counts as a trigger here; any other
    // context is treated as a view.
    const bool inTrigger = !ctx.empty() && cfg->trustedTriggers.count(ctx) > 0;
    const std::string db = Lower(dbName);
    // An action that carries no database name, such as a function call, passes this test; "temp"
    // and attached databases do not.
    if (!db.empty() && db != "main") return Deny(state, "不允许访问数据库“" + db + "”");

    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_READ: {
        const std::string table = Lower(a3);
        const std::string column = Lower(a4);
        const ReadGate* gate = cfg->gate.get();
        // The rights on what the statement names: the view for what its body reads.
        const auto gateRefusal = [&](const std::string& named) -> std::string {
            const bool ownFrame = named == cfg->writeTable || cfg->ownReads.count(named) > 0 ||
                                  (gate && gate->sourceReads.count(named) > 0);
            if (!gate || ownFrame || inTrigger) return {};
            // The gate is asked once per name, even when a statement reads many columns of a
            // table. An automatic re-prepare by SQLite does not go through PrepareUnder, so it
            // finds these answers still in place.
            auto [it, added] = state->gateAnswers.try_emplace(named);
            if (added) it->second = gate->refusalOf(named);
            return it->second;
        };
        // A read of no column shows which rows there are: a view's base table then comes without
        // the view as context, and passes when a view of this statement draws on it.
        if (column.empty()) {
            // viewTables holds the base tables noted so far in this prepare, by the reads with a
            // context further down.
            if (state->viewTables.count(table)) return SQLITE_OK;
            if (std::string refusal = gateRefusal(table); !refusal.empty()) return Refuse(state, std::move(refusal));
            return SQLITE_OK;
        }
        // A read through a view names the view as its context; the view is ours.
        if (!ctx.empty()) {
            if (!cfg->readTables.count(ctx) && !inTrigger) return Deny(state, "不允许读取“" + ctx + "”");
            if (std::string refusal = gateRefusal(ctx); !refusal.empty()) return Refuse(state, std::move(refusal));
            state->viewTables.insert(table);
            // SQLITE_IGNORE makes SQLite use NULL for the column and carry on. So a view over
            // aa_staff whose body reads a secret pwd still works with pwd as NULL, while naming
            // aa_staff.pwd directly fails the whole statement below.
            const bool secret = cfg->IsSecret(table, column) || (gate && gate->secretColumns.count({table, column}));
            return secret ? SQLITE_IGNORE : SQLITE_OK;
        }
        if (!cfg->readTables.count(table) && !(gate && gate->sourceReads.count(table)))
            return Deny(state, "不允许读取“" + table + "”");
        if (std::string refusal = gateRefusal(table); !refusal.empty()) return Refuse(state, std::move(refusal));
        if (cfg->IsSecret(table, column) || (gate && gate->secretColumns.count({table, column})))
            return Deny(state, "不允许读取字段“" + table + "." + column + "”");
        // Tested after the secret columns, so a column in both sets is refused and not turned into
        // NULL.
        if (cfg->hiddenColumns.count({table, column})) return SQLITE_IGNORE;
        return SQLITE_OK;
    }
    case SQLITE_FUNCTION: {
        // For this action SQLite passes the function's name in the fourth argument; the third is
        // unused.
        const std::string name = Lower(a4);
        if (cfg->AllowsFunction(name)) {
            if (ctx.empty() && IsClockFunction(name)) state->clockDependent = true;
            return SQLITE_OK;
        }
        // Functions inside an allowed view or a trusted trigger are our schema's own.
        if (!ctx.empty() && (cfg->readTables.count(ctx) || inTrigger)) return SQLITE_OK;
        return Deny(state, "不允许调用函数“" + name + "”");
    }
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
        const std::string table = Lower(a3);
        // Comes before the trigger test, so even a trusted trigger cannot write to SQLite's own
        // tables.
        if (table.rfind("sqlite_", 0) == 0) return Deny(state, "不允许修改数据库结构");
        if (inTrigger) return SQLITE_OK;
        const AuthConfig::Action wanted = action == SQLITE_INSERT   ? AuthConfig::Action::Insert
                                          : action == SQLITE_UPDATE ? AuthConfig::Action::Update
                                                                    : AuthConfig::Action::Delete;
        const char* verb = action == SQLITE_INSERT ? "新增" : action == SQLITE_UPDATE ? "修改" : "删除";
        // Action, table and an empty context must all match. With Action::Update on table "t", a
        // DELETE on "t" is refused, and so is an UPDATE of "t" made by a trigger that is not
        // trusted.
        if (cfg->action != wanted || table != cfg->writeTable || !ctx.empty())
            return Deny(state, std::string("不允许") + verb + "“" + table + "”的数据");
        // SQLite asks about an UPDATE once for each column set, with the column in a4, so one
        // secret column in the SET list is enough to refuse the statement.
        if (action == SQLITE_UPDATE && !cfg->writeSecretColumns && cfg->IsSecret(table, Lower(a4)))
            return Deny(state, "不允许修改“" + table + "." + Lower(a4) + "”");
        return SQLITE_OK;
    }
    case SQLITE_PRAGMA: return Deny(state, "不允许执行 pragma");
    case SQLITE_ATTACH:
    case SQLITE_DETACH: return Deny(state, "不允许附加或分离数据库");
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT: return Deny(state, "语句中不允许事务操作");
    case SQLITE_RECURSIVE: return Deny(state, "不允许递归查询");
    // Whatever has no case above is denied, trusted triggers included, so an action code new to
    // this switch starts out refused.
    default: return Deny(state, "不允许修改数据库结构");
    }
}

AuthSlot* AttachAuthorizer(sqlite3* db) {
    std::unique_lock lock(gSlotsMutex);
    auto& slot = gSlots[db];
    // A second attach finds the slot and returns it without installing again, which would expire
    // the connection's prepared statements.
    if (!slot) {
        slot = std::make_unique<AuthSlot>();
        sqlite3_set_authorizer(db, SlotCallback, slot.get());
    }
    return slot.get();
}

void DetachAuthorizer(sqlite3* db) {
    std::unique_lock lock(gSlotsMutex);
    // Only an attached connection loses its authorizer here. Its checked statements must be gone
    // first, because they hold the slot's address in slot_.
    if (gSlots.erase(db)) sqlite3_set_authorizer(db, nullptr, nullptr);
}

bool RulesInForce(const AuthSlot* slot) { return slot && !slot->live.empty(); }

uint64_t SchemaEpoch() { return gSchemaEpoch.load(std::memory_order_relaxed); }

CheckedStatement::CheckedStatement(CheckedStatement&& other) noexcept { *this = std::move(other); }

CheckedStatement& CheckedStatement::operator=(CheckedStatement&& other) noexcept {
    if (this != &other) {
        // Lets go of this object's own statement and rules first. Moving the unique_ptrs below
        // leaves the config and state at the same addresses, so the pointers in the live list and
        // in state->config stay good.
        reset();
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        slot_ = std::exchange(other.slot_, nullptr);
        config_ = std::move(other.config_);
        state_ = std::move(other.state_);
        cache_ = std::exchange(other.cache_, nullptr);
        entry_ = std::exchange(other.entry_, nullptr);
    }
    return *this;
}

CheckedStatement::~CheckedStatement() { reset(); }

void CheckedStatement::reset() {
    if (entry_) {
        // Its rules go first: giving it back may finalize it, and its rules with it.
        PopLive(db_, slot_, entry_->state.get());
        cache_->giveBack(entry_);
    } else {
        // An uncached statement is finalized while its rules are still in force. The state is
        // freed only further down, after PopLive has taken its pointer off the live list. A second
        // reset finds every member null and does nothing.
        if (stmt_) sqlite3_finalize(stmt_);
        if (db_ && state_) PopLive(db_, slot_, state_.get());
    }
    stmt_ = nullptr;
    db_ = nullptr;
    slot_ = nullptr;
    config_.reset();
    state_.reset();
    cache_ = nullptr;
    entry_ = nullptr;
}

bool CheckedStatement::clockDependent() const {
    // For a cached statement the state belongs to the entry, and state_ is null.
    if (entry_) return entry_->state && entry_->state->clockDependent;
    return state_ && state_->clockDependent;
}

namespace {

// Prepares under the rules already in force (state pushed by the caller).
Status PrepareUnder(sqlite3* db, std::string_view sql, AuthState* state, unsigned flags, sqlite3_stmt** stmt) {
    *stmt = nullptr;
    state->denial.clear();
    state->refusal.clear();
    state->viewTables.clear();
    state->gateAnswers.clear();
    state->clockDependent = false;
    const char* tail = nullptr;
    // The length is passed explicitly, since a string_view need not end in a NUL.
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, stmt, &tail);
    if (rc != SQLITE_OK) {
        // A gate refusal wins over a denial, and a denial over SQLite's own error, which for a
        // denied statement would only say that it was not authorized.
        std::string why = !state->refusal.empty() ? state->refusal
                          : !state->denial.empty() ? "语句不被允许：" + state->denial
                                                   : "语句无法执行：" + SqliteErrorText(db);
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        return Status::Error(why);
    }
    // Empty text or a lone comment prepares without an error but yields no statement.
    if (!*stmt) return Status::Error("语句无法执行：语句为空");
    const char* end = sql.data() + sql.size();
    // The rest is copied into a string to give IsBlankTail the NUL it stops at, which the caller's
    // text may lack.
    if (tail && tail < end && !IsBlankTail(std::string(tail, end).c_str())) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        return Status::Error("语句不被允许：只能执行一条语句");
    }
    return Status::Ok();
}

}  // namespace

Status PrepareChecked(sqlite3* db, std::string_view sql, const AuthConfig& config,
                      CheckedStatement* out) {
    out->reset();
    // The copy on the heap lets the caller's config go out of scope while the state still points
    // at the rules.
    auto cfg = std::make_unique<AuthConfig>(config);
    if (!cfg->gate) cfg->gate = tGate;
    auto state = std::make_unique<AuthState>();
    state->config = cfg.get();
    AuthSlot* slot = FindSlot(db);
    sqlite3_stmt* stmt = nullptr;
    // Must come before the prepare, as SQLite calls the authorizer during it. On failure the state
    // comes off the list again before it is destroyed on return.
    PushLive(db, slot, state.get());
    Status s = PrepareUnder(db, sql, state.get(), 0, &stmt);
    if (!s) {
        PopLive(db, slot, state.get());
        return s;
    }
    out->db_ = db;
    out->stmt_ = stmt;
    out->slot_ = slot;
    out->config_ = std::move(cfg);
    out->state_ = std::move(state);
    return Status::Ok();
}

Status PrepareChecked(StatementCache* cache, std::string_view sql, const AuthConfig& config,
                      CheckedStatement* out) {
    // Without a slot, each checked statement installs or removes an authorizer, which expires the
    // connection's prepared statements, so caching would gain nothing.
    if (!cache->slot()) return PrepareChecked(cache->db(), sql, config, out);
    out->reset();
    sqlite3* db = cache->db();
    AuthSlot* slot = cache->slot();
    std::string key = config.key();
    // The request's gate, as the config would name it.
    if (!config.gate && tGate) key += tGate->key;
    key += '\x1f';
    key.append(sql);
    // The same statement twice at once (one still running): the second one stays out of the cache.
    if (cache->busy(key)) return PrepareChecked(db, sql, config, out);
    if (CachedStatement* e = cache->take(key)) {
        // Nothing is prepared on a hit; the entry's own state goes live, so that a re-prepare by
        // SQLite during a step is judged by the rules the statement was first prepared under.
        PushLive(db, slot, e->state.get());
        out->db_ = db;
        out->stmt_ = e->stmt;
        out->slot_ = slot;
        out->cache_ = cache;
        out->entry_ = e;
        return Status::Ok();
    }
    auto cfg = std::make_unique<AuthConfig>(config);
    if (!cfg->gate) cfg->gate = tGate;
    auto state = std::make_unique<AuthState>();
    state->config = cfg.get();
    // The plain pointer is taken because the unique_ptr is later moved into the cache, while the
    // live list goes on using this address.
    AuthState* live = state.get();
    sqlite3_stmt* stmt = nullptr;
    PushLive(db, slot, live);
    if (Status s = PrepareUnder(db, sql, live, SQLITE_PREPARE_PERSISTENT, &stmt); !s) {
        PopLive(db, slot, live);
        return s;
    }
    CachedStatement* e = cache->add(std::move(key), stmt, std::move(cfg), std::move(state));
    // config_ and state_ stay null here, as the cache entry owns them; a set entry_ is what makes
    // reset give the statement back and not finalize it.
    out->db_ = db;
    out->stmt_ = stmt;
    out->slot_ = slot;
    out->cache_ = cache;
    out->entry_ = e;
    return Status::Ok();
}

}  // namespace qv::sql
