// libFuzzer target of the .xlsx path: inputs that are no zip get its signature.
#include <cstring>
#include <string>

#include "tests/fuzz/FuzzWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 4 && std::memcmp(data, "PK\x03\x04", 4) == 0) {
        qvfuzz::FuzzWorkbookBytes(data, size);
        return 0;
    }
    std::string bytes("PK\x03\x04", 4);
    bytes.append(reinterpret_cast<const char*>(data), size);
    qvfuzz::FuzzWorkbookBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 0;
}
