#include "server/http/BodyBudget.h"

namespace qv::server {

bool BodyBudget::take(size_t n) {
    size_t used = used_.load(std::memory_order_relaxed);
    do {
        if (n > cap_ || used > cap_ - n) return false;
    } while (!used_.compare_exchange_weak(used, used + n, std::memory_order_relaxed));
    return true;
}

bool BodyBudget::Claim::cover(size_t bytes) {
    if (bytes <= held_) return true;
    if (!budget_.take(bytes - held_)) return false;
    held_ = bytes;
    return true;
}

bool BodyPace::add(size_t n, Clock::time_point now) {
    inWindow_ += n;
    if (now - windowStart_ < window_) return true;
    // The bytes of this call may have waited through more than one window: the pace is the
    // window's share of what came since the window began.
    const auto elapsed = now - windowStart_;
    const double needed = static_cast<double>(least_) * (static_cast<double>(elapsed.count()) / window_.count());
    if (static_cast<double>(inWindow_) < needed) return false;
    windowStart_ = now;
    inWindow_ = 0;
    return true;
}

}  // namespace qv::server
