#pragma once
// A loopback stand-in between the client and the real server: every request is passed on
// unchanged (cookies included), answered with the server's reply, and kept.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/client/FakeServer.h"

namespace qv::test {

class RecordingProxy {
public:
    explicit RecordingProxy(int serverPort);
    ~RecordingProxy();
    int port() const { return front_.port(); }
    // Requests to one method ("PR_Print") whose body holds bodyPart wait before they are
    // passed on, until release().
    void hold(const std::string& method, const std::string& bodyPart = {});
    void release();
    // How many requests wait now. Read without ordering the caller after the waiting request:
    // a test of the race checker must not order the client's job before what it does next.
    int waiting() const { return waiting_.load(std::memory_order_relaxed); }
    std::vector<RecordedRequest> requests() const { return front_.requests(); }
    // Bodies of the requests to one method ("AA_Tree1"), in order.
    std::vector<std::string> bodies(const std::string& method) const;
    void clear() { front_.clear(); }

private:
    FakeServer front_;
    int serverPort_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::string held_, heldPart_;
    std::atomic<int> waiting_{0};
};

}  // namespace qv::test
