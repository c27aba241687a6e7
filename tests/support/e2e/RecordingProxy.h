#pragma once
// A loopback stand-in between the client and the real server: every request is passed on
// unchanged (cookies included), answered with the server's reply, and kept.
#include <string>
#include <vector>

#include "tests/support/client/FakeServer.h"

namespace qv::test {

class RecordingProxy {
public:
    explicit RecordingProxy(int serverPort);
    int port() const { return front_.port(); }
    std::vector<RecordedRequest> requests() const { return front_.requests(); }
    // Bodies of the requests to one method ("AA_Tree1"), in order.
    std::vector<std::string> bodies(const std::string& method) const;
    void clear() { front_.clear(); }

private:
    FakeServer front_;
    int serverPort_;
};

}  // namespace qv::test
