#include "server/storage/ConnectionPool.h"

namespace qv::server {

PooledConnection::PooledConnection(ConnectionPool* pool, std::unique_ptr<Connection> c)
    : pool_(pool), c_(std::move(c)), changesAtStart_(c_ ? sqlite3_total_changes64(c_->get()) : 0) {}

PooledConnection::~PooledConnection() {
    if (pool_ && c_) pool_->release(std::move(c_), changesAtStart_);
}

PooledConnection& PooledConnection::operator=(PooledConnection&& o) noexcept {
    if (this != &o) {
        if (pool_ && c_) pool_->release(std::move(c_), changesAtStart_);
        pool_ = o.pool_;
        c_ = std::move(o.c_);
        changesAtStart_ = o.changesAtStart_;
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

Status RefreshStatistics(Connection& c) {
    // A sample of each index is enough to tell a key from a flag, and keeps the run short on
    // a file of any size.
    if (Status s = c.exec("PRAGMA analysis_limit = 1000"); !s) return s;
    Transaction tx(c);
    if (!tx.begun()) return tx.beginStatus();
    if (Status s = c.exec("ANALYZE"); !s) return s;
    return tx.commit();
}

void ConnectionPool::release(std::unique_ptr<Connection> c, int64_t changesAtStart) {
    // A connection left inside a transaction, or with a checked statement still alive (should not
    // happen), is not reused.
    if (!c || sqlite3_get_autocommit(c->get()) == 0 || sql::RulesInForce(c->authSlot())) return;
    // After a bulk write (an import, a batch change) the statistics are made anew by the
    // connection that crossed the mark, once; a failure waits for the next mark.
    const int64_t changed = sqlite3_total_changes64(c->get()) - changesAtStart;
    if (changed > 0 && changedRows_.fetch_add(changed) + changed >= kStatisticsAfterRows &&
        changedRows_.exchange(0) >= kStatisticsAfterRows)
        (void)RefreshStatistics(*c);
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.size() < maxIdle_) idle_.push_back(std::move(c));
}

namespace {

// The first 32 KiB region of the WAL index as the connection's file maps it; nullptr when the
// file's VFS has no shared memory.
const volatile uint32_t* MapWalIndex(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return nullptr;
    volatile void* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32 * 1024, 0, &region) != SQLITE_OK || !region) return nullptr;
    return static_cast<const volatile uint32_t*>(region);
}

// The WAL index header starts with iVersion, a padding word, then iChange: "unsigned integer
// counter, incremented with each transaction".
constexpr int kChangeCounterWord = 2;

}  // namespace

uint64_t ConnectionPool::dataVersion() {
    const volatile uint32_t* index = walIndex_.load(std::memory_order_acquire);
    if (!index) {
        std::lock_guard<std::mutex> lock(observerMutex_);
        if (!observerTried_) {
            observerTried_ = true;
            auto c = std::make_unique<Connection>();
            if (Connection::Open(path_, false, c.get())) {
                walIndex_.store(MapWalIndex(c->get()), std::memory_order_release);
                observer_ = std::move(c);
            }
        }
        index = walIndex_.load(std::memory_order_acquire);
        if (!index) return versionByPragma();
    }
    const uint32_t counter = __atomic_load_n(const_cast<const uint32_t*>(index + kChangeCounterWord), __ATOMIC_ACQUIRE);
    uint64_t last = version_.load(std::memory_order_acquire);
    if (static_cast<uint32_t>(last) == counter) return last;
    // The counter only grows; should it ever go back (the index rebuilt after a crash), the
    // versions still never repeat.
    uint64_t turns = last >> 32;
    if (counter < static_cast<uint32_t>(last)) ++turns;
    const uint64_t now = (turns << 32) | counter;
    version_.compare_exchange_strong(last, now, std::memory_order_acq_rel);
    return now;
}

uint64_t ConnectionPool::versionByPragma() {
    // Called with observerMutex_ held. Every answer is new when not even that works: nothing
    // derived is ever served then.
    if (!observer_) return version_.fetch_add(1) + 1;
    Stmt s(*observer_, "PRAGMA data_version");
    const int64_t v = s.scalarInt().value_or(-1);
    if (v < 0 || v != pragmaVersion_) {
        pragmaVersion_ = v;
        return version_.fetch_add(1) + 1;
    }
    return version_.load();
}

}  // namespace qv::server
