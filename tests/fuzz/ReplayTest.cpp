// The fuzz targets' body as an ordinary test: every seed whole, then a fixed
// number of deterministic mutations of each (bytes flipped, runs cut out or
// repeated, the file cut short). Built with AddressSanitizer when
// QV_SANITIZE_FUZZ is on, so memory faults of the readers show up in CI.
#include <gtest/gtest.h>

#include <random>

#include "tests/fuzz/FuzzWorkbook.h"

#ifdef QV_ASAN_SUPPRESSIONS
// The sanitized build carries its suppressions itself, so a plain ctest run uses them too.
extern "C" const char* __asan_default_options() { return "suppressions=" QV_ASAN_SUPPRESSIONS; }
#endif

namespace {

std::string Mutate(const std::string& seed, std::mt19937& rng) {
    std::string b = seed;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits && !b.empty(); ++i) {
        const size_t at = rng() % b.size();
        switch (rng() % 4) {
        case 0: b[at] = static_cast<char>(rng()); break;
        case 1: b.erase(at, 1 + rng() % 64); break;
        case 2: b.insert(at, b.substr(at, 1 + rng() % 64)); break;
        default: b.resize(at); break;
        }
    }
    return b;
}

}  // namespace

TEST(FuzzReplay, SeedsAndMutationsOfBothFormats) {
    const auto seeds = qvfuzz::SeedWorkbooks();
    ASSERT_EQ(seeds.size(), 2u);
    std::mt19937 rng(36);
    for (const auto& seed : seeds) {
        qvfuzz::FuzzWorkbookBytes(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
        for (int i = 0; i < 400; ++i) {
            const std::string m = Mutate(seed, rng);
            qvfuzz::FuzzWorkbookBytes(reinterpret_cast<const uint8_t*>(m.data()), m.size());
        }
    }
}
