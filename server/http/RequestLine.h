#pragma once
// Requests that cost much and must not take every worker (password checks) queue for a few
// places on the workers. A request without a place waits in its address's turn, holding only
// its connection; a freed place goes to the waiting addresses one request each in turn, and
// one address holds at most its share of the places, so a burst from one address neither
// fills the places nor makes the others wait behind it. A request waits a bounded time, then
// the front answers that the server is busy.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/http/ConnectionStream.h"

namespace qv::server {

class RequestLine {
public:
    using ConnPtr = std::shared_ptr<ClientConnection>;

    RequestLine(size_t places, size_t perAddress);

    // True when the connection's request takes a place now; else it waits in line (its
    // deadline set by the caller) until leave() hands it a place or takeOut() ends its wait.
    bool enter(const ConnPtr& c);
    // The request of `peer` that held a place was answered: the connections that take the
    // freed place (at most one), to be served.
    std::vector<ConnPtr> leave(const std::string& peer);
    // The waiting connections past their deadline or for which `gone` says so, taken out of
    // the line.
    std::vector<ConnPtr> takeOut(std::chrono::steady_clock::time_point now,
                                 const std::function<bool(const ClientConnection&)>& gone);
    // Every waiting connection (at the stop).
    std::vector<ConnPtr> takeAll();

private:
    void grantLocked(std::vector<ConnPtr>& out);

    const size_t places_, perAddress_;
    std::mutex mutex_;
    size_t taken_ = 0;
    std::map<std::string, size_t> held_;                 // places per address
    std::map<std::string, std::deque<ConnPtr>> waiting_;
    std::deque<std::string> order_;                      // addresses with waiting requests, in turn
};

}  // namespace qv::server
