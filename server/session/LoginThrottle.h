#pragma once
// Wrong passwords in a row lock an operator's login for a while, so a password cannot be
// guessed at the speed of the network. The lock holds for the operator at the address the
// wrong passwords came from only: a storm from one address does not lock the operator out
// elsewhere. Each further lock at the same address lasts twice as long, up to a maximum;
// a success there starts again.
//
// An attempt takes its place among the failures before its password is checked: with the
// failures so far and the checks still running at the limit, a further attempt is not checked
// (the caller says the server is busy), so however many arrive at once, at most the limit of
// passwords is checked per lock period. An attempt during a lock is answered at once and
// changes nothing, so a storm cannot stretch the lock; only failures checked after a lock ended
// lead to the next, longer one.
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

    // One password check asked for. Refused while locked (wait > 0, the seconds still to wait)
    // or while the checks already running would reach the limit (full); otherwise the check
    // may run and must end in failed, succeeded or cancel.
    struct Attempt {
        int64_t wait = 0;
        bool full = false;
        bool counted = false;
        uint64_t generation = 0;
        int64_t accountId = 0, opId = 0;
        std::string address;
        bool mayCheck() const { return wait == 0 && !full; }
    };
    Attempt begin(int64_t accountId, int64_t opId, const std::string& address, Clock::time_point now = Clock::now());
    // The password proved wrong: one more failure, and the lock when it is the limit.
    void failed(const Attempt& attempt, Clock::time_point now = Clock::now());
    // The password was not checked after all (the server was busy).
    void cancel(const Attempt& attempt);

    // Seconds the operator must still wait at the address (0: may try now).
    int64_t waitSeconds(int64_t accountId, int64_t opId, const std::string& address, Clock::time_point now = Clock::now());
    // One wrong password checked outside an attempt (ignored during a lock).
    void failed(int64_t accountId, int64_t opId, const std::string& address, Clock::time_point now = Clock::now());
    void succeeded(int64_t accountId, int64_t opId, const std::string& address);

private:
    using Key = std::tuple<int64_t, int64_t, std::string>;
    struct State {
        int failures = 0;
        int checking = 0;  // attempts whose password is being checked
        int locks = 0;     // locks so far: the next one lasts lock × 2^locks
        Clock::time_point lockedUntil{};
        Clock::time_point lastFailure{};
        uint64_t generation = 0;  // a fresh start (after a success) gets a new one
    };
    void forgetOld(Clock::time_point now);

    int maxFailures_;
    std::chrono::seconds lock_, maxLock_;
    std::mutex mutex_;
    std::map<Key, State> states_;
    uint64_t generations_ = 0;
};

}  // namespace qv::server
