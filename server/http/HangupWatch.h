#pragma once
// Watches the connections whose requests run on workers: when a client hangs up (closes or
// resets its connection) while its request runs, the request's flag turns true, and its
// statements stop (RequestBudget) instead of running on for nobody. Only the hang-up is
// watched, not what else the client sends meanwhile (its next request stays in the socket).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace qv::server {

class HangupWatch {
public:
    HangupWatch();
    ~HangupWatch();
    HangupWatch(const HangupWatch&) = delete;
    HangupWatch& operator=(const HangupWatch&) = delete;

    // Sets *flag once the peer of `fd` hangs up, until remove(fd); after remove() returns the
    // flag is no longer touched.
    void add(int fd, std::atomic<bool>* flag);
    void remove(int fd);

private:
    void run();

    int epollFd_ = -1, wakeFd_ = -1;
    std::mutex mutex_;
    struct Entry {
        uint32_t generation;
        std::atomic<bool>* flag;
    };
    std::unordered_map<int, Entry> watched_;
    uint32_t generation_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace qv::server
