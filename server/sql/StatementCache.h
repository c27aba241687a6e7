#pragma once
// Prepared statements of one connection kept for the next request: parsing the same SQL again
// was most of the cost of a small read. Each entry is one statement of one text; a checked
// statement's key holds its rules too (AuthConfig::key()), so a statement is only used again
// where the authorizer would decide every action as it did when the statement was prepared.
//
// An entry is dropped instead of kept when SQLite had to prepare it again (the schema changed
// under it), when a statement that changes the schema was prepared anywhere in the process since
// it was made (SchemaEpoch), and when the cache holds more than its budget (least recently used
// first). Like its connection, the cache is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <sqlite3.h>

#include "server/sql/SqlAuthorizer.h"

namespace qv::sql {

struct CachedStatement {
    std::string key;
    sqlite3_stmt* stmt = nullptr;
    std::unique_ptr<AuthConfig> config;  // checked statements: the rules it was prepared under
    std::unique_ptr<AuthState> state;
    int prepares = 0;   // SQLITE_STMTSTATUS_REPREPARE when it was added
    uint64_t epoch = 0;  // SchemaEpoch() when it was added
    size_t bytes = 0;
    bool inUse = false;
    std::list<CachedStatement*>::iterator lru;
};

class StatementCache {
public:
    // Budget: at most maxEntries statements using at most maxBytes of SQLite's memory together.
    StatementCache(sqlite3* db, AuthSlot* slot, size_t maxEntries = 128, size_t maxBytes = 2u << 20);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    sqlite3* db() const { return db_; }
    AuthSlot* slot() const { return slot_; }

    // The statement kept under `key`, in use until giveBack(); nullptr when there is none or the
    // one there is in use already.
    CachedStatement* take(const std::string& key);
    // An entry under `key` is in use (add() would refuse the key).
    bool busy(const std::string& key) const;
    // Keeps a statement just prepared (with SQLITE_PREPARE_PERSISTENT) under a key that is not
    // busy(); it is in use until giveBack(). The cache owns it from now on.
    CachedStatement* add(std::string key, sqlite3_stmt* stmt, std::unique_ptr<AuthConfig> config = nullptr,
                         std::unique_ptr<AuthState> state = nullptr);
    // Resets the statement and clears its bindings (or finalizes it, see above).
    void giveBack(CachedStatement* entry);

    // Our own statement text (no rules may be in force): taken or prepared and added. nullptr
    // when it does not prepare; *rc is SQLite's code then.
    CachedStatement* own(std::string_view sql, int* rc);

    size_t size() const { return entries_.size(); }
    size_t bytes() const { return bytes_; }

private:
    void remove(CachedStatement* entry);
    void trim();
    void dropOlderSchemas();

    sqlite3* db_;
    AuthSlot* slot_;
    size_t maxEntries_;
    size_t maxBytes_;
    size_t bytes_ = 0;
    uint64_t epoch_;
    std::unordered_map<std::string, std::unique_ptr<CachedStatement>> entries_;
    std::list<CachedStatement*> lru_;  // most recently used first
};

}  // namespace qv::sql
