/*
 * Keeps the live sessions in a map from token hash to session and records them in the table
 * xt_session. The map decides whether a token is live; the table serves load after a restart and
 * findTimedOut. The mutex guards the map, and apart from load the database is used outside it, so
 * a slow write does not hold up other look-ups. Idle time is measured with the clock in now_,
 * while the table holds date and time as text.
 */
#include "server/session/SessionManager.h"

#include <vector>

#include "server/storage/PasswordHash.h"
#include "common/TextForms.h"

namespace qv::server {

namespace {
// The last-seen time in the file only needs to be roughly right (for a restart).
constexpr auto kStoreEvery = std::chrono::seconds(60);
}  // namespace

// A setting of zero or less means 720 minutes, so the idle limit cannot be switched off.
std::chrono::minutes SessionManager::idleLimit() const {
    int64_t m = settings_.number("session_idle_minutes");
    return std::chrono::minutes(m > 0 ? m : 720);
}

// Sessions past the limit are closed in the table first, so the SELECT after it finds only those
// to take over. With 720 minutes and a start at 18:00, the ones last seen before 06:00 are closed.
Status SessionManager::load() {
    PooledConnection c;
    if (Status s = system_.acquire(&c); !s) return s;
    const auto limit = idleLimit();
    const std::string oldest =
        FormatDateTime(DateTime{DateTime::now().msecs - std::chrono::duration_cast<std::chrono::milliseconds>(limit).count()});
    // Sessions idle for too long while the server was down end now.
    {
        Stmt s(*c, "UPDATE xt_session SET logouttime = ?, endreason = 'timeout' WHERE logouttime IS NULL AND lastseen < ?");
        s.bind(1, FormatDateTime(DateTime::now())).bind(2, oldest);
        if (Status st = s.run(); !st) return st;
    }
    Stmt s(*c, "SELECT sessionid, tokenhash, loginguid, accountid, opid, lastseen FROM xt_session WHERE logouttime IS NULL");
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = now_();
    const int64_t nowMs = DateTime::now().msecs;
    while (s.step()) {
        Entry e;
        e.session.id = s.int64(0);
        e.session.loginguid = s.text(2);
        e.session.accountId = s.int64(3);
        e.session.opId = s.int64(4);
        // A steady clock's values mean nothing after a restart, so the age is taken from the
        // stored time and set back from the present: seen 10 minutes ago leaves 710 of 720. A time
        // that cannot be read counts as just seen, and one in the future, after the system clock
        // was set back, is treated the same so that it does not lengthen the session.
        int64_t ago = 0;
        if (auto seen = ParseDateTime(s.text(5))) ago = nowMs - seen->msecs;
        if (ago < 0) ago = 0;
        e.lastSeen = now - std::chrono::milliseconds(ago);
        e.lastStored = e.lastSeen;
        byHash_[s.text(1)] = std::move(e);
    }
    return Status::Ok();
}

// The row is written before the map entry is made, so a failed insert leaves no live session and
// no token. Only the token's hash is stored; the caller gets the token itself once.
Status SessionManager::open(const std::string& loginguid, int64_t accountId, int64_t opId, const std::string& client,
                            const std::string& machine, std::string* token, Session* out) {
    const std::string t = GenerateToken();
    const std::string hash = TokenHash(t);
    const std::string now = FormatDateTime(DateTime::now());
    PooledConnection c;
    if (Status s = system_.acquire(&c); !s) return s;
    Stmt ins(*c, "INSERT INTO xt_session(tokenhash, loginguid, accountid, opid, loginclt, loginmachine, logintime, lastseen) "
                 "VALUES(?,?,?,?,?,?,?,?)");
    ins.bind(1, hash).bind(2, loginguid).bind(3, accountId).bind(4, opId).bind(5, client).bind(6, machine);
    ins.bind(7, now).bind(8, now);
    if (Status s = ins.run(); !s) return s;
    Entry e;
    // Read from the connection that did the insert, as the last id is kept per connection.
    e.session.id = c->lastInsertId();
    e.session.loginguid = loginguid;
    e.session.accountId = accountId;
    e.session.opId = opId;
    e.lastSeen = e.lastStored = now_();
    *out = e.session;
    // Sessions nobody came back for are dropped here, so the map does not grow for ever.
    std::vector<int64_t> expired;
    {
        // The sweep only collects the ids of expired sessions; their records are written after the
        // lock is released.
        std::lock_guard<std::mutex> lock(mutex_);
        const auto now = now_();
        for (auto it = byHash_.begin(); it != byHash_.end();) {
            if (now - it->second.lastSeen > idleLimit()) {
                expired.push_back(it->second.session.id);
                it = byHash_.erase(it);
            } else {
                ++it;
            }
        }
        byHash_[hash] = std::move(e);
    }
    for (int64_t id : expired) storeEnd(id, "timeout");
    *token = t;
    return Status::Ok();
}

// The two ids carry work out of the locked block: `expired` for a session that just ended,
// `storeId` for one whose last-seen time is due to be written. At most one of them is set.
std::optional<Session> SessionManager::find(const std::string& token) {
    if (token.empty()) return std::nullopt;
    const std::string hash = TokenHash(token);
    int64_t storeId = 0, expired = 0;
    Session found;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = byHash_.find(hash);
        if (it == byHash_.end()) return std::nullopt;
        const auto now = now_();
        if (now - it->second.lastSeen > idleLimit()) {
            expired = takeLocked(hash);
        } else {
            it->second.lastSeen = now;
            if (now - it->second.lastStored > kStoreEvery) {
                // Set before the write, so that requests arriving together do not each write the
                // record. Should the write fail, the next try comes after another 60 seconds.
                it->second.lastStored = now;
                storeId = it->second.session.id;
            }
            found = it->second.session;
        }
    }
    if (expired) {
        storeEnd(expired, "timeout");
        return std::nullopt;
    }
    if (storeId) storeLastSeen(storeId);
    return found;
}
// Looks in the table only and puts nothing back into the map. The reason must be the same word
// that load, open and find write. A session that is past the limit but not yet noticed has no
// reason stored, so find has to be called first.
std::optional<Session> SessionManager::findTimedOut(const std::string& token) {
    if (token.empty()) return std::nullopt;
    PooledConnection c;
    if (!system_.acquire(&c)) return std::nullopt;
    Stmt s(*c, "SELECT sessionid, loginguid, accountid, opid FROM xt_session WHERE tokenhash = ? AND endreason = 'timeout'");
    s.bind(1, TokenHash(token));
    if (!s.step()) return std::nullopt;
    Session out;
    out.id = s.int64(0);
    out.loginguid = s.text(1);
    out.accountId = s.int64(2);
    out.opId = s.int64(3);
    return out;
}

