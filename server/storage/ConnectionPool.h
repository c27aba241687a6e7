#pragma once
// Connections to one database file, handed to one request thread at a time. A connection is
// not shared between threads while leased; idle connections are kept for the next request
// (with the statements they prepared).
//
// The pool also knows the file's data version, and keeps what is derived from the file's data
// under it (DerivedCache): counts of reads, operators of sessions.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "server/storage/Database.h"
#include "common/Status.h"
#include "server/storage/DerivedCache.h"

namespace qv::server {

class ConnectionPool;

class PooledConnection {
public:
    PooledConnection() = default;
    PooledConnection(ConnectionPool* pool, std::unique_ptr<Connection> c);
    ~PooledConnection();
    PooledConnection(PooledConnection&& o) noexcept : pool_(o.pool_), c_(std::move(o.c_)), changesAtStart_(o.changesAtStart_) {
        o.pool_ = nullptr;
    }
    PooledConnection& operator=(PooledConnection&& o) noexcept;
    PooledConnection(const PooledConnection&) = delete;
    PooledConnection& operator=(const PooledConnection&) = delete;

    explicit operator bool() const { return c_ != nullptr; }
    Connection& operator*() const { return *c_; }
    Connection* operator->() const { return c_.get(); }
    Connection& get() const { return *c_; }

private:
    ConnectionPool* pool_ = nullptr;
    std::unique_ptr<Connection> c_;
    int64_t changesAtStart_ = 0;  // rows the connection had changed when it was handed out
};

// The planner's statistics of the file made anew (ANALYZE over a sample of each index): at
// every open, and after every so many rows written through a pool. Without them SQLite
// guesses from the indexes alone, and an index of few distinct values looks as good as a key.
Status RefreshStatistics(Connection& c);
inline constexpr int64_t kStatisticsAfterRows = 10000;

class ConnectionPool {
public:
    explicit ConnectionPool(std::filesystem::path path, size_t maxIdle = 128)
        : path_(std::move(path)), maxIdle_(maxIdle) {}
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // A connection of its own for the caller; opens a new one when none is idle.
    Status acquire(PooledConnection* out);
    const std::filesystem::path& path() const { return path_; }

    // Changes with every write transaction committed to the file, by this process or any other:
    // SQLite's own change counter in the header of the WAL index (shared memory every connection
    // of the file reads at the start of each transaction; see SQLite's "WAL-mode file format").
    // Where that memory is not reachable, PRAGMA data_version of a connection kept for it.
    uint64_t dataVersion();
    DerivedCache& derived() { return derived_; }

private:
    friend class PooledConnection;
    void release(std::unique_ptr<Connection> c, int64_t changesAtStart);
    uint64_t versionByPragma();

    std::filesystem::path path_;
    size_t maxIdle_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::shared_ptr<std::mutex> writeLock_ = std::make_shared<std::mutex>();
    std::atomic<int64_t> changedRows_{0};  // written since the statistics were made

    // The connection that maps the WAL index for dataVersion(), never used for statements.
    std::mutex observerMutex_;
    std::unique_ptr<Connection> observer_;
    bool observerTried_ = false;
    std::atomic<const volatile uint32_t*> walIndex_{nullptr};
    std::atomic<uint64_t> version_{0};  // (times the counter went back) << 32 | last counter seen
    int64_t pragmaVersion_ = -1;
    DerivedCache derived_;
};

}  // namespace qv::server
