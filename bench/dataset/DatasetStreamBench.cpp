// Encodes and decodes a dataset stream of 100 000 rows x 30 mixed columns and
// compares each with a plain nlohmann::json parse of the same bytes, measured
// in the same run. Prints rows per second and the two ratios.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "common/Base64.h"
#include "common/DatasetStream.h"

using namespace qv;
using Clock = std::chrono::steady_clock;

namespace {

void makeStructure(MemTable& t) {
    for (int c = 0; c < 30; ++c) {
        const std::string name = "col" + std::to_string(c);
        switch (c % 6) {
            case 0: t.addField(name, FieldType::Int32); break;
            case 1: t.addField(name, FieldType::WideString, 50); break;
            case 2: t.addField(name, FieldType::Float); break;
            case 3: t.addField(name, FieldType::Date); break;
            case 4: t.addField(name, FieldType::Boolean); break;
            case 5: t.addField(name, FieldType::DateTime); break;
        }
    }
}

void fill(MemTable& t, int rows) {
    t.beginLoad();
    for (int r = 0; r < rows; ++r) {
        std::vector<Value> v(30);
        for (int c = 0; c < 30; ++c) {
            switch (c % 6) {
                case 0: v[c] = int64_t(r * 31 + c); break;
                case 1: v[c] = std::string("业主") + std::to_string(r) + "号楼" + std::to_string(c); break;
                case 2: v[c] = (r + 1) * 0.37 + c; break;
                case 3: v[c] = DateTime::fromParts(2021, 1 + r % 12, 1 + r % 28); break;
                case 4: v[c] = (r + c) % 2 == 0; break;
                case 5: v[c] = DateTime::fromParts(2021, 6, 26, r % 24, c, r % 60); break;
            }
        }
        t.loadRow(std::move(v));
    }
    t.endLoad();
}

template <typename F>
double best(int reps, F&& f) {
    double b = 1e100;
    for (int i = 0; i < reps; ++i) {
        auto t0 = Clock::now();
        f();
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (s < b) b = s;
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int reps = argc > 2 ? std::atoi(argv[2]) : 3;
    MemTable src("bench");
    makeStructure(src);
    fill(src, rows);

    std::string json;
    const double encodeJson = best(reps, [&] { json = WriteDatasetJson(src); });
    std::string b64;
    const double encodeAll = best(reps, [&] { b64 = EncodeDatacontent(src); });

    size_t sink = 0;
    const double plainParse = best(reps, [&] {
        auto j = nlohmann::json::parse(json);
        sink += j.size();
    });
    const double plainOrderedParse = best(reps, [&] {
        auto j = nlohmann::ordered_json::parse(json);
        sink += j.size();
    });
    MemTable dst;
    const double decodeJson = best(reps, [&] {
        Status st = ReadDatasetJson(json, dst);
        if (!st.ok()) {
            std::fprintf(stderr, "decode failed: %s\n", st.message().c_str());
            std::exit(1);
        }
    });
    const double decodeAll = best(reps, [&] { (void)DecodeDatacontent(b64, dst); });
    const double base64Only = best(reps, [&] { sink += Base64Decode(b64)->size(); });
    if (dst.recordCount() != rows) {
        std::fprintf(stderr, "row count mismatch\n");
        return 1;
    }

    std::printf("dataset stream: %d rows x 30 columns, %.1f MB JSON, %.1f MB Base64 (best of %d)\n", rows,
                json.size() / 1e6, b64.size() / 1e6, reps);
    std::printf("  plain nlohmann::json parse        %8.3f s\n", plainParse);
    std::printf("  plain nlohmann::ordered_json parse%8.3f s\n", plainOrderedParse);
    std::printf("  encode (JSON)                     %8.3f s  %10.0f rows/s  ratio to plain parse %.2f\n", encodeJson,
                rows / encodeJson, encodeJson / plainParse);
    std::printf("  encode (JSON + Base64)            %8.3f s  %10.0f rows/s  ratio to plain parse %.2f\n", encodeAll,
                rows / encodeAll, encodeAll / plainParse);
    std::printf("  decode (JSON)                     %8.3f s  %10.0f rows/s  ratio to plain parse %.2f\n", decodeJson,
                rows / decodeJson, decodeJson / plainParse);
    std::printf("  decode (Base64 + JSON)            %8.3f s  %10.0f rows/s  ratio to plain parse %.2f\n", decodeAll,
                rows / decodeAll, decodeAll / plainParse);
    std::printf("  of which Base64 decode            %8.3f s\n", base64Only);
    std::printf("target: decode and encode within 2x of the plain parse\n");
    return sink == 0 ? 1 : 0;
}
