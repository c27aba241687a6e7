#pragma once
// What request bodies may cost while they arrive: the bytes all connections together hold at
// once, and the pace a body must keep so that a trickle cannot hold its bytes for long.
#include <atomic>
#include <chrono>
#include <cstddef>

namespace qv::server {

class BodyBudget {
public:
    explicit BodyBudget(size_t cap) : cap_(cap) {}
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    // Takes n bytes; false (and nothing taken) when they do not fit.
    bool take(size_t n);
    void give(size_t n) { used_.fetch_sub(n, std::memory_order_relaxed); }
    size_t used() const { return used_.load(std::memory_order_relaxed); }

    // The share of one body, given back when it ends.
    class Claim {
    public:
        explicit Claim(BodyBudget& budget) : budget_(budget) {}
        ~Claim() { budget_.give(held_); }
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;
        // Holds at least `bytes` in all; false when the rest does not fit.
        bool cover(size_t bytes);

    private:
        BodyBudget& budget_;
        size_t held_ = 0;
    };

private:
    std::atomic<size_t> used_{0};
    const size_t cap_;
};

// A body must bring at least `least` bytes in every `window` (the first window starts with
// the body); measured when bytes come, so a body that stops altogether ends by the idle time-out.
class BodyPace {
public:
    using Clock = std::chrono::steady_clock;
    BodyPace(size_t least, Clock::duration window, Clock::time_point start = Clock::now())
        : least_(least), window_(window), windowStart_(start) {}
    // Counts n bytes that came at `now`; false once a whole window brought fewer than `least`.
    bool add(size_t n, Clock::time_point now = Clock::now());

private:
    size_t least_;
    Clock::duration window_;
    Clock::time_point windowStart_;
    size_t inWindow_ = 0;
};

}  // namespace qv::server
