/*
 * Brings a benchmark's server up step by step, stopping at the first step that fails, and takes
 * the client's data module down again at the end.
 */
#include "bench/support/BenchServer.h"

#include <QElapsedTimer>
#include <cstdio>

#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"

namespace qv::bench {

BenchServer::BenchServer() = default;

BenchServer::~BenchServer() {
    // This body runs before the members are destroyed, so the data module goes while the server
    // and the grid database still exist; the global is cleared so it does not dangle.
    delete Clt_DM1;
    Clt_DM1 = nullptr;
}

bool BenchServer::start(const Seeder& seed) {
    if (!grids_.ok) return std::fprintf(stderr, "no local grid database\n"), false;
    helpers::EnsureDataModule();
    server_ = std::make_unique<test::RealServer>();
    if (!server_->running()) return std::fprintf(stderr, "server did not start\n"), false;
    if (QString e = server_->loginAdmin(); !e.isEmpty())
        return std::fprintf(stderr, "login: %s\n", qPrintable(e)), false;
    QElapsedTimer seeding;
    seeding.start();
    if (std::string e = seed(*server_); !e.empty()) return std::fprintf(stderr, "seed: %s\n", e.c_str()), false;
    std::printf("  written in %.1f s\n", static_cast<double>(seeding.elapsed()) / 1e3);
    // Opened only after the seeding.
    if (!server::Connection::Open(server_->accountFile(), false, &direct_).ok())
        return std::fprintf(stderr, "the account set could not be opened directly\n"), false;
    return true;
}

}  // namespace qv::bench
