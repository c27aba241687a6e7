#pragma once
// An account set for a benchmark: the per-user grid layouts in a folder of the run's own, the
// data module, the real server started and logged in to as the administrator, the set seeded
// and a direct SQLite connection to its file (the anchor every figure is set against).
#include <functional>
#include <memory>
#include <string>

#include "server/storage/Database.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/e2e/RealServer.h"

namespace qv::bench {

class BenchServer {
public:
    using Seeder = std::function<std::string(test::RealServer&)>;  // empty, or what went wrong
    BenchServer();
    // Frees the data module the client's windows used.
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // Starts everything, prints how long the seeding took; false after printing what failed.
    bool start(const Seeder& seed);
    test::RealServer& server() { return *server_; }
    server::Connection& direct() { return direct_; }

private:
    helpers::LocalGridDb grids_;
    std::unique_ptr<test::RealServer> server_;
    server::Connection direct_;
};

}  // namespace qv::bench
