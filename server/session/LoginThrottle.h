#pragma once
// Wrong passwords in a row lock an operator's login for a while, so a password cannot be
// guessed at the speed of the network. The lock holds for the operator at the address the
// wrong passwords came from only: a storm from one address does not lock the operator out
// elsewhere. Each further lock at the same address lasts twice as long, up to a maximum;
// a success there starts again.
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

    // Seconds the operator must still wait at the address (0: may try now).
    int64_t waitSeconds(int64_t accountId, int64_t opId, const std::string& address, Clock::time_point now = Clock::now());
    void failed(int64_t accountId, int64_t opId, const std::string& address, Clock::time_point now = Clock::now());
    void succeeded(int64_t accountId, int64_t opId, const std::string& address);

private:
    using Key = std::tuple<int64_t, int64_t, std::string>;
    struct State {
        int failures = 0;
        int locks = 0;  // locks so far: the next one lasts lock × 2^locks
        Clock::time_point lockedUntil{};
        Clock::time_point lastFailure{};
    };
    void forgetOld(Clock::time_point now);

    int maxFailures_;
    std::chrono::seconds lock_, maxLock_;
    std::mutex mutex_;
    std::map<Key, State> states_;
};

}  // namespace qv::server
