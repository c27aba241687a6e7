#include "server/storage/Database.h"

#include <variant>

#include "server/sql/ChineseCollation.h"
#include "server/sql/SqlErrorText.h"
#include "server/sql/SqlFunctions.h"
#include "server/storage/RequestBudget.h"

namespace qv::server {

namespace {
constexpr int kBusyTimeoutMs = 15000;

// A file whose header or pages are not SQLite's: named, so that whoever reads the message
// knows which file to restore. Empty for every other error.
std::string DamagedFileText(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db) & 0xff;
    if (code != SQLITE_NOTADB && code != SQLITE_CORRUPT) return {};
    const char* path = sqlite3_db_filename(db, "main");
    const std::string name = path && *path ? std::filesystem::path(path).filename().string() : std::string("?");
    return "数据文件" + name + "已损坏或不是有效的数据文件";
}

// SQLite's memory statistics take one process-wide mutex on every allocation and free: with
// many request threads they were where the server waited most. Possible only before SQLite is
// initialised, that is before the first connection opens.
void ConfigureSqliteOnce() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}
}  // namespace

std::string DbErrorText(sqlite3* db) {
    if (!db) return "数据库未打开";
    if (std::string damaged = DamagedFileText(db); !damaged.empty()) return damaged;
    const int code = sqlite3_extended_errcode(db);
    if ((code & 0xff) == SQLITE_CONSTRAINT) {
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
            return "数据重复，请重新输入！";
        if (code == SQLITE_CONSTRAINT_NOTNULL) return "必填数据为空，请重新输入！";
        return "数据不符合约束条件，请检查后重新输入！";
    }
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
        return "数据库正忙，请稍后重试！";
    if ((code & 0xff) == SQLITE_FULL) return "服务器磁盘已满，数据未能保存！";
    if ((code & 0xff) == SQLITE_INTERRUPT) return kTooCostlyText;  // stopped by the request's budget
    return "数据库错误：" + sql::SqliteErrorText(db);
}

Connection::~Connection() { close(); }

void Connection::close() {
    // Kept statements first: a connection closes only when none is left.
    statements_.reset();
    if (db_) {
        if (slot_) sql::DetachAuthorizer(db_);
        sqlite3_close_v2(db_);
    }
    db_ = nullptr;
    slot_ = nullptr;
}

Connection& Connection::operator=(Connection&& o) noexcept {
    if (this != &o) {
        close();
        db_ = o.db_;
        path_ = std::move(o.path_);
        writeLock_ = std::move(o.writeLock_);
        slot_ = o.slot_;
        statements_ = std::move(o.statements_);
        o.db_ = nullptr;
        o.slot_ = nullptr;
    }
    return *this;
}

Status Connection::Open(const std::filesystem::path& path, bool create, Connection* out) {
    ConfigureSqliteOnce();
    out->close();
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create) flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.string().c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (db) sqlite3_close_v2(db);
        return Status::Error("无法打开数据文件" + path.filename().string() + "：" + msg);
    }
    sqlite3_extended_result_codes(db, 1);
    // No way for a statement to corrupt the file, to reach another file or to load code.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Views and defaults of a file may call only innocuous functions.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The statements of a request stop with its budget (RequestBudget).
    sqlite3_progress_handler(db, kBudgetProgressSteps, &RequestBudgetProgress, nullptr);

    Connection c;
    c.db_ = db;
    c.path_ = path;
    // journal_mode answers with a row; the others are plain.
    {
        Stmt wal(c, "PRAGMA journal_mode=WAL");
        if (!wal.ok() || !wal.step() || wal.text(0) != "wal") {
            if (std::string damaged = DamagedFileText(db); !damaged.empty()) return Status::Error(damaged);
            return Status::Error("数据文件" + path.filename().string() + "无法切换到WAL模式");
        }
    }
    if (Status s = c.exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF; PRAGMA temp_store=MEMORY"); !s)
        return s;
    if (Status s = sql::RegisterSqlFunctions(db); !s) return s;
    if (Status s = sql::RegisterChineseCollation(db); !s) return s;
    c.slot_ = sql::AttachAuthorizer(db);
    c.statements_ = std::make_unique<sql::StatementCache>(db, c.slot_);
    *out = std::move(c);
    return Status::Ok();
}

Status Connection::exec(std::string_view sql) {
    std::string text(sql);
    char* err = nullptr;
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        sqlite3_free(err);
        if (std::string damaged = DamagedFileText(db_); !damaged.empty()) return Status::Error(damaged);
        return Status::Error("数据库错误：" + sql::SqliteErrorText(db_));
    }
    return Status::Ok();
}

