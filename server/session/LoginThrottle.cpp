#include "server/session/LoginThrottle.h"

namespace qv::server {

namespace {
// Addresses are many: past this many records, those quiet for longer than the longest lock go.
constexpr size_t kPruneAbove = 10000;
}

int64_t LoginThrottle::waitSeconds(int64_t accountId, int64_t opId, const std::string& address, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = states_.find({accountId, opId, address});
    if (it == states_.end() || it->second.lockedUntil <= now) return 0;
    auto left = std::chrono::ceil<std::chrono::seconds>(it->second.lockedUntil - now).count();
    return left > 0 ? left : 1;
}

void LoginThrottle::failed(int64_t accountId, int64_t opId, const std::string& address, Clock::time_point now) {
    if (maxFailures_ <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (states_.size() > kPruneAbove) forgetOld(now);
    State& s = states_[{accountId, opId, address}];
    // After a long quiet time the address starts from the first lock again.
    if (s.locks > 0 && now - s.lastFailure > 2 * maxLock_) s = State{};
    s.lastFailure = now;
    if (++s.failures < maxFailures_) return;
    s.failures = 0;
    auto length = lock_;
    for (int i = 0; i < s.locks && length < maxLock_; ++i) length *= 2;
    s.lockedUntil = now + std::min(length, maxLock_);
    ++s.locks;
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
