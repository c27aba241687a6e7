/*
 * Keeps one budget pointer per thread; scopes swap it in and out, and SQLite's progress callback
 * reads it on the same thread to decide whether the running statement goes on.
 */
#include "server/storage/RequestBudget.h"

namespace qv::server {

namespace {
thread_local RequestBudget* tBudget = nullptr;
}  // namespace

bool RequestBudget::spent() {
    if (stop_ != Stop::None) return true;
    const auto now = Clock::now();
    // Asked before the deadline is compared, so when both hold in one call the stop is Cancelled,
    // not TimedOut.
    if (hungUp_ && now >= nextHangupCheck_) {
        nextHangupCheck_ = now + kHangupEvery;
        if (hungUp_()) stop_ = Stop::Cancelled;
    }
    if (stop_ == Stop::None && now >= deadline_) stop_ = Stop::TimedOut;
    return stop_ != Stop::None;
}

RequestBudget* RequestBudget::Current() { return tBudget; }

RequestBudgetScope::RequestBudgetScope(RequestBudget* budget) : previous_(tBudget) { tBudget = budget; }

RequestBudgetScope::~RequestBudgetScope() { tBudget = previous_; }

RequestBudgetPause::RequestBudgetPause() : paused_(tBudget) { tBudget = nullptr; }

RequestBudgetPause::~RequestBudgetPause() { tBudget = paused_; }

int RequestBudgetProgress(void*) { return tBudget && tBudget->spent() ? 1 : 0; }

}  // namespace qv::server
