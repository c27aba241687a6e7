#include "server/http/WorkerPool.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace qv::server {

WorkerPool::WorkerPool(size_t threads) {
    eventFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (threads < 1) threads = 1;
    threads_.reserve(threads);
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    shutdown();
    if (eventFd_ >= 0) ::close(eventFd_);
}

// The event file stays readable exactly while the pool is pressed (level, for every poller):
// while more tasks wait than idle workers will take.
void WorkerPool::updatePressureLocked() {
    const bool want = stopping_ || queue_.size() > idle_;
    pressed_.store(want, std::memory_order_relaxed);
    if (want == signalled_) return;
    if (want) {
        const uint64_t one = 1;
        (void)!::write(eventFd_, &one, sizeof one);
    } else {
        uint64_t value = 0;
        (void)!::read(eventFd_, &value, sizeof value);
    }
    signalled_ = want;
}

void WorkerPool::post(Task task) {
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stopping_) {
            queue_.push_back(std::move(task));
            updatePressureLocked();
            queued = true;
        }
    }
    if (!queued) return task(false);
    // Told once the lock is given back: the worker woken does not wait for the lock at once.
    cond_.notify_one();
}

void WorkerPool::work() {
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            updatePressureLocked();
            cond_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (stopping_) return;
            task = std::move(queue_.front());
            queue_.pop_front();
            updatePressureLocked();
        }
        task(true);
    }
}

void WorkerPool::shutdown() {
    std::deque<Task> left;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
        left.swap(queue_);
        updatePressureLocked();
    }
    cond_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
    for (auto& task : left) task(false);
}

}  // namespace qv::server
