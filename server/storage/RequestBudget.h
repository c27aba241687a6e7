#pragma once
// How long the statements of one request may run, and whether its client still waits for the
// answer. Every connection of the server calls back into SQLite's progress handler every few
// hundred steps of a statement; while a request's budget is in force on the thread, a
// statement past the request's deadline or of a request whose connection closed is stopped
// (SQLITE_INTERRUPT), and so is every statement after it: a condition too costly to answer
// holds its worker no longer than the budget, and never turns into a short, wrong answer.
// The connection is asked only once the request has run a while, and then now and then: a
// request that ends within its first moments costs no system call for it.
#include <chrono>
#include <functional>

namespace qv::server {

// The answer of a request whose statements ran past its time.
inline constexpr const char* kTooCostlyText = "查询条件过于复杂，执行超时，请简化条件后重试！";
// The log's note of one whose client hung up (nobody reads its answer).
inline constexpr const char* kClientGoneText = "客户端已断开连接，已停止执行";

class RequestBudget {
public:
    using Clock = std::chrono::steady_clock;
    enum class Stop { None, TimedOut, Cancelled };

    // Tells whether the request's client hung up (empty: nobody to ask).
    using HangupCheck = std::function<bool()>;
    // The connection is first asked this long after the budget starts, then as often.
    static constexpr std::chrono::milliseconds kHangupEvery{10};

    RequestBudget(Clock::time_point deadline, HangupCheck hungUp)
        : deadline_(deadline), hungUp_(std::move(hungUp)), nextHangupCheck_(Clock::now() + kHangupEvery) {}

    // Why the request's statements were stopped (None while they may run). Once stopped, it
    // stays stopped.
    Stop stopped() const { return stop_; }
    // Checks the deadline and the connection now; true when the statements must stop.
    bool spent();

    // The budget of the request this thread serves (nullptr when none).
    static RequestBudget* Current();

private:
    Clock::time_point deadline_;
    HangupCheck hungUp_;
    Clock::time_point nextHangupCheck_;
    Stop stop_ = Stop::None;
};

// Puts a budget in force on this thread for the scope's life.
class RequestBudgetScope {
public:
    explicit RequestBudgetScope(RequestBudget* budget);
    ~RequestBudgetScope();
    RequestBudgetScope(const RequestBudgetScope&) = delete;
    RequestBudgetScope& operator=(const RequestBudgetScope&) = delete;

private:
    RequestBudget* previous_;
};

// Lifts the budget for the scope: the rollback of a stopped write must itself run.
class RequestBudgetPause {
public:
    RequestBudgetPause();
    ~RequestBudgetPause();
    RequestBudgetPause(const RequestBudgetPause&) = delete;
    RequestBudgetPause& operator=(const RequestBudgetPause&) = delete;

private:
    RequestBudget* paused_;
};

// The progress handler of every connection, and the steps between its calls.
int RequestBudgetProgress(void*);
inline constexpr int kBudgetProgressSteps = 1000;

}  // namespace qv::server
