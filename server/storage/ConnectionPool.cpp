#include "server/storage/ConnectionPool.h"

namespace qv::server {

PooledConnection::~PooledConnection() {
    if (pool_ && c_) pool_->release(std::move(c_));
}

PooledConnection& PooledConnection::operator=(PooledConnection&& o) noexcept {
    if (this != &o) {
        if (pool_ && c_) pool_->release(std::move(c_));
        pool_ = o.pool_;
        c_ = std::move(o.c_);
        o.pool_ = nullptr;
    }
    return *this;
}

Status ConnectionPool::acquire(PooledConnection* out) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            *out = PooledConnection(this, std::move(c));
            return Status::Ok();
        }
    }
    auto c = std::make_unique<Connection>();
    if (Status s = Connection::Open(path_, false, c.get()); !s) return s;
    c->setWriteLock(writeLock_);
    *out = PooledConnection(this, std::move(c));
    return Status::Ok();
}

void ConnectionPool::release(std::unique_ptr<Connection> c) {
    // A connection left inside a transaction (should not happen) is not reused.
    if (!c || sqlite3_get_autocommit(c->get()) == 0) return;
    sqlite3_set_authorizer(c->get(), nullptr, nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.size() < maxIdle_) idle_.push_back(std::move(c));
}

}  // namespace qv::server
