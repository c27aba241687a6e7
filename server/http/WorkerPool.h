#pragma once
// The threads that serve requests. A connection takes a worker only while a request of it is
// read, run and answered; the pool tells those workers when others are queued behind them
// ("pressed"), so a client that stalls gives its worker up quickly instead of holding it.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::server {

class WorkerPool {
public:
    // A task runs with true, or with false when the pool stops before a worker took it (the
    // task then only releases what it holds).
    using Task = std::function<void(bool run)>;

    explicit WorkerPool(size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(Task task);
    // Tasks wait that no idle worker takes, or the pool is stopping.
    bool pressed() const { return pressed_.load(std::memory_order_relaxed); }
    // Readable for as long as pressed(): a worker waiting on a socket polls it too.
    int pressureFd() const { return eventFd_; }
    // Stops taking tasks: running ones finish, queued ones are called with false; returns when
    // every worker has ended.
    void shutdown();

private:
    void work();
    void updatePressureLocked();

    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<Task> queue_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;  // workers waiting for a task
    bool stopping_ = false;
    bool signalled_ = false;
    std::atomic<bool> pressed_{false};
    int eventFd_ = -1;
};

}  // namespace qv::server
