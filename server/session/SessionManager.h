#pragma once
// Logins of the server. A successful login opens a session: a random token that travels as an
// HttpOnly cookie and is kept only as its hash (in memory and in the system file, so that a
// restart keeps the clients logged in). A session ends by logout, by a change of operator, by a
// new login of the same client, or after the idle time of the settings.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "server/storage/ConnectionPool.h"
#include "server/storage/Settings.h"
#include "common/Status.h"

namespace qv::server {

struct Session {
    int64_t id = 0;
    std::string loginguid;
    int64_t accountId = 0;
    int64_t opId = 0;
};

class SessionManager {
public:
    SessionManager(ConnectionPool& system, const Settings& settings) : system_(system), settings_(settings) {}

    // Takes over the sessions of the system file that are still live.
    Status load();

    // Opens a session and gives the cookie's token.
    Status open(const std::string& loginguid, int64_t accountId, int64_t opId, const std::string& client,
                const std::string& machine, std::string* token, Session* out);
    // The live session of a token (its idle time starts again); nothing when unknown, ended or
    // idle for too long.
    std::optional<Session> find(const std::string& token);
    // A session of the token that ended only because it was idle too long (a screen left
    // locked overnight): unlocking or handing over with a password may continue it.
    std::optional<Session> findTimedOut(const std::string& token);
    // Ends the session of the token (no-op when there is none).
    void end(const std::string& token, const char* reason);
    // Ends every session of an operator (the operator left or may no longer log in).
    void endOperator(int64_t accountId, int64_t opId, const char* reason);

    size_t liveCount();

    // The clock idle times are measured with (tests move it on).
    using Clock = std::chrono::steady_clock;
    void setClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }

private:
    struct Entry {
        Session session;
        std::chrono::steady_clock::time_point lastSeen;
        std::chrono::steady_clock::time_point lastStored;
    };
    int64_t takeLocked(const std::string& hash);  // removes, gives the session id (0: none)
    void storeEnd(int64_t id, const char* reason);
    void storeLastSeen(int64_t id);
    std::chrono::minutes idleLimit() const;

    ConnectionPool& system_;
    const Settings& settings_;
    std::mutex mutex_;
    std::map<std::string, Entry> byHash_;
    std::function<Clock::time_point()> now_ = [] { return Clock::now(); };
};

}  // namespace qv::server
