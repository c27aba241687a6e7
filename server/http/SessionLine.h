#pragma once
// One session's requests hold at most `share` workers; the rest wait in the session's own line,
// holding only their connections, and take the places its answered requests give back, in the
// order they came, until their deadline. Taking and giving back a place while nobody of the
// session waits is one atomic step on that session's own count: the workers of different
// sessions share no lock, and those of one session take its lock only once it has to queue.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/http/ConnectionStream.h"

namespace qv::server {

// The places of one session and its waiting requests (shared by the connections that carry it).
struct SessionPlaces {
    // Places held in the low half, waiting requests in the high half: one word, so that a
    // request never takes a free place past one that waits, nor waits for a place just freed.
    std::atomic<uint64_t> state{0};
    std::mutex mutex;                                     // taken only with requests waiting
    std::deque<std::shared_ptr<ClientConnection>> waiting;  // as many as the high half counts
};

class SessionLine {
public:
    using ConnPtr = std::shared_ptr<ClientConnection>;
    using Places = std::shared_ptr<SessionPlaces>;

    explicit SessionLine(size_t share);

    // The places of the session named `key`: the same for every connection that carries it while
    // any of them keeps them (a connection keeps those of its last request, so this is asked once
    // per connection and session).
    Places find(const std::string& key);
    // True when the request takes one of its session's places now; else it waits in the
    // session's line (its deadline set by the caller) until leave() hands it a place or
    // takeOut() ends its wait.
    bool enter(SessionPlaces& places, const ConnPtr& c);
    // A request that held one of these places was answered: the connection that takes the freed
    // place (none or one), to be served.
    std::vector<ConnPtr> leave(SessionPlaces& places);
    // The waiting connections past their deadline or for which `gone` says so, taken out of
    // their lines.
    std::vector<ConnPtr> takeOut(std::chrono::steady_clock::time_point now,
                                 const std::function<bool(const ClientConnection&)>& gone);
    // Every waiting connection (at the stop).
    std::vector<ConnPtr> takeAll();

private:
    std::vector<Places> withWaiting();

    const uint64_t share_;
    std::mutex mutex_;  // the sessions known (not their places)
    std::unordered_map<std::string, std::weak_ptr<SessionPlaces>> sessions_;
    size_t sweepAt_ = 64;
};

}  // namespace qv::server
