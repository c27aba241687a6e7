// libFuzzer target of the .xls path: inputs that are no compound file get its signature.
#include <cstring>
#include <string>

#include "tests/fuzz/FuzzWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char kCfb[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (size >= 8 && std::memcmp(data, kCfb, 8) == 0) {
        qvfuzz::FuzzWorkbookBytes(data, size);
        return 0;
    }
    std::string bytes(kCfb, 8);
    bytes.append(reinterpret_cast<const char*>(data), size);
    qvfuzz::FuzzWorkbookBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 0;
}
