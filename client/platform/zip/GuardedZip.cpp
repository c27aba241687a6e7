/*
 * Checks a zip archive's whole structure before any entry is inflated, then unpacks entries one at
 * a time under limits. open finds the end record, walks the central directory, compares each local
 * header with it and fills entries_, whose offsets read uses without checking them again; so read
 * takes entries of this object's last successful open. extract and checkAll both go through read,
 * and inflatedSoFar_ adds up over all of them until the next open.
 */
#include "client/platform/zip/GuardedZip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace qv::zip {
namespace {

// Little-endian: the bytes 34 12 give 0x1234. The step through uint8_t matters where char is
// signed, as 0xFF would otherwise become -1. Nothing is checked here; the caller makes sure the
// bytes exist.
uint16_t U16(std::string_view b, uint64_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
uint32_t U32(std::string_view b, uint64_t at) {
    return static_cast<uint32_t>(U16(b, at)) | (static_cast<uint32_t>(U16(b, at + 2)) << 16);
}

// Read little-endian, so each starts with the letters PK in the file.
constexpr uint32_t kEndSig = 0x06054b50, kCentralSig = 0x02014b50, kLocalSig = 0x04034b50;

ZipResult Fail(ZipFault fault, std::string reason) { return {fault, std::move(reason)}; }
ZipResult Damaged(const std::string& what) { return Fail(ZipFault::Damaged, "压缩包已损坏：" + what); }
ZipResult Zip64() { return Fail(ZipFault::Unsupported, "不支持ZIP64格式的压缩包"); }

}  // namespace

ZipResult GuardedZip::open(std::string_view bytes, ZipLimits limits) {
    bytes_ = bytes;
    limits_ = limits;
    entries_.clear();
    inflatedSoFar_ = 0;
    const uint64_t n = bytes.size();
    // 22 bytes is an end record with an empty comment.
    if (n < 22) return Damaged("文件太短");
    // The end record sits in the last 22 + 65535 bytes (its comment may be that long), and its
    // comment ends the file: a signature inside a comment is not taken for the record.
    uint64_t end = n;
    const uint64_t lowest = n > 22 + 65535 ? n - 22 - 65535 : 0;
    // The test comes before the decrement, so the body sees n - 22 down to `lowest` itself, and an
    // unsigned `at` ends properly at 0.
    for (uint64_t at = n - 22 + 1; at-- > lowest;) {
        if (U32(bytes, at) == kEndSig && at + 22 + U16(bytes, at + 20) == n) {
            end = at;
            break;
        }
    }
    if (end == n) return Damaged("找不到目录结尾");
    if (U16(bytes, end + 4) != 0 || U16(bytes, end + 6) != 0) return Fail(ZipFault::Unsupported, "不支持分卷的压缩包");
    const uint16_t count = U16(bytes, end + 10);
    const uint32_t dirSize = U32(bytes, end + 12), dirOffset = U32(bytes, end + 16);
    // These values mark fields moved to ZIP64 records. They are tested before the entry limit, or
    // 65535 would be reported as too many files.
    if (count == 0xFFFF || dirOffset == 0xFFFFFFFFu) return Zip64();
    if (count > limits.maxEntries)
        return Fail(ZipFault::TooManyEntries, "压缩包内的文件过多（" + std::to_string(count) + "个）");
    // Added in 64 bits, as two large 32-bit values would wrap round and pass.
    if (static_cast<uint64_t>(dirOffset) + dirSize > end) return Damaged("目录位置错误");
    uint64_t at = dirOffset;
    for (int i = 0; i < count; ++i) {
        if (at + 46 > end || U32(bytes, at) != kCentralSig) return Damaged("目录项错误");
        ZipEntry e;
        e.flags = U16(bytes, at + 8);
        e.method = U16(bytes, at + 10);
        e.crc = U32(bytes, at + 16);
        e.compressedSize = U32(bytes, at + 20);
        e.declaredSize = U32(bytes, at + 24);
        const uint16_t nameLen = U16(bytes, at + 28), extraLen = U16(bytes, at + 30), commentLen = U16(bytes, at + 32);
        e.localHeaderOffset = U32(bytes, at + 42);
        // The three lengths come from the file, so they are checked before the name is copied.
        if (at + 46 + nameLen + extraLen + commentLen > end) return Damaged("目录项超出范围");
        e.name.assign(bytes.substr(at + 46, nameLen));
        at += 46 + nameLen + extraLen + commentLen;
        if (e.compressedSize == 0xFFFFFFFFu || e.declaredSize == 0xFFFFFFFFu || e.localHeaderOffset == 0xFFFFFFFFu)
            return Zip64();

        // Every entry's data lies before the directory.
        const uint64_t lh = e.localHeaderOffset;
        if (lh + 30 > dirOffset || U32(bytes, lh) != kLocalSig) return Damaged("文件头错误：" + e.name);
        // The local header's own name and extra lengths count here, as its extra field may differ
        // from the directory's. A header at 0 with a name of 8 and no extra puts the data at 38.
        e.dataOffset = lh + 30 + U16(bytes, lh + 26) + U16(bytes, lh + 28);
        if (e.dataOffset + e.compressedSize > dirOffset) return Damaged("数据被截断：" + e.name);
        // Other readers size their buffers from the local header: it must agree.
        const bool sizesAfterData = (U16(bytes, lh + 6) & 0x8) != 0;
        if (!sizesAfterData && (U32(bytes, lh + 18) != e.compressedSize || U32(bytes, lh + 22) != e.declaredSize))
            return Damaged("文件头与目录不符：" + e.name);
        entries_.push_back(std::move(e));
    }
    // Entries that share bytes (one compressed stream read many times over) are a known bomb.
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (const ZipEntry& e : entries_) spans.emplace_back(e.localHeaderOffset, e.dataOffset + e.compressedSize);
    // Once sorted by start, comparing neighbours is enough. Spans 0-100 and 100-180 pass, as the
    // end is exclusive; 0-100 and 60-180 do not.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) return Damaged("文件数据相互重叠");
    return ZipResult::Ok();
}

// The name must match exactly, and of duplicates the first in the directory is found. The pointer
// holds until the next open.
const ZipEntry* GuardedZip::find(std::string_view name) const {
    for (const auto& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

// A deflated entry reaches the sink in pieces before its size and CRC are known, so the caller
// must drop what it got if the result is a failure. A stored entry is checked first and passed in
// one piece.
ZipResult GuardedZip::read(const ZipEntry& e, const std::function<void(const char*, size_t)>& sink, uint64_t maxBytes) {
    if (e.flags & 0x1) return Fail(ZipFault::Unsupported, "不支持加密的压缩包：" + e.name);
    const std::string_view data = bytes_.substr(e.dataOffset, e.compressedSize);
    uint64_t produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    // consumed: the compressed bytes the output came from so far.
    auto account = [&](size_t got, uint64_t consumed) -> ZipResult {
        // Counted before the piece goes to the sink, so the sink gets no more than maxBytes. Bytes
        // of a failed or repeated read count towards the total too.
        produced += got;
        inflatedSoFar_ += got;
        if (produced > maxBytes)
            return Fail(ZipFault::TooLarge, "解压后的文件超过" + std::to_string(maxBytes / 1024) + "K：" + e.name);
        if (inflatedSoFar_ > limits_.maxTotalInflated)
            return Fail(ZipFault::TooLarge,
                        "解压后的内容超过" + std::to_string(limits_.maxTotalInflated / (1024 * 1024)) + "MB");
        // Judged on the input used so far, not at the end. At the default limits, 2097152 bytes
        // out of 10000 is over 200 times and stops; out of 20000 it goes on.
        if (produced > limits_.ratioGraceBytes &&
            static_cast<double>(produced) > limits_.maxRatio * static_cast<double>(std::max<uint64_t>(consumed, 1)))
            return Fail(ZipFault::BadRatio,
                        "压缩比异常（超过" + std::to_string(static_cast<long long>(limits_.maxRatio)) + "倍）：" + e.name);
        return ZipResult::Ok();
    };
    auto finish = [&]() -> ZipResult {
        if (produced != e.declaredSize) return Damaged("解压后的大小与声明不符：" + e.name);
        if (static_cast<uint32_t>(crc) != e.crc) return Damaged("校验和不符：" + e.name);
        return ZipResult::Ok();
    };
    if (e.method == 0) {
        if (auto r = account(data.size(), data.size()); !r) return r;
        if (data.size() != e.declaredSize) return Damaged("大小与声明不符：" + e.name);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        if (auto r = finish(); !r) return r;
        sink(data.data(), data.size());
        return ZipResult::Ok();
    }
    if (e.method != 8)
        return Fail(ZipFault::Unsupported, "不支持的压缩方式（" + std::to_string(e.method) + "）：" + e.name);
    z_stream z;
    // Zeroed allocator fields make zlib use its own.
    std::memset(&z, 0, sizeof z);
    // Negative window bits mean raw deflate without a zlib header, which is how zip stores it.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Fail(ZipFault::Damaged, "解压初始化失败");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    char chunk[64 * 1024];
    ZipResult result;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        const int rc = ::inflate(&z, Z_NO_FLUSH);
        const size_t got = sizeof chunk - z.avail_out;
        if (got) {
            // The output is handled before rc, since the call that ends the stream may also
            // deliver the last bytes. Failures leave by break, not return, so that inflateEnd
            // frees zlib's state.
            if (auto r = account(got, data.size() - z.avail_in); !r) {
                result = r;
                break;
            }
            crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk), static_cast<uInt>(got));
            sink(chunk, got);
        }
        if (rc == Z_STREAM_END) break;
        // This also catches a stream that ran out just as the chunk was full: the next call can
        // make no progress and returns Z_BUF_ERROR.
        if (rc != Z_OK) {
            result = Damaged("解压失败：" + e.name);
            break;
        }
        if (z.avail_in == 0 && z.avail_out != 0) {  // all read, room left, and no end: the stream stops early
            result = Damaged("数据被截断：" + e.name);
            break;
        }
    }
    inflateEnd(&z);
    if (!result) return result;
    return finish();
}

// After a failure `out` holds what was inflated up to then.
ZipResult GuardedZip::extract(const ZipEntry& e, std::string& out, uint64_t maxBytes) {
    out.clear();
    return read(e, [&](const char* p, size_t n) { out.append(p, n); }, maxBytes);
}

// Stops at the first fault. The bytes count like any read: with a total of 500 MB, checking 300 MB
// leaves 200 MB for later reads.
ZipResult GuardedZip::checkAll() {
    for (const auto& e : entries_)
        if (auto r = read(e, [](const char*, size_t) {}); !r) return r;
    return ZipResult::Ok();
}

}  // namespace qv::zip
