// libFuzzer target for the dataset stream reader (not part of the test run).
// Build with clang: cmake -DCMAKE_CXX_COMPILER=clang++ -DQV_FUZZ=ON ..., then
// run build/bin/fuzz_dataset_stream -max_total_time=300 on a folder of streams.
//
// Every input: the reader never crashes or leaks; it refuses what nlohmann
// refuses; the table is open exactly when the read succeeds; a stream it
// accepts reads back the same after writing it again; and the Base64 path
// gives the same verdict as the plain one.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "common/Base64.h"
#include "common/DatasetStream.h"

using namespace qv;

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    MemTable t;
    const Status st = ReadDatasetJson(text, t);
    check(t.isOpen() == st.ok());
    check(st.ok() || !st.message().empty());
    if (st.ok()) {
        check(nlohmann::json::accept(text));
        MemTable again;
        check(ReadDatasetJson(WriteDatasetJson(t), again).ok());
        check(WriteDatasetJson(again) == WriteDatasetJson(t));
    }
    MemTable u;
    check(DecodeDatacontent(Base64Encode(text), u).ok() == st.ok());
    return 0;
}