std::string Connection::lastError() const { return DbErrorText(db_); }

int Connection::userVersion() {
    Stmt s(*this, "PRAGMA user_version");
    return static_cast<int>(s.scalarInt().value_or(0));
}

Status Connection::setUserVersion(int version) {
    return exec("PRAGMA user_version=" + std::to_string(version));
}

// ---------------------------------------------------------------- Stmt

Stmt::Stmt(Connection& c, std::string_view sql) : db_(c.get()) {
    // While a checked statement's rules are in force they would apply to this one's prepare too:
    // such a statement is not kept.
    if (sql::StatementCache* cache = c.statements(); cache && !sql::RulesInForce(c.authSlot())) {
        int rc = SQLITE_OK;
        if (sql::CachedStatement* e = cache->own(sql, &rc)) {
            cache_ = cache;
            entry_ = e;
            stmt_ = e->stmt;
            return;
        }
    }
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail);
    if (rc != SQLITE_OK) {
        error_ = DbErrorText(db_);
        if (stmt_) sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Stmt::~Stmt() {
    if (entry_) cache_->giveBack(entry_);
    else if (stmt_) sqlite3_finalize(stmt_);
}

Stmt& Stmt::bind(int index, int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, v);
    return *this;
}
Stmt& Stmt::bind(int index, double v) {
    if (stmt_) sqlite3_bind_double(stmt_, index, v);
    return *this;
}
Stmt& Stmt::bind(int index, std::string_view v) {
    if (stmt_) sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
}
Stmt& Stmt::bind(int index, const sql::SqlValue& v) {
    // Like the other binds, a failure is not reported here.
    if (stmt_) (void)sql::BindValue(stmt_, index, v);
    return *this;
}
Stmt& Stmt::bindNull(int index) {
    if (stmt_) sqlite3_bind_null(stmt_, index);
    return *this;
}

bool Stmt::step() {
    if (!stmt_) return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) error_ = DbErrorText(db_);
    return false;
}

Status Stmt::run() {
    if (!stmt_) return Status::Error(error_.empty() ? "语句无法执行" : error_);
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        error_ = DbErrorText(db_);
        sqlite3_reset(stmt_);
        return Status::Error(error_);
    }
    sqlite3_reset(stmt_);
    return Status::Ok();
}

void Stmt::reset() {
    if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

std::string Stmt::text(int col) const {
    const unsigned char* p = sqlite3_column_text(stmt_, col);
    if (!p) return {};
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<int64_t> Stmt::scalarInt() {
    if (!step() || isNull(0)) return std::nullopt;
    return int64(0);
}

std::optional<std::string> Stmt::scalarText() {
    if (!step() || isNull(0)) return std::nullopt;
    return text(0);
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& c) : c_(c) {
    if (std::mutex* m = c_.writeLock()) lock_ = std::unique_lock<std::mutex>(*m);
    // IMMEDIATE takes SQLite's write lock at once, so a writer of another process queues on
    // the busy timeout instead of failing half-way with SQLITE_BUSY.
    beginStatus_ = c_.exec("BEGIN IMMEDIATE");
    begun_ = beginStatus_.ok();
    if (!begun_) {
        beginStatus_ = Status::Error(DbErrorText(c_.get()));
        if (lock_.owns_lock()) lock_.unlock();
    }
}

Transaction::~Transaction() {
    if (begun_ && !done_) rollback();
}

Status Transaction::commit() {
    if (!begun_) return beginStatus_;
    if (done_) return Status::Error("事务已结束");
    // A request stopped half-way keeps nothing, whatever its handler made of the stop.
    if (RequestBudget* budget = RequestBudget::Current(); budget && budget->stopped() != RequestBudget::Stop::None) {
        rollback();
        return Status::Error(kTooCostlyText);
    }
    if (Status s = c_.exec("COMMIT"); !s) {
        const std::string why = DbErrorText(c_.get());
        rollback();
        return Status::Error(why);
    }
    done_ = true;
    if (lock_.owns_lock()) lock_.unlock();
    return Status::Ok();
}

void Transaction::rollback() {
    if (!begun_ || done_) return;
    done_ = true;
    const RequestBudgetPause unstopped;
    // When even the rollback fails there is nothing left to try.
    if (sqlite3_get_autocommit(c_.get()) == 0) (void)c_.exec("ROLLBACK");
    if (lock_.owns_lock()) lock_.unlock();
}

}  // namespace qv::server