void SessionManager::storeLastSeen(int64_t id) {
    PooledConnection c;
    if (!system_.acquire(&c)) return;
    Stmt s(*c, "UPDATE xt_session SET lastseen = ? WHERE sessionid = ?");
    s.bind(1, FormatDateTime(DateTime::now())).bind(2, id);
    // Only the record: a failed write changes nothing for the session itself.
    (void)s.run();
}

// The caller must hold mutex_; locking it again here would deadlock. The 0 for an unknown hash can
// be passed on to storeEnd, which ignores it.
int64_t SessionManager::takeLocked(const std::string& hash) {
    auto it = byHash_.find(hash);
    if (it == byHash_.end()) return 0;
    const int64_t id = it->second.session.id;
    byHash_.erase(it);
    return id;
}

void SessionManager::storeEnd(int64_t id, const char* reason) {
    if (!id) return;
    PooledConnection c;
    if (!system_.acquire(&c)) return;
    Stmt s(*c, "UPDATE xt_session SET logouttime = ?, endreason = ? WHERE sessionid = ?");
    s.bind(1, FormatDateTime(DateTime::now())).bind(2, reason).bind(3, id);
    // Only the record: the session has ended either way.
    (void)s.run();
}

void SessionManager::end(const std::string& token, const char* reason) {
    if (token.empty()) return;
    int64_t id;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        id = takeLocked(TokenHash(token));
    }
    storeEnd(id, reason);
}

// The hashes are collected before any entry is removed, because erasing the current entry would
// invalidate the iterator of the loop over the map.
void SessionManager::endOperator(int64_t accountId, int64_t opId, const char* reason) {
    std::vector<int64_t> ids;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> hashes;
        for (const auto& [hash, e] : byHash_)
            if (e.session.accountId == accountId && e.session.opId == opId) hashes.push_back(hash);
        for (const auto& h : hashes) ids.push_back(takeLocked(h));
    }
    for (int64_t id : ids) storeEnd(id, reason);
}

// Includes sessions past the idle limit that no find or open has removed yet.
size_t SessionManager::liveCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return byHash_.size();
}

}  // namespace qv::server
