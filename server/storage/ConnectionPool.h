#pragma once
// Connections to one database file, handed to one request thread at a time. A connection is
// not shared between threads while leased; idle connections are kept for the next request.
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "server/storage/Database.h"
#include "common/Status.h"

namespace qv::server {

class ConnectionPool;

class PooledConnection {
public:
    PooledConnection() = default;
    PooledConnection(ConnectionPool* pool, std::unique_ptr<Connection> c) : pool_(pool), c_(std::move(c)) {}
    ~PooledConnection();
    PooledConnection(PooledConnection&& o) noexcept : pool_(o.pool_), c_(std::move(o.c_)) { o.pool_ = nullptr; }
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
};

class ConnectionPool {
public:
    explicit ConnectionPool(std::filesystem::path path, size_t maxIdle = 128)
        : path_(std::move(path)), maxIdle_(maxIdle) {}
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // A connection of its own for the caller; opens a new one when none is idle.
    Status acquire(PooledConnection* out);
    const std::filesystem::path& path() const { return path_; }

private:
    friend class PooledConnection;
    void release(std::unique_ptr<Connection> c);

    std::filesystem::path path_;
    size_t maxIdle_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::shared_ptr<std::mutex> writeLock_ = std::make_shared<std::mutex>();
};

}  // namespace qv::server
