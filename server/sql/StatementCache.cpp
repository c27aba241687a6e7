/*
 * Lends out prepared statements by key and takes them back for reuse. take(), add() and own()
 * return an entry marked in use; giveBack() resets it, then keeps or drops it. entries_ owns the
 * entries, lru_ orders the same ones and bytes_ sums their sizes, so the three must change
 * together.
 */
#include "server/sql/StatementCache.h"

namespace qv::sql {

namespace {
// The final 0 leaves the counter running, so the value stored by add() can be compared in
// giveBack().
int Reprepares(sqlite3_stmt* stmt) { return sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0); }
size_t MemoryOf(sqlite3_stmt* stmt) {
    return static_cast<size_t>(sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_MEMUSED, 0));
}
// Keys of our own statements cannot collide with checked ones (those start with an action digit).
constexpr char kOwnPrefix = '\x01';
}  // namespace

StatementCache::StatementCache(sqlite3* db, AuthSlot* slot, size_t maxEntries, size_t maxBytes)
    : db_(db), slot_(slot), maxEntries_(maxEntries), maxBytes_(maxBytes), epoch_(SchemaEpoch()) {}

StatementCache::~StatementCache() {
    // sqlite3_close refuses a connection with unfinalized statements, so the cache must go before
    // its connection.
    for (auto& [key, e] : entries_) sqlite3_finalize(e->stmt);
}

void StatementCache::dropOlderSchemas() {
    const uint64_t now = SchemaEpoch();
    if (now == epoch_) return;
    epoch_ = now;
    for (auto it = lru_.begin(); it != lru_.end();) {
        // The iterator moves on first, because remove() erases this list node.
        CachedStatement* e = *it++;
        if (!e->inUse) remove(e);  // one in use goes when it comes back (its epoch is older)
    }
}

bool StatementCache::busy(const std::string& key) const {
    auto it = entries_.find(key);
    return it != entries_.end() && it->second->inUse;
}

CachedStatement* StatementCache::take(const std::string& key) {
    dropOlderSchemas();
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second->inUse) return nullptr;
    CachedStatement* e = it->second.get();
    e->inUse = true;
    // splice moves the node without invalidating e->lru.
    lru_.splice(lru_.begin(), lru_, e->lru);
    return e;
}

CachedStatement* StatementCache::add(std::string key, sqlite3_stmt* stmt, std::unique_ptr<AuthConfig> config,
                                     std::unique_ptr<AuthState> state) {
    dropOlderSchemas();
    auto e = std::make_unique<CachedStatement>();
    e->key = key;
    e->stmt = stmt;
    e->config = std::move(config);
    e->state = std::move(state);
    e->prepares = Reprepares(stmt);
    e->epoch = epoch_;
    e->bytes = MemoryOf(stmt);
    e->inUse = true;
    CachedStatement* raw = e.get();
    lru_.push_front(raw);
    raw->lru = lru_.begin();
    bytes_ += raw->bytes;
    // emplace does nothing for a key already present, so the key must be absent; own() makes sure
    // through take() and busy().
    entries_.emplace(std::move(key), std::move(e));
    // The new entry is in use, so trim() passes over it and raw stays valid.
    trim();
    return raw;
}

void StatementCache::giveBack(CachedStatement* e) {
    sqlite3_reset(e->stmt);
    // sqlite3_reset keeps the bindings; without this the next user could run with old values.
    sqlite3_clear_bindings(e->stmt);
    e->inUse = false;
    // Prepared again by SQLite while it ran (the schema changed), or a schema change since: the
    // statement is not the one that was checked and kept.
    if (Reprepares(e->stmt) != e->prepares || e->epoch != SchemaEpoch()) {
        remove(e);
        return;
    }
    // This may drop e itself, so the caller must not touch it after giveBack().
    trim();
}

CachedStatement* StatementCache::own(std::string_view sql, int* rc) {
    *rc = SQLITE_OK;
    std::string key;
    key.reserve(sql.size() + 1);
    key += kOwnPrefix;
    key.append(sql);
    if (CachedStatement* e = take(key)) return e;
    // nullptr with *rc still SQLITE_OK means the statement is in use, not that it failed to
    // prepare.
    if (busy(key)) return nullptr;
    sqlite3_stmt* stmt = nullptr;
    *rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                             nullptr);
    if (*rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        if (*rc == SQLITE_OK) *rc = SQLITE_MISUSE;  // blanks only: nothing to run
        return nullptr;
    }
    return add(std::move(key), stmt);
}

void StatementCache::remove(CachedStatement* e) {
    lru_.erase(e->lru);
    bytes_ -= e->bytes;
    sqlite3_finalize(e->stmt);
    entries_.erase(e->key);  // destroys *e
}

void StatementCache::trim() {
    auto it = lru_.end();
    while ((entries_.size() > maxEntries_ || bytes_ > maxBytes_) && it != lru_.begin()) {
        CachedStatement* e = *--it;
        if (e->inUse) continue;
        // Steps off the node before remove() erases it; the next --it then reaches the entry used
        // just more recently.
        it = std::next(it);
        remove(e);
    }
}

}  // namespace qv::sql
