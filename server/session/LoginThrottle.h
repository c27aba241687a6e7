#pragma once
// Wrong passwords in a row lock an operator's login for a while, so a password cannot be
// guessed at the speed of the network. The lock holds for the operator at the address the
// wrong passwords came from only: a storm from one address does not lock the operator out
// elsewhere. Each further lock at the same address lasts twice as long, up to a maximum;
// a success there starts again.
//
// An attempt is counted as a failure before its password is checked: however many arrive at
// once, at most the limit of passwords is checked per lock period. An attempt during a lock is
// answered at once and changes nothing, so a storm cannot stretch the lock; only failures
// checked after a lock ended lead to the next, longer one.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace qv::server {

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    LoginThrottle(int maxFailures, std::chrono::seconds lock, std::chrono::seconds maxLock = std::chrono::hours(1))
        : maxFailures_(maxFailures), lock_(lock), maxLock_(std::max(lock, maxLock)) {}

    // One password check asked for: either refused (wait > 0, the seconds still to wait) or
    // counted as a failure until the password proves right (succeeded) or is not checked after
    // all (cancel).
    struct Attempt {
        int64_t wait = 0;
        bool counted = false;
        bool setLock = false;  // this attempt reached the limit and set the lock
        uint64_t generation = 0;
        Clock::time_point previousUntil{};
        int64_t accountId = 0, opId = 0;
        std::string address;
    };
    Attempt begin(int64_t accountId, int64_t opId, const std::string& address, Clock::time_point now = Clock::now());
    // The attempt's password was not checked (the server was busy): it no longer counts, unless
    // the state moved on meanwhile (a later lock, a success).
    void cancel(const Attempt& attempt);

    // Seconds the operator must still wait at the address (0: may try now).
    int64_t waitSeconds(int64_t accountId, int64_t opId, const std::string& address, Clock::time_point now = Clock::now());
    // One failure counted without a ticket (ignored during a lock).
    void failed(int64_t accountId, int64_t opId, const std::string& address, Clock::time_point now = Clock::now());
    void succeeded(int64_t accountId, int64_t opId, const std::string& address);

private:
    using Key = std::tuple<int64_t, int64_t, std::string>;
    struct State {
        int failures = 0;
        int locks = 0;  // locks so far: the next one lasts lock × 2^locks
        Clock::time_point lockedUntil{};
        Clock::time_point lastFailure{};
        uint64_t generation = 0;  // changes with every lock and every fresh start
    };
    void forgetOld(Clock::time_point now);
    void count(State& s, Attempt& a, Clock::time_point now);

    int maxFailures_;
    std::chrono::seconds lock_, maxLock_;
    std::mutex mutex_;
    std::map<Key, State> states_;
    uint64_t generations_ = 0;
};

}  // namespace qv::server
