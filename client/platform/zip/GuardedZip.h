#pragma once
// Our own reader, not libzip: Debian's libzip neither refuses entries that share bytes nor lets the
// caller stop an entry by its inflate ratio, and both are what keeps a hostile file small.
// A zip archive from outside, read from memory through its central directory only: stored and
// deflated entries, a bounded number of them, every local header agreeing with the directory,
// no two entries sharing bytes, no entry reaching into the directory. While an entry inflates,
// its own cap, the bytes inflated in all and its inflate ratio are checked chunk by chunk, so a
// small file that claims small sizes but inflates to gigabytes stops early instead of filling
// the memory; its size and CRC are checked at the end.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qv::zip {

struct ZipLimits {
    int maxEntries = 10000;
    uint64_t maxTotalInflated = 500ull * 1024 * 1024;
    double maxRatio = 200;
    // Below this much output the ratio is not judged: a tiny part of repeated text compresses
    // far beyond 200 without being dangerous.
    uint64_t ratioGraceBytes = 1024 * 1024;
};

// What went wrong, for readers that show their own short text per kind.
enum class ZipFault { None, Damaged, Unsupported, TooManyEntries, TooLarge, BadRatio };

struct ZipResult {
    ZipFault fault = ZipFault::None;
    std::string reason;  // in the user's words, with the entry's name where one entry is at fault
    explicit operator bool() const { return fault == ZipFault::None; }
    static ZipResult Ok() { return {}; }
};

struct ZipEntry {
    std::string name;
    uint16_t method = 0;  // 0 stored, 8 deflate
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t declaredSize = 0;
    uint64_t localHeaderOffset = 0;
    uint64_t dataOffset = 0;  // first byte of the entry's data
};

inline constexpr uint64_t kNoEntryCap = std::numeric_limits<uint64_t>::max();

class GuardedZip {
public:
    // Reads the central directory and every local header; the bytes must outlive this object.
    ZipResult open(std::string_view bytes, ZipLimits limits = {});
    const std::vector<ZipEntry>& entries() const { return entries_; }
    const ZipEntry* find(std::string_view name) const;
    // Inflates one entry into sink, at most maxBytes of it; counts towards the total limit.
    ZipResult read(const ZipEntry& entry, const std::function<void(const char*, size_t)>& sink,
                   uint64_t maxBytes = kNoEntryCap);
    // The same into out (replaced).
    ZipResult extract(const ZipEntry& entry, std::string& out, uint64_t maxBytes = kNoEntryCap);
    // Inflates every entry without keeping the data: checks the whole archive.
    ZipResult checkAll();

private:
    std::string_view bytes_;
    ZipLimits limits_;
    std::vector<ZipEntry> entries_;
    uint64_t inflatedSoFar_ = 0;
};

}  // namespace qv::zip
