/*
 * Limits how many requests of one session run at once and queues the surplus in arrival order.
 * find() gives the state shared by a session's connections, enter() takes a place or queues the
 * connection, and leave() frees the place or passes it to the first in the queue. takeOut() and
 * takeAll() end waits without touching held places. The map's lock and a session's lock are never
 * held together.
 */
#include "server/http/SessionLine.h"

#include <algorithm>

namespace qv::server {

namespace {

// Adding this counts one more waiting request: a state of 0x200000003 means two waiting and three
// places held.
constexpr uint64_t kOneWaiting = uint64_t{1} << 32;

uint64_t Held(uint64_t state) { return state & (kOneWaiting - 1); }
uint64_t Waiting(uint64_t state) { return state >> 32; }

}  // namespace

// With a share of 0 every request would queue, and no leave() would ever come to release it.
SessionLine::SessionLine(size_t share) : share_(std::max<size_t>(1, share)) {}

SessionLine::Places SessionLine::find(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::weak_ptr<SessionPlaces>& known = sessions_[key];
    if (Places places = known.lock()) return places;
    auto places = std::make_shared<SessionPlaces>();
    known = places;
    // Sessions that no connection carries any longer are forgotten now and then.
    if (sessions_.size() >= sweepAt_) {
        // The new entry survives this because `places` still owns it.
        std::erase_if(sessions_, [](const auto& entry) { return entry.second.expired(); });
        // With 100 sessions left the next sweep comes at 200, so its cost is spread over many
        // insertions.
        sweepAt_ = std::max<size_t>(64, 2 * sessions_.size());
    }
    return places;
}

bool SessionLine::enter(SessionPlaces& places, const ConnPtr& c) {
    uint64_t s = places.state.load(std::memory_order_acquire);
    while (Waiting(s) == 0 && Held(s) < share_)
        if (places.state.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel)) return true;
    // Waiting is counted under the lock, so that a request giving its place back finds this one
    // in the line once it sees the count.
    std::lock_guard<std::mutex> lock(places.mutex);
    s = places.state.load(std::memory_order_acquire);
    // A place can be freed without the lock until a waiting request is counted, so both cases are
    // tested again on each try; a failed exchange reloads s.
    for (;;) {
        if (Waiting(s) == 0 && Held(s) < share_) {
            if (places.state.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel)) return true;
        } else if (places.state.compare_exchange_weak(s, s + kOneWaiting, std::memory_order_acq_rel)) {
            break;
        }
    }
    places.waiting.push_back(c);
    return false;
}

// The caller must hold a place: with none held, s - 1 would borrow from the waiting half.
std::vector<SessionLine::ConnPtr> SessionLine::leave(SessionPlaces& places) {
    uint64_t s = places.state.load(std::memory_order_acquire);
    while (Waiting(s) == 0)
        if (places.state.compare_exchange_weak(s, s - 1, std::memory_order_acq_rel)) return {};
    std::lock_guard<std::mutex> lock(places.mutex);
    s = places.state.load(std::memory_order_acquire);
    for (;;) {
        if (Waiting(s) == 0) {  // the waiting ones were taken out meanwhile
            if (places.state.compare_exchange_weak(s, s - 1, std::memory_order_acq_rel)) return {};
        } else if (places.state.compare_exchange_weak(s, s - kOneWaiting, std::memory_order_acq_rel)) {
            break;  // the place goes over to the first waiting, held as it was
        }
    }
    std::vector<ConnPtr> out{std::move(places.waiting.front())};
    places.waiting.pop_front();
    return out;
}

std::vector<SessionLine::Places> SessionLine::withWaiting() {
    std::vector<Places> out;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, known] : sessions_)
        if (Places places = known.lock(); places && Waiting(places->state.load(std::memory_order_acquire)) > 0)
            out.push_back(std::move(places));
    return out;
}

std::vector<SessionLine::ConnPtr> SessionLine::takeOut(std::chrono::steady_clock::time_point now,
                                                       const std::function<bool(const ClientConnection&)>& gone) {
    std::vector<ConnPtr> out;
    // The list owns its places, so a session stays alive here even if its last connection drops
    // it.
    for (const Places& places : withWaiting()) {
        std::lock_guard<std::mutex> lock(places->mutex);
        auto& queue = places->waiting;
        const size_t before = queue.size();
        for (auto c = queue.begin(); c != queue.end();) {
            if ((*c)->deadline <= now || gone(**c)) {
                out.push_back(std::move(*c));
                c = queue.erase(c);
            } else {
                ++c;
            }
        }
        // If two of three waiting are removed, the high half falls from 3 to 1 and the held count
        // stays, so the connections returned have no place to give back through leave().
        places->state.fetch_sub((before - queue.size()) * kOneWaiting, std::memory_order_acq_rel);
    }
    return out;
}

std::vector<SessionLine::ConnPtr> SessionLine::takeAll() {
    return takeOut(std::chrono::steady_clock::time_point::max(), [](const ClientConnection&) { return true; });
}

}  // namespace qv::server
