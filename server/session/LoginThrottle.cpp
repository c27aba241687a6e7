#include "server/session/LoginThrottle.h"

namespace qv::server {

namespace {
// Addresses are many: past this many records, those quiet for longer than the longest lock go.
constexpr size_t kPruneAbove = 10000;

int64_t SecondsLeft(LoginThrottle::Clock::time_point until, LoginThrottle::Clock::time_point now) {
    if (until <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::seconds>(until - now).count();
    return left > 0 ? left : 1;
}
}  // namespace

int64_t LoginThrottle::waitSeconds(int64_t accountId, int64_t opId, const std::string& address, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = states_.find({accountId, opId, address});
    return it == states_.end() ? 0 : SecondsLeft(it->second.lockedUntil, now);
}

void LoginThrottle::count(State& s, Attempt& a, Clock::time_point now) {
    // After a long quiet time the address starts from the first lock again.
    if (s.generation == 0 || (s.locks > 0 && now - s.lastFailure > 2 * maxLock_)) {
        s = State{};
        s.generation = ++generations_;
    }
    s.lastFailure = now;
    a.counted = true;
    a.generation = s.generation;
    if (++s.failures < maxFailures_) return;
    s.failures = 0;
    auto length = lock_;
    for (int i = 0; i < s.locks && length < maxLock_; ++i) length *= 2;
    a.setLock = true;
    a.previousUntil = s.lockedUntil;
    s.lockedUntil = now + std::min(length, maxLock_);
    ++s.locks;
    s.generation = ++generations_;
    a.generation = s.generation;
}

LoginThrottle::Attempt LoginThrottle::begin(int64_t accountId, int64_t opId, const std::string& address,
                                            Clock::time_point now) {
    Attempt a;
    a.accountId = accountId;
    a.opId = opId;
    a.address = address;
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = states_.find({accountId, opId, address}); it != states_.end())
        if ((a.wait = SecondsLeft(it->second.lockedUntil, now)) > 0) return a;
    if (maxFailures_ <= 0) return a;
    if (states_.size() > kPruneAbove) forgetOld(now);
    count(states_[{accountId, opId, address}], a, now);
    return a;
}

void LoginThrottle::cancel(const Attempt& a) {
    if (!a.counted) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = states_.find({a.accountId, a.opId, a.address});
    if (it == states_.end() || it->second.generation != a.generation) return;
    State& s = it->second;
    if (a.setLock) {
        s.lockedUntil = a.previousUntil;
        --s.locks;
        s.failures = maxFailures_ - 1;
        s.generation = ++generations_;
    } else if (s.failures > 0) {
        --s.failures;
    }
}

void LoginThrottle::failed(int64_t accountId, int64_t opId, const std::string& address, Clock::time_point now) {
    (void)begin(accountId, opId, address, now);
}

void LoginThrottle::succeeded(int64_t accountId, int64_t opId, const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    states_.erase({accountId, opId, address});
}

void LoginThrottle::forgetOld(Clock::time_point now) {
    for (auto it = states_.begin(); it != states_.end();)
        it = (it->second.lockedUntil <= now && now - it->second.lastFailure > maxLock_) ? states_.erase(it) : std::next(it);
}

}  // namespace qv::server
