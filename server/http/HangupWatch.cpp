#include "server/http/HangupWatch.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qv::server {

namespace {
// Each registration carries its own number beside the socket: an event of an earlier request
// on a reused socket number finds no entry of its number and is dropped.
uint64_t EventData(int fd, uint32_t generation) {
    return static_cast<uint64_t>(static_cast<uint32_t>(fd)) | (static_cast<uint64_t>(generation) << 32);
}
}  // namespace

HangupWatch::HangupWatch() {
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = EventData(wakeFd_, 0);
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
    thread_ = std::thread([this] { run(); });
}

HangupWatch::~HangupWatch() {
    stopping_ = true;
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(epollFd_);
    ::close(wakeFd_);
}

void HangupWatch::add(int fd, std::atomic<bool>* flag) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint32_t generation = ++generation_;
    watched_[fd] = Entry{generation, flag};
    epoll_event ev{};
    // Not EPOLLIN: a next request that comes meanwhile is no hang-up.
    ev.events = EPOLLRDHUP | EPOLLONESHOT;
    ev.data.u64 = EventData(fd, generation);
    if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) watched_.erase(fd);
}

void HangupWatch::remove(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (watched_.erase(fd)) ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
}

void HangupWatch::run() {
    epoll_event events[64];
    while (!stopping_) {
        const int n = ::epoll_wait(epollFd_, events, 64, -1);
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < n; ++i) {
            const int fd = static_cast<int>(static_cast<uint32_t>(events[i].data.u64));
            const auto generation = static_cast<uint32_t>(events[i].data.u64 >> 32);
            if (fd == wakeFd_ && generation == 0) continue;
            auto it = watched_.find(fd);
            if (it == watched_.end() || it->second.generation != generation) continue;
            if (events[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) it->second.flag->store(true);
        }
    }
}

}  // namespace qv::server
