#pragma once
// Wrong passwords in a row lock an operator's login for a while, so a password cannot be
// guessed at the speed of the network.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace qv::server {

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    LoginThrottle(int maxFailures, std::chrono::seconds lock) : maxFailures_(maxFailures), lock_(lock) {}

    // Seconds the operator must still wait (0: may try now).
    int64_t waitSeconds(int64_t accountId, int64_t opId, Clock::time_point now = Clock::now());
    void failed(int64_t accountId, int64_t opId, Clock::time_point now = Clock::now());
    void succeeded(int64_t accountId, int64_t opId);

private:
    struct State {
        int failures = 0;
        Clock::time_point lockedUntil{};
    };
    int maxFailures_;
    std::chrono::seconds lock_;
    std::mutex mutex_;
    std::map<std::pair<int64_t, int64_t>, State> states_;
};

}  // namespace qv::server
