#include "server/sql/SqlAuthorizer.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "server/sql/SqlFunctions.h"

namespace qv::sql {
namespace {

std::string Lower(const char* s) {
    std::string r = s ? s : "";
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

int Deny(AuthState* state, std::string why) {
    if (state->denial.empty()) state->denial = std::move(why);
    return SQLITE_DENY;
}

bool IsBlankTail(const char* tail) {
    for (; tail && *tail; ++tail)
        if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n') return false;
    return true;
}

// The live checked statements of each connection, newest last: the newest one's authorizer is
// installed, and when it goes the one before it comes back.
std::mutex gLiveMutex;
std::map<sqlite3*, std::vector<AuthState*>> gLive;

void PushLive(sqlite3* db, AuthState* state) {
    std::lock_guard lock(gLiveMutex);
    gLive[db].push_back(state);
    sqlite3_set_authorizer(db, AuthorizerCallback, state);
}

void PopLive(sqlite3* db, AuthState* state) {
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

std::set<std::string> AuthConfig::DefaultFunctions() {
    std::set<std::string> f = {"ifnull", "coalesce", "nullif", "upper",  "lower",  "length",
                               "substr", "trim",     "ltrim",  "rtrim",  "abs",    "round",
                               "count",  "sum",      "total",  "max",    "min",    "avg",
                               "like",   "printf",   "iif",    "typeof", "date",   "datetime",
                               "strftime"};
    for (const char* name : kSqlFunctionNames) f.insert(name);
    return f;
}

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
    c.readTables.insert(table);
    c.writeTable = std::move(table);
    return c;
}

bool AuthConfig::IsSecret(std::string_view table, std::string_view column) const {
    return std::any_of(secretColumns.begin(), secretColumns.end(), [&](const auto& p) {
        return p.first == table && p.second == column;
    });
}

int AuthorizerCallback(void* pUserData, int action, const char* a3, const char* a4,
                       const char* dbName, const char* context) {
    auto* state = static_cast<AuthState*>(pUserData);
    const AuthConfig* cfg = state ? state->config : nullptr;
    if (!cfg) return SQLITE_DENY;
    const std::string ctx = Lower(context);
    const bool inTrigger = !ctx.empty() && cfg->trustedTriggers.count(ctx) > 0;
    const std::string db = Lower(dbName);
    if (!db.empty() && db != "main") return Deny(state, "不允许访问数据库“" + db + "”");

    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_READ: {
        const std::string table = Lower(a3);
        const std::string column = Lower(a4);
        // count(*) reads no column: SQLite names the view's base table without context then.
        if (column.empty()) return SQLITE_OK;
        // A read through a view names the view as its context; the view is ours.
        const bool allowed = ctx.empty() ? cfg->readTables.count(table) > 0
                                         : (cfg->readTables.count(ctx) > 0 || inTrigger);
        if (!allowed)
            return Deny(state, "不允许读取“" + (ctx.empty() || inTrigger ? table : ctx) + "”");
        if (cfg->IsSecret(table, column)) return SQLITE_IGNORE;
        return SQLITE_OK;
    }
    case SQLITE_FUNCTION: {
        const std::string name = Lower(a4);
        if (cfg->functions.count(name)) return SQLITE_OK;
        // Functions inside an allowed view or a trusted trigger are our schema's own.
        if (!ctx.empty() && (cfg->readTables.count(ctx) || inTrigger)) return SQLITE_OK;
        return Deny(state, "不允许调用函数“" + name + "”");
    }
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
        const std::string table = Lower(a3);
        if (table.rfind("sqlite_", 0) == 0) return Deny(state, "不允许修改数据库结构");
        if (inTrigger) return SQLITE_OK;
        const AuthConfig::Action wanted = action == SQLITE_INSERT   ? AuthConfig::Action::Insert
                                          : action == SQLITE_UPDATE ? AuthConfig::Action::Update
                                                                    : AuthConfig::Action::Delete;
        const char* verb = action == SQLITE_INSERT ? "新增" : action == SQLITE_UPDATE ? "修改" : "删除";
        if (cfg->action != wanted || table != cfg->writeTable || !ctx.empty())
            return Deny(state, std::string("不允许") + verb + "“" + table + "”的数据");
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
    default: return Deny(state, "不允许修改数据库结构");
    }
}

CheckedStatement::CheckedStatement(CheckedStatement&& other) noexcept { *this = std::move(other); }

CheckedStatement& CheckedStatement::operator=(CheckedStatement&& other) noexcept {
    if (this != &other) {
        reset();
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        config_ = std::move(other.config_);
        state_ = std::move(other.state_);
    }
    return *this;
}

CheckedStatement::~CheckedStatement() { reset(); }

void CheckedStatement::reset() {
    if (stmt_) sqlite3_finalize(stmt_);
    if (db_ && state_) PopLive(db_, state_.get());
    stmt_ = nullptr;
    db_ = nullptr;
    config_.reset();
    state_.reset();
}

void ClearAuthorizer(sqlite3* db) { sqlite3_set_authorizer(db, nullptr, nullptr); }

Status PrepareChecked(sqlite3* db, std::string_view sql, AuthState* state, sqlite3_stmt** stmt) {
    *stmt = nullptr;
    state->denial.clear();
    sqlite3_set_authorizer(db, AuthorizerCallback, state);
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), 0, stmt, &tail);
    if (rc != SQLITE_OK) {
        std::string why = !state->denial.empty() ? "语句不被允许：" + state->denial
                                                 : std::string("语句无法执行：") + sqlite3_errmsg(db);
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        return Status::Error(why);
    }
    if (!*stmt) return Status::Error("语句无法执行：语句为空");
    const char* end = sql.data() + sql.size();
    if (tail && tail < end && !IsBlankTail(std::string(tail, end).c_str())) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        return Status::Error("语句不被允许：只能执行一条语句");
    }
    return Status::Ok();
}

Status PrepareChecked(sqlite3* db, std::string_view sql, const AuthConfig& config,
                      CheckedStatement* out) {
    out->reset();
    auto cfg = std::make_unique<AuthConfig>(config);
    auto state = std::make_unique<AuthState>();
    state->config = cfg.get();
    sqlite3_stmt* stmt = nullptr;
    PushLive(db, state.get());
    Status s = PrepareChecked(db, sql, state.get(), &stmt);
    if (!s) {
        PopLive(db, state.get());
        return s;
    }
    out->db_ = db;
    out->stmt_ = stmt;
    out->config_ = std::move(cfg);
    out->state_ = std::move(state);
    return Status::Ok();
}

}  // namespace qv::sql
