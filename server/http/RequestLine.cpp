/*
 * Shares a fixed number of places among connections, counting them in total and per address. A
 * connection that finds no place joins its address's queue, and each leave() passes free places on
 * in turn. An address stands in order_ once, exactly while it has a queue in waiting_. Every
 * enter() that returned true needs one leave() with the same peer, or its place stays taken.
 */
#include "server/http/RequestLine.h"

#include <algorithm>

namespace qv::server {

// At least one of each: with zero, no request could ever enter.
RequestLine::RequestLine(size_t places, size_t perAddress)
    : places_(std::max<size_t>(1, places)), perAddress_(std::max<size_t>(1, perAddress)) {}

bool RequestLine::enter(const ConnPtr& c) {
    std::lock_guard<std::mutex> lock(mutex_);
    // This creates an empty queue for a new address; below it is either erased again or given its
    // first connection.
    auto& queue = waiting_[c->peer];
    // Behind the address's own earlier requests, never past them.
    const auto held = held_.find(c->peer);
    if (queue.empty() && taken_ < places_ && (held == held_.end() || held->second < perAddress_)) {
        waiting_.erase(c->peer);
        ++taken_;
        ++held_[c->peer];
        return true;
    }
    // Only the first waiter adds the address, so a long queue gets no extra turns.
    if (queue.empty()) order_.push_back(c->peer);
    queue.push_back(c);
    return false;
}

std::vector<RequestLine::ConnPtr> RequestLine::leave(const std::string& peer) {
    std::vector<ConnPtr> out;
    std::lock_guard<std::mutex> lock(mutex_);
    if (taken_ > 0) --taken_;
    if (auto it = held_.find(peer); it != held_.end() && --it->second == 0) held_.erase(it);
    grantLocked(out);
    return out;
}

// Places go round the waiting addresses, one request each; an address at its share is passed
// over and keeps its turn.
void RequestLine::grantLocked(std::vector<ConnPtr>& out) {
    // Counts addresses passed over since the last grant; once it reaches the size of order_, all
    // are at their share and the loop ends. With a share of 1, order A, B and A holding one, a
    // freed place skips A and goes to B.
    size_t passed = 0;
    while (taken_ < places_ && passed < order_.size()) {
        // A copy, because pop_front destroys the string.
        const std::string address = order_.front();
        order_.pop_front();
        size_t& held = held_[address];
        if (held >= perAddress_) {
            order_.push_back(address);
            ++passed;
            continue;
        }
        auto it = waiting_.find(address);
        out.push_back(it->second.front());
        it->second.pop_front();
        ++held;
        ++taken_;
        passed = 0;
        if (it->second.empty()) waiting_.erase(it);
        else order_.push_back(address);
    }
    for (auto it = held_.begin(); it != held_.end();) it = it->second == 0 ? held_.erase(it) : std::next(it);
}

std::vector<RequestLine::ConnPtr> RequestLine::takeOut(std::chrono::steady_clock::time_point now,
                                                       const std::function<bool(const ClientConnection&)>& gone) {
    std::vector<ConnPtr> out;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        auto& queue = it->second;
        for (auto c = queue.begin(); c != queue.end();) {
            // Runs under the lock, so `gone` must not call back into this object. Waiting
            // connections hold no place, so the counts stay as they are.
            if ((*c)->deadline <= now || gone(**c)) {
                out.push_back(*c);
                c = queue.erase(c);
            } else {
                ++c;
            }
        }
        if (queue.empty()) {
            // Must come before the erase below, which destroys the key compared here.
            order_.erase(std::remove(order_.begin(), order_.end(), it->first), order_.end());
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

std::vector<RequestLine::ConnPtr> RequestLine::takeAll() {
    std::vector<ConnPtr> out;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [address, queue] : waiting_)
        for (auto& c : queue) out.push_back(c);
    // The place counts stay, since requests already running still call leave().
    waiting_.clear();
    order_.clear();
    return out;
}

}  // namespace qv::server
