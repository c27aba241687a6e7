/*
 * Reads a zip archive from memory in two stages. open() walks the central directory into entries_,
 * then inflate() decodes one entry in chunks of up to 64 KB and passes them to a sink. extract()
 * and checkAll() differ only in that sink: one appends to a string, the other drops the data.
 * open() must succeed first, because it stores the bytes and the limits the later calls use. Until
 * the next open(), inflatedSoFar_ adds up across calls, so an entry read twice counts twice.
 */
#include "client/platform/spreadsheet/GuardedZip.h"

#include <zlib.h>

#include <cstring>

namespace qv::sheet {
namespace {

// Little-endian, with no bounds check: the caller must know that at + 1 is inside b. The casts to
// uint8_t keep bytes from 0x80 up from being sign-extended.
uint16_t U16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
uint32_t U32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(U16(b, at)) | (static_cast<uint32_t>(U16(b, at + 2)) << 16);
}

constexpr uint32_t kEndSig = 0x06054b50, kCentralSig = 0x02014b50, kLocalSig = 0x04034b50;

Status Damaged(const std::string& what) { return Status::Error("压缩包已损坏：" + what); }

}  // namespace

Status GuardedZip::open(std::string_view bytes, ZipLimits limits) {
    bytes_ = bytes;
    limits_ = limits;
    entries_.clear();
    inflatedSoFar_ = 0;
    // 22 bytes is the end record without its comment; a shorter input would make the subtractions
    // below wrap.
    if (bytes.size() < 22) return Damaged("文件太短");
    // The end record sits in the last 22 + 65535 bytes (its comment may be that long).
    size_t end = std::string::npos;
    const size_t lowest = bytes.size() > 22 + 65535 ? bytes.size() - 22 - 65535 : 0;
    // Tests size - 22 first and lowest last, so the record nearest the end wins. The decrement
    // follows the comparison, which lets the loop reach position 0 with an unsigned counter.
    for (size_t at = bytes.size() - 22 + 1; at-- > lowest;) {
        if (U32(bytes, at) == kEndSig) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) return Damaged("找不到目录结尾");
    const uint16_t count = U16(bytes, end + 10);
    const uint32_t dirSize = U32(bytes, end + 12), dirOffset = U32(bytes, end + 16);
    // All ones in these fields means that the real value is in a ZIP64 record.
    if (count == 0xFFFF || dirOffset == 0xFFFFFFFFu) return Status::Error("不支持ZIP64格式的压缩包");
    if (count > limits.maxEntries) return Status::Error("压缩包内的文件过多（" + std::to_string(count) + "个）");
    // Added in 64 bits, as two 32-bit values could wrap to a small sum and pass.
    if (static_cast<uint64_t>(dirOffset) + dirSize > end) return Damaged("目录位置错误");
    size_t at = dirOffset;
    for (int i = 0; i < count; ++i) {
        if (at + 46 > end || U32(bytes, at) != kCentralSig) return Damaged("目录项错误");
        ZipEntry e;
        e.method = U16(bytes, at + 10);
        e.compressedSize = U32(bytes, at + 20);
        e.declaredSize = U32(bytes, at + 24);
        const uint16_t nameLen = U16(bytes, at + 28), extraLen = U16(bytes, at + 30), commentLen = U16(bytes, at + 32);
        e.localHeaderOffset = U32(bytes, at + 42);
        // The fixed 46 bytes were checked above; this covers the three variable parts before the
        // name is read.
        if (at + 46 + nameLen + extraLen + commentLen > end) return Damaged("目录项超出范围");
        e.name.assign(bytes.substr(at + 46, nameLen));
        if (e.compressedSize == 0xFFFFFFFFu || e.declaredSize == 0xFFFFFFFFu || e.localHeaderOffset == 0xFFFFFFFFu)
            return Status::Error("不支持ZIP64格式的压缩包");
        entries_.push_back(std::move(e));
        at += 46 + nameLen + extraLen + commentLen;
    }
    return Status::Ok();
}

