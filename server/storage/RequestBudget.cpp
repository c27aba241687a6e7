#include "server/storage/RequestBudget.h"

namespace qv::server {

namespace {
thread_local RequestBudget* tBudget = nullptr;
}  // namespace

bool RequestBudget::spent() {
    if (stop_ != Stop::None) return true;
    if (cancelled_ && cancelled_->load(std::memory_order_relaxed)) stop_ = Stop::Cancelled;
    else if (Clock::now() >= deadline_) stop_ = Stop::TimedOut;
    return stop_ != Stop::None;
}

RequestBudget* RequestBudget::Current() { return tBudget; }

RequestBudgetScope::RequestBudgetScope(RequestBudget* budget) : previous_(tBudget) { tBudget = budget; }

RequestBudgetScope::~RequestBudgetScope() { tBudget = previous_; }

RequestBudgetPause::RequestBudgetPause() : paused_(tBudget) { tBudget = nullptr; }

RequestBudgetPause::~RequestBudgetPause() { tBudget = paused_; }

int RequestBudgetProgress(void*) { return tBudget && tBudget->spent() ? 1 : 0; }

}  // namespace qv::server
