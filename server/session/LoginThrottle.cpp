/*
 * Counts wrong passwords per account, operator and address in one map under a mutex, and turns a
 * full count into a timed lock. begin reserves a place for a check; failed, cancel or succeeded
 * gives it back. The generation copied into the Attempt ties both ends together, because the
 * record may have been erased or restarted in between.
 */
#include "server/session/LoginThrottle.h"

namespace qv::server {

namespace {
// Addresses are many: past this many records, those quiet for longer than the longest lock go.
constexpr size_t kPruneAbove = 10000;

// Rounded up, so that 0 means only that the lock is over: 1.2 seconds left gives 2.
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

LoginThrottle::Attempt LoginThrottle::begin(int64_t accountId, int64_t opId, const std::string& address,
                                            Clock::time_point now) {
    Attempt a;
    a.accountId = accountId;
    a.opId = opId;
    a.address = address;
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = states_.find({accountId, opId, address}); it != states_.end())
        if ((a.wait = SecondsLeft(it->second.lockedUntil, now)) > 0) return a;
    // A limit of zero or less turns the throttle off: the attempt may check but is not counted, so
    // failed and cancel ignore it.
    if (maxFailures_ <= 0) return a;
    if (states_.size() > kPruneAbove) forgetOld(now);
    // A new key gets a record with generation 0, while started records are numbered from 1; 0 thus
    // marks one still to be started.
    State& s = states_[{accountId, opId, address}];
    // After a long quiet time the address starts from the first lock again.
    if (s.generation == 0 || (s.locks > 0 && s.checking == 0 && now - s.lastFailure > 2 * maxLock_)) {
        s = State{};
        s.generation = ++generations_;
    }
    // With a limit of 5, three failures and two running checks leave no place.
    if (s.failures + s.checking >= maxFailures_) {
        a.full = true;
        return a;
    }
    ++s.checking;
    a.counted = true;
    a.generation = s.generation;
    return a;
}

void LoginThrottle::failed(const Attempt& a, Clock::time_point now) {
    if (!a.counted) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = states_.find({a.accountId, a.opId, a.address});
    // A success meanwhile started the address again: this failure belongs to before it.
    if (it == states_.end() || it->second.generation != a.generation) return;
    State& s = it->second;
    --s.checking;
    s.lastFailure = now;
    if (++s.failures < maxFailures_) return;
    // With the failures at the limit no other check is running: the lock starts complete.
    s.failures = 0;
    auto length = lock_;
    // With a lock of 60 s and a maximum of 3600 s, the first lock lasts 60, the second 120 and the
    // seventh 3600 instead of 3840. Stopping at the maximum also keeps the doubling from
    // overflowing.
    for (int i = 0; i < s.locks && length < maxLock_; ++i) length *= 2;
    s.lockedUntil = now + std::min(length, maxLock_);
    ++s.locks;
}

// Only the reserved place is given back; failures and the time of the last one stay as they were.
void LoginThrottle::cancel(const Attempt& a) {
    if (!a.counted) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = states_.find({a.accountId, a.opId, a.address});
    if (it != states_.end() && it->second.generation == a.generation) --it->second.checking;
}

// begin has released the mutex before failed takes it, which matters because std::mutex cannot be
// locked twice by one thread.
void LoginThrottle::failed(int64_t accountId, int64_t opId, const std::string& address, Clock::time_point now) {
    const Attempt a = begin(accountId, opId, address, now);
    if (a.mayCheck()) failed(a, now);
}

void LoginThrottle::succeeded(int64_t accountId, int64_t opId, const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    states_.erase({accountId, opId, address});
}

// The caller must hold the mutex. Records with running checks stay, since their attempts still
// have to report back.
void LoginThrottle::forgetOld(Clock::time_point now) {
    for (auto it = states_.begin(); it != states_.end();)
        it = (it->second.lockedUntil <= now && it->second.checking == 0 && now - it->second.lastFailure > maxLock_)
                 ? states_.erase(it)
                 : std::next(it);
}

}  // namespace qv::server