// Names are compared byte for byte and the first of several equal ones is returned. The pointer
// holds until the next open().
const ZipEntry* GuardedZip::find(std::string_view name) const {
    for (const auto& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

// The sink may already have received chunks when this fails, so its data counts only after an Ok.
Status GuardedZip::inflate(const ZipEntry& e, const std::function<void(const char*, size_t)>& sink) {
    const uint64_t lh = e.localHeaderOffset;
    if (lh + 30 > bytes_.size() || U32(bytes_, lh) != kLocalSig) return Damaged("文件头错误：" + e.name);
    // The local header has its own name and extra lengths, which may differ from those in the
    // directory.
    const uint64_t dataAt = lh + 30 + U16(bytes_, lh + 26) + U16(bytes_, lh + 28);
    if (dataAt + e.compressedSize > bytes_.size()) return Damaged("数据被截断：" + e.name);
    const std::string_view data = bytes_.substr(dataAt, e.compressedSize);
    // Other readers size their buffers from the local header: it must agree.
    const bool sizesAfterData = (U16(bytes_, lh + 6) & 0x8) != 0;
    if (!sizesAfterData && (U32(bytes_, lh + 18) != e.compressedSize || U32(bytes_, lh + 22) != e.declaredSize))
        return Damaged("文件头与目录不符：" + e.name);
    uint64_t produced = 0;
    auto account = [&](size_t n) -> Status {
        produced += n;
        inflatedSoFar_ += n;
        if (inflatedSoFar_ > limits_.maxTotalInflated)
            return Status::Error("解压后的内容超过" + std::to_string(limits_.maxTotalInflated / (1024 * 1024)) + "MB");
        // With the default limits, 10,000 compressed bytes may grow to 2,000,000, while 1,000
        // bytes may pass their 200,000 and fail only beyond the 1 MB grace.
        if (produced > limits_.ratioGraceBytes &&
            static_cast<double>(produced) > limits_.maxRatio * static_cast<double>(std::max<uint64_t>(e.compressedSize, 1)))
            return Status::Error("压缩比异常（超过" + std::to_string(static_cast<int>(limits_.maxRatio)) + "倍）：" + e.name);
        return Status::Ok();
    };
    if (e.method == 0) {
        if (auto s = account(data.size()); !s) return s;
        if (data.size() != e.declaredSize) return Damaged("大小与声明不符：" + e.name);
        sink(data.data(), data.size());
        return Status::Ok();
    }
    if (e.method != 8) return Status::Error("不支持的压缩方式（" + std::to_string(e.method) + "）：" + e.name);
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits select raw deflate, as zip entries carry no zlib header.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Status::Error("解压初始化失败");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    char chunk[64 * 1024];
    Status result = Status::Ok();
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        const int rc = ::inflate(&z, Z_NO_FLUSH);
        const size_t got = sizeof chunk - z.avail_out;
        if (got) {
            // Counted before the sink sees the chunk and before rc is looked at, so the last chunk
            // is held to the limits too.
            if (auto s = account(got); !s) {
                result = s;
                break;
            }
            sink(chunk, got);
        }
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK) {
            result = Damaged("解压失败：" + e.name);
            break;
        }
        // Z_OK with no output and no input left means the stream stopped before its end mark.
        if (got == 0 && z.avail_in == 0) {
            result = Damaged("数据被截断：" + e.name);
            break;
        }
    }
    // Each way out of the loop is a break, so zlib's state is released on failure as well.
    inflateEnd(&z);
    if (result && produced != e.declaredSize) return Damaged("解压后的大小与声明不符：" + e.name);
    return result;
}

Status GuardedZip::extract(const ZipEntry& e, std::string& out) {
    out.clear();
    return inflate(e, [&](const char* p, size_t n) { out.append(p, n); });
}

// Stops at the first bad entry. What it inflates uses up the total shared with extract(): 300 MB
// checked leaves 200 MB of the default 500.
Status GuardedZip::checkAll() {
    for (const auto& e : entries_)
        if (auto s = inflate(e, [](const char*, size_t) {}); !s) return s;
    return Status::Ok();
}

}  // namespace qv::sheet
