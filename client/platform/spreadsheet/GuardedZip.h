#pragma once
// A zip archive read from memory with limits that hold while inflating: the
// number of entries, the bytes inflated in all and each entry's inflate ratio
// are checked chunk by chunk, so a small file that claims small sizes but
// inflates to gigabytes stops early instead of filling the memory.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Status.h"

namespace qv::sheet {

struct ZipLimits {
    int maxEntries = 10000;
    uint64_t maxTotalInflated = 500ull * 1024 * 1024;
    double maxRatio = 200;
    // Entries this small are never judged by their ratio: a tiny part of
    // repeated text compresses far beyond 200 without being dangerous.
    uint64_t ratioGraceBytes = 1024 * 1024;
};

struct ZipEntry {
    std::string name;
    uint16_t method = 0;  // 0 stored, 8 deflate
    uint64_t compressedSize = 0;
    uint64_t declaredSize = 0;
    uint64_t localHeaderOffset = 0;
};

class GuardedZip {
public:
    // Reads the central directory; the bytes must outlive this object.
    Status open(std::string_view bytes, ZipLimits limits = {});
    const std::vector<ZipEntry>& entries() const { return entries_; }
    const ZipEntry* find(std::string_view name) const;
    // Inflates one entry into out (replaced); counts towards the total limit.
    Status extract(const ZipEntry& entry, std::string& out);
    // Inflates every entry without keeping the data: checks the whole archive.
    Status checkAll();

private:
    Status inflate(const ZipEntry& entry, const std::function<void(const char*, size_t)>& sink);

    std::string_view bytes_;
    ZipLimits limits_;
    std::vector<ZipEntry> entries_;
    uint64_t inflatedSoFar_ = 0;
};

}  // namespace qv::sheet
