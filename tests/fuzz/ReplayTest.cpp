// The fuzz targets' body as an ordinary test: every seed whole, then a fixed
// number of deterministic mutations of each (bytes flipped, runs cut out or
// repeated, the file cut short). Built with AddressSanitizer when
// QV_SANITIZE_FUZZ is on, so memory faults of the readers show up in CI.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <fstream>
#include <sstream>

#include "client/platform/spreadsheet/CompoundFile.h"
#include "client/platform/spreadsheet/ReaderInternal.h"

#include "tests/fuzz/FuzzWorkbook.h"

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

// A small .xls LibreOffice saved from CSV: its workbook stream sits in the mini stream,
// and its records are LibreOffice's, not our writer's.
std::string LibreOfficeSeed() {
    std::ifstream in(QV_SOURCE_DIR "/tests/fuzz/seeds/libreoffice.xls", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One record's bytes changed: its length, or a byte among the counts and flags at its start.
std::string MutateRecord(const std::string& stream, std::mt19937& rng) {
    std::vector<size_t> starts;
    for (size_t at = 0; at + 4 <= stream.size();) {
        starts.push_back(at);
        at += 4 + (static_cast<unsigned char>(stream[at + 2]) | static_cast<unsigned char>(stream[at + 3]) << 8);
    }
    std::string b = stream;
    const size_t at = starts[rng() % starts.size()];
    const size_t off = at + 2 + rng() % 18;
    if (off < b.size()) b[off] = static_cast<char>(rng() % 3 == 0 ? 0xFF : rng());
    return b;
}

}  // namespace

TEST(FuzzReplay, SeedsAndMutationsOfBothFormats) {
    auto seeds = qvfuzz::SeedWorkbooks();
    ASSERT_EQ(seeds.size(), 2u);
    seeds.push_back(LibreOfficeSeed());
    std::mt19937 rng(36);
    for (const auto& seed : seeds) {
        EXPECT_TRUE(qvfuzz::FuzzWorkbookBytes(reinterpret_cast<const uint8_t*>(seed.data()), seed.size()));
        for (int i = 0; i < 400; ++i) {
            const std::string m = Mutate(seed, rng);
            qvfuzz::FuzzWorkbookBytes(reinterpret_cast<const uint8_t*>(m.data()), m.size());
        }
    }
}

// Damage inside a sound container, so that the records themselves reach the checks and freexl.
TEST(FuzzReplay, DamagedRecordsInASoundContainer) {
    std::mt19937 rng(37);
    for (const std::string& seed : {qvfuzz::SeedWorkbooks().at(0), LibreOfficeSeed()}) {
        qv::sheet::CfbStream book;
        ASSERT_TRUE(qv::sheet::ReadCompoundWorkbook(seed, book));
        int read = 0, refused = 0;
        for (int i = 0; i < 1600; ++i) {
            const std::string m = i % 2 ? Mutate(book.data, rng) : MutateRecord(book.data, rng);
            std::string xls;
            ASSERT_TRUE(qv::sheet::BuildCompoundFile({{"Workbook", m}}, xls));
            (qvfuzz::FuzzWorkbookBytes(reinterpret_cast<const uint8_t*>(xls.data()), xls.size()) ? read : refused)++;
        }
        // Both outcomes occur: the mutations neither all break the file nor all miss what is read.
        EXPECT_GT(read, 100);
        EXPECT_GT(refused, 100);
    }
}
