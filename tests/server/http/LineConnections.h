#pragma once
// Connections for the tests of the front's lines: named by their peer field, waiting until a
// deadline, and the names of a list of them in order.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "server/http/ConnectionStream.h"

namespace qv::test {

inline std::shared_ptr<server::ClientConnection> Conn(
    const std::string& name,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::hours(1)) {
    auto c = std::make_shared<server::ClientConnection>();
    c->peer = name;
    c->deadline = deadline;
    return c;
}

inline std::string Names(const std::vector<std::shared_ptr<server::ClientConnection>>& cs) {
    std::string out;
    for (const auto& c : cs) out += c->peer;
    return out;
}

}  // namespace qv::test
