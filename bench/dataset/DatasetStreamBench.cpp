// Decodes and encodes a dataset stream of 100 000 rows x 30 columns and puts
// the decode beside simdjson's own parse and parse-and-copy of the same bytes,
// measured in the same run. The encode is shown beside the server's fetch of
// the same rows from SQLite, the other half of a server read.
// Usage: bench_dataset_stream [rows] [repetitions]
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/Base64.h"
#include "bench/dataset/BenchTable.h"
#include "common/DatasetStream.h"
#ifdef QV_BENCH_SERVER_READ
#include "bench/dataset/ServerRead.h"
#endif

using namespace qv;
using qv::bench::SameTables;
using Clock = std::chrono::steady_clock;

namespace {

// Wall and CPU time of the best run. The rounds measure every figure in turn, so a
// figure and its anchor meet the same load on a shared machine.
struct Timing {
    // Larger than any real time, so the first sample replaces it.
    double wall = 1e100, cpu = 1e100;
};

// Counts the calling thread only; work done on other threads would show in the wall time but not
// here.
double threadCpu() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Keeps the smallest wall and the smallest CPU time separately, so the two may come from different
// rounds. The CPU clock is read inside the wall interval on both ends.
template <typename F>
void sample(Timing& t, F&& f) {
    const auto w0 = Clock::now();
    const double c0 = threadCpu();
    f();
    t.cpu = std::min(t.cpu, threadCpu() - c0);
    t.wall = std::min(t.wall, std::chrono::duration<double>(Clock::now() - w0).count());
}

// The rate comes from the best wall time and the size the caller chooses: 50 MB in 0.25 s prints
// 200 MB/s.
void line(const char* what, const Timing& t, double mb) {
    std::printf("  %-40s %7.3f s  (CPU %7.3f s)  %6.0f MB/s\n", what, t.wall, t.cpu, mb / t.wall);
}

// Below 1 means that a was faster than b. The target is only printed beside the figure and does
// not change the exit code.
void ratio(const char* what, const Timing& a, const Timing& b, const char* target) {
    std::printf("  %-36s %5.2f  (CPU %5.2f)  %s\n", what, a.wall / b.wall, a.cpu / b.cpu, target);
}

// Ends the program at the first difference, because the speed of a wrong decode would mean
// nothing.
void mustMatch(const MemTable& a, const MemTable& b, const char* what) {
    std::string why;
    if (!SameTables(a, b, &why)) {
        std::fprintf(stderr, "%s: the table read back differs (%s)\n", what, why.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int reps = argc > 2 ? std::atoi(argv[2]) : 7;
    MemTable src("bench");
    bench::FillBenchTable(src, rows);

    // The encoder makes its Base64 in blocks while it writes. Comparing it with the Base64 of the
    // complete JSON shows that no block boundary changed the text.
    std::string json = WriteDatasetJson(src), b64 = EncodeDatacontent(src);
    if (b64 != Base64Encode(json)) {
        std::fprintf(stderr, "the block-wise Base64 differs from the whole text's\n");
        return 1;
    }
    const double mbJson = json.size() / 1e6, mbB64 = b64.size() / 1e6;
    // The padded copy is made once, outside the timings, so the anchors are not charged for it.
    const simdjson::padded_string padded(json);

    // Collects a number from most of the timed calls and decides the exit code at the end, so the
    // compiler cannot drop their work as unused.
    size_t sink = 0;
    Timing parse, parseCopy, decodeJson, decodeAll, base64Decode;
    MemTable dst;
    // Both ways decode into the same dst, so each call has to replace what the one before left
    // there.
    auto decode = [&](bool datacontent) {
        Status st = datacontent ? DecodeDatacontent(b64, dst) : ReadDatasetJson(json, dst);
        if (!st.ok()) {
            std::fprintf(stderr, "decode failed: %s\n", st.message().c_str());
            std::exit(1);
        }
    };
    for (int r = 0; r < reps; ++r) {
        sample(parse, [&] { sink += bench::SimdjsonParse(padded); });
        sample(parseCopy, [&] { sink += bench::SimdjsonParseAndCopy(padded); });
        sample(decodeJson, [&] { decode(false); });
        if (r == 0) mustMatch(src, dst, "ReadDatasetJson");
        sample(decodeAll, [&] { decode(true); });
        // Compared once, outside the timed part. dst already held the rows of the JSON decode, so
        // a match also shows that decoding did not add to them.
        if (r == 0) mustMatch(src, dst, "DecodeDatacontent");
        sample(base64Decode, [&] { sink += Base64Decode(b64)->size(); });
    }

    // fetch is filled only when the server read is built in; its output lines stand under the same
    // condition.
    Timing encodeJson, encodeAll, base64Encode, fetch;
    for (int r = 0; r < reps; ++r) {
        sample(encodeJson, [&] { sink += WriteDatasetJson(src).size(); });
        sample(encodeAll, [&] { sink += EncodeDatacontent(src).size(); });
        sample(base64Encode, [&] { sink += Base64Encode(json).size(); });
    }
#ifdef QV_BENCH_SERVER_READ
    // Set up from the same rows before the sampling, so only the fetch itself is timed.
    bench::ServerRead server(src);
    for (int r = 0; r < reps; ++r) sample(fetch, [&] { sink += server.fetch(); });
#endif

    std::printf("dataset stream: %d rows x 30 columns (nulls, escaped texts, blobs, modified rows with their\n"
                "original values), %.1f MB JSON, %.1f MB Base64; best of %d rounds\n",
                rows, mbJson, mbB64, reps);
    std::printf("anchors (simdjson %d.%d.%d, same bytes, same run, parser kept warm):\n", simdjson::SIMDJSON_VERSION_MAJOR,
                simdjson::SIMDJSON_VERSION_MINOR, simdjson::SIMDJSON_VERSION_REVISION);
    line("simdjson DOM parse", parse, mbJson);
    line("simdjson On-Demand parse and copy", parseCopy, mbJson);
    std::printf("decode:\n");
    line("ReadDatasetJson (JSON)", decodeJson, mbJson);
    // Rated by the JSON size although it reads Base64, so that it compares directly with the line
    // above. Base64 is a third larger: 30 MB of JSON become 40 MB, the size by which the next line
    // is rated.
    line("DecodeDatacontent (Base64 + JSON)", decodeAll, mbJson);
    line("  Base64Decode of the whole, for scale", base64Decode, mbB64);
    std::printf("encode:\n");
    line("WriteDatasetJson (JSON)", encodeJson, mbJson);
    line("EncodeDatacontent (JSON + Base64)", encodeAll, mbJson);
    line("  Base64Encode of the whole, for scale", base64Encode, mbJson);
#ifdef QV_BENCH_SERVER_READ
    line("server fetch of the rows (SQLite + load)", fetch, mbJson);
    // With a fetch of 0.3 s and an encode of 0.1 s this prints 25%.
    std::printf("  the encode's share of a server read (fetch + encode): %.0f%%\n",
                100 * encodeAll.wall / (fetch.wall + encodeAll.wall));
#endif
    std::printf("ratios (wall, and CPU time of the thread):\n");
    ratio("ReadDatasetJson   / parse and copy", decodeJson, parseCopy, "target <= 3");
    ratio("DecodeDatacontent / parse and copy", decodeAll, parseCopy, "target <= 3");
    ratio("ReadDatasetJson   / DOM parse", decodeJson, parse, "");
    ratio("parse and copy    / DOM parse", parseCopy, parse, "");
    return sink == 0 ? 1 : 0;
}
