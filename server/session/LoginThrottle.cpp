#include "server/session/LoginThrottle.h"

namespace qv::server {

int64_t LoginThrottle::waitSeconds(int64_t accountId, int64_t opId, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = states_.find({accountId, opId});
    if (it == states_.end() || it->second.lockedUntil <= now) return 0;
    auto left = std::chrono::duration_cast<std::chrono::seconds>(it->second.lockedUntil - now).count();
    return left > 0 ? left : 1;
}

void LoginThrottle::failed(int64_t accountId, int64_t opId, Clock::time_point now) {
    if (maxFailures_ <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    State& s = states_[{accountId, opId}];
    if (++s.failures >= maxFailures_) {
        s.failures = 0;
        s.lockedUntil = now + lock_;
    }
}

void LoginThrottle::succeeded(int64_t accountId, int64_t opId) {
    std::lock_guard<std::mutex> lock(mutex_);
    states_.erase({accountId, opId});
}

}  // namespace qv::server
