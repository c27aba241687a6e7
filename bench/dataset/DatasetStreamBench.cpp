// Decodes and encodes a dataset stream of 100 000 rows x 30 columns and puts
// the decode beside simdjson's own parse and parse-and-copy of the same bytes,
// measured in the same run. The encode is shown beside the server's fetch of
// the same rows from SQLite, the other half of a server read.
// Usage: bench_dataset_stream [rows] [repetitions]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Base64.h"
#include "BenchTable.h"
#include "DatasetStream.h"
#ifdef QV_BENCH_SERVER_READ
#include "ServerRead.h"
#endif

using namespace qv;
using qv::bench::SameTables;
using Clock = std::chrono::steady_clock;

namespace {

template <typename F>
double best(int reps, F&& f) {
    double b = 1e100;
    for (int i = 0; i < reps; ++i) {
        auto t0 = Clock::now();
        f();
        b = std::min(b, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return b;
}

void line(const char* what, double s, double mb) { std::printf("  %-40s %7.3f s  %7.0f MB/s\n", what, s, mb / s); }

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
    const int reps = argc > 2 ? std::atoi(argv[2]) : 5;
    MemTable src("bench");
    bench::FillBenchTable(src, rows);

    std::string json, b64;
    const double encodeJson = best(reps, [&] { json = WriteDatasetJson(src); });
    const double encodeAll = best(reps, [&] { b64 = EncodeDatacontent(src); });
    const double base64Encode = best(reps, [&] { b64 = Base64Encode(json); });
    if (b64 != EncodeDatacontent(src)) {
        std::fprintf(stderr, "the block-wise Base64 differs from the whole text's\n");
        return 1;
    }
    const double mbJson = json.size() / 1e6, mbB64 = b64.size() / 1e6;

    size_t sink = 0;
    const simdjson::padded_string padded(json);
    const double parse = best(reps, [&] { sink += bench::SimdjsonParse(padded); });
    const double parseCopy = best(reps, [&] { sink += bench::SimdjsonParseAndCopy(padded); });

    MemTable dst;
    auto decode = [&](bool datacontent) {
        Status st = datacontent ? DecodeDatacontent(b64, dst) : ReadDatasetJson(json, dst);
        if (!st.ok()) {
            std::fprintf(stderr, "decode failed: %s\n", st.message().c_str());
            std::exit(1);
        }
    };
    const double decodeJson = best(reps, [&] { decode(false); });
    mustMatch(src, dst, "ReadDatasetJson");
    const double decodeAll = best(reps, [&] { decode(true); });
    mustMatch(src, dst, "DecodeDatacontent");
    const double base64Decode = best(reps, [&] { sink += Base64Decode(b64)->size(); });

    std::printf("dataset stream: %d rows x 30 columns (nulls, escaped texts, blobs, modified rows with their\n"
                "original values), %.1f MB JSON, %.1f MB Base64; best of %d\n",
                rows, mbJson, mbB64, reps);
    std::printf("anchors (simdjson %d.%d.%d, same bytes, same run):\n", simdjson::SIMDJSON_VERSION_MAJOR,
                simdjson::SIMDJSON_VERSION_MINOR, simdjson::SIMDJSON_VERSION_REVISION);
    line("simdjson DOM parse", parse, mbJson);
    line("simdjson On-Demand parse and copy", parseCopy, mbJson);
    std::printf("decode:\n");
    line("ReadDatasetJson (JSON)", decodeJson, mbJson);
    line("DecodeDatacontent (Base64 + JSON)", decodeAll, mbJson);
    line("  of which Base64 decode", base64Decode, mbB64);
    std::printf("encode:\n");
    line("WriteDatasetJson (JSON)", encodeJson, mbJson);
    line("EncodeDatacontent (JSON + Base64)", encodeAll, mbJson);
    line("  Base64 of the whole JSON, for scale", base64Encode, mbJson);
#ifdef QV_BENCH_SERVER_READ
    const double fetch = bench::ServerReadSeconds(src, reps);
    line("server fetch of the rows (SQLite + load)", fetch, mbJson);
    std::printf("  encode share of a server read (fetch + encode): %.0f%%\n", 100 * encodeAll / (fetch + encodeAll));
#endif
    std::printf("ratios:\n");
    std::printf("  ReadDatasetJson    / parse and copy  %5.2f   (target <= 3)\n", decodeJson / parseCopy);
    std::printf("  DecodeDatacontent  / parse and copy  %5.2f   (target <= 3)\n", decodeAll / parseCopy);
    std::printf("  ReadDatasetJson    / DOM parse       %5.2f\n", decodeJson / parse);
    std::printf("  parse and copy     / DOM parse       %5.2f\n", parseCopy / parse);
    return sink == 0 ? 1 : 0;
}
