#pragma once
// Thin RAII layer over the SQLite C API: a connection configured the way every server file is
// opened (WAL, synchronous=FULL, defensive mode, no attached databases), our own prepared
// statements, and the transaction object every write runs in.
//
// Statements prepared here are the server's own text. Anything built from what a client sent
// goes through qv::sql::PrepareChecked (the authorizer) instead.
//
// A connection keeps its prepared statements (sql::StatementCache): a Stmt of a text used before
// takes the one prepared then, and gives it back reset when it goes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "server/sql/SqlValue.h"
#include "common/Status.h"
#include "server/sql/SqlAuthorizer.h"
#include "server/sql/StatementCache.h"

namespace qv::server {

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& o) noexcept
        : db_(o.db_), path_(std::move(o.path_)), writeLock_(std::move(o.writeLock_)), slot_(o.slot_),
          statements_(std::move(o.statements_)) {
        o.db_ = nullptr;
        o.slot_ = nullptr;
    }
    Connection& operator=(Connection&& o) noexcept;

    // Opens (creating when asked) and configures the file. On failure *out stays closed.
    static Status Open(const std::filesystem::path& path, bool create, Connection* out);

    sqlite3* get() const { return db_; }
    const std::filesystem::path& path() const { return path_; }
    bool isOpen() const { return db_ != nullptr; }

    // Runs one or more statements of our own without results.
    Status exec(std::string_view sql);
    std::string lastError() const;
    int64_t lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
    int changes() const { return sqlite3_changes(db_); }

    // PRAGMA user_version.
    int userVersion();
    Status setUserVersion(int version);

    // Connections of one file in this process share a lock for their write transactions, so
    // writers queue here at once instead of sleeping in SQLite's busy handler.
    void setWriteLock(std::shared_ptr<std::mutex> lock) { writeLock_ = std::move(lock); }
    std::mutex* writeLock() const { return writeLock_.get(); }

    // The prepared statements kept for this connection (checked ones go through
    // sql::PrepareChecked(statements(), …)), and its authorizer.
    sql::StatementCache* statements() const { return statements_.get(); }
    sql::AuthSlot* authSlot() const { return slot_; }

private:
    void close();

    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    std::shared_ptr<std::mutex> writeLock_;
    sql::AuthSlot* slot_ = nullptr;
    std::unique_ptr<sql::StatementCache> statements_;
};

// A statement of our own text with positional parameters.
class Stmt {
public:
    Stmt() = default;
    Stmt(Connection& c, std::string_view sql);  // check ok() afterwards
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt(Stmt&& o) noexcept
        : stmt_(o.stmt_), db_(o.db_), error_(std::move(o.error_)), cache_(o.cache_), entry_(o.entry_) {
        o.stmt_ = nullptr;
        o.entry_ = nullptr;
    }

    bool ok() const { return stmt_ != nullptr; }
    const std::string& error() const { return error_; }
    // error() as an outcome: ok while no prepare or step has failed.
    Status status() const { return error_.empty() ? Status::Ok() : Status::Error(error_); }
    sqlite3_stmt* get() const { return stmt_; }

    Stmt& bind(int index, int64_t v);
    Stmt& bind(int index, int v) { return bind(index, static_cast<int64_t>(v)); }
    Stmt& bind(int index, double v);
    Stmt& bind(int index, std::string_view v);
    Stmt& bind(int index, const char* v) { return bind(index, std::string_view(v)); }
    Stmt& bind(int index, const std::string& v) { return bind(index, std::string_view(v)); }
    Stmt& bind(int index, const sql::SqlValue& v);
    Stmt& bindNull(int index);

    // SQLITE_ROW: true; SQLITE_DONE: false; errors: false and error() set.
    bool step();
    // Runs to completion; Status with the message on failure.
    Status run();
    void reset();

    int64_t int64(int col) const { return sqlite3_column_int64(stmt_, col); }
    double real(int col) const { return sqlite3_column_double(stmt_, col); }
    std::string text(int col) const;
    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    int columnCount() const { return sqlite3_column_count(stmt_); }

    // First column of the first row as integer, or nothing when there is no row (or on error).
    std::optional<int64_t> scalarInt();
    std::optional<std::string> scalarText();

private:
    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
    std::string error_;
    sql::StatementCache* cache_ = nullptr;  // with entry_: taken from the connection's cache
    sql::CachedStatement* entry_ = nullptr;
};

// One write: BEGIN IMMEDIATE on construction; rolled back by the destructor unless commit()
// succeeded, so an error (returned early or thrown) leaves nothing behind.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begun() const { return begun_; }
    const Status& beginStatus() const { return beginStatus_; }
    Status commit();
    void rollback();

private:
    Connection& c_;
    std::unique_lock<std::mutex> lock_;
    bool begun_ = false;
    bool done_ = false;
    Status beginStatus_;
};

// The Chinese text for a failed statement, without the statement itself.
std::string DbErrorText(sqlite3* db);

}  // namespace qv::server
